/*
 * Turns tag changes into alarm events. Loading replaces the definitions, builds indexes from tag
 * to alarm and gives each alarm a fresh state at the same position as its definition.
 * alarmDisposal then finds the alarms that watch the changed tag or use it as their limit, judges
 * each by its own state under m_stateLock and collects the changes in an EventList. The events are
 * emitted only after the lock is released. Even event ids belong to analog alarms and odd ones to
 * discrete alarms.
 */
#include "AlarmEvaluator.h"

#include "AlarmTableReader.h"
#include "PanelDebug.h"
#include "StreamVersion.h"
#include "TagNode.h"
#include "TagValueSource.h"

#include <QDataStream>
#include <QMutexLocker>
#include <QVarLengthArray>
#include <QtMath>

namespace {

bool isStringType(int dataType)
{
    return dataType == TagType_String || dataType == TagType_DateTime || dataType == TagType_WString;
}

// A finite number, or false ("#####" is none).
bool toNumber(const QVariant &value, double *number)
{
    // The output is written even when the result is false, so a caller must not count on its old
    // value being kept.
    bool ok = false;
    *number = value.toDouble(&ok);
    return ok && qIsFinite(*number);
}

// The low 16 bits of an integer value; a non-number (or a floating value
// no integer can hold) reads 0.
quint16 toWord(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        // The bound keeps qRound64 within 64 bits. After rounding, 65537.4 gives 1 and -1.0 gives
        // 0xFFFF.
        return qIsFinite(number) && qAbs(number) < 9.0e18 ? quint16(qRound64(number) & 0xFFFF) : 0;
    }
    bool ok = false;
    const qulonglong word = value.toULongLong(&ok);
    return ok ? quint16(word & 0xFFFF) : 0;
}

template <typename Alarm>
void writeIotRecord(const Alarm &alarm, QByteArray *out)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Version and byte order must be set before the first write; a reader has to use the same ones
    // and take text, class id and id in this order.
    setProjectStreamVersion(stream);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << alarm.text << alarm.classId << alarm.id;
    *out = bytes;
}

} // namespace

// Events of one evaluation, collected under the lock and emitted after it;
// a few fit without touching the heap.
class AlarmEvaluator::EventList : public QVarLengthArray<Event, 16>
{
};

AlarmEvaluator::AlarmEvaluator(const TagValueSource &source, QObject *parent)
    : QObject(parent), m_source(source)
{
}

AlarmEvaluator::~AlarmEvaluator() = default;

bool AlarmEvaluator::loadFile(const QString &path)
{
    AlarmTableContents contents;
    const bool whole = AlarmTableReader().readFile(path, &contents);
    // What was read is installed even when the file was not read whole, so a false result still
    // replaces the earlier definitions.
    setDefinitions(contents);
    return whole;
}

bool AlarmEvaluator::load(const QByteArray &data)
{
    AlarmTableContents contents;
    const bool whole = AlarmTableReader().read(data, &contents);
    setDefinitions(contents);
    return whole;
}

void AlarmEvaluator::setDefinitions(const AlarmTableContents &contents)
{
    // States and raised lists start anew with the definitions, and no Returned event is sent for
    // alarms that were active.
    QMutexLocker lock(&m_stateLock);
    m_loadError = contents.error;
    m_analog.assign(contents.analog.cbegin(), contents.analog.cend());
    m_discrete.assign(contents.discrete.cbegin(), contents.discrete.cend());
    m_analogByTag.clear();
    m_discreteByTag.clear();
    m_analogById.clear();
    m_discreteById.clear();
    m_analogByLimitTag.clear();
    // The indexes hold positions in m_analog, which m_analogState shares, so these lists must
    // change together. Every alarm goes into the id index, but only one with an event id goes into
    // the tag indexes, which keeps the others out of evaluation.
    for (int i = 0; i < int(m_analog.size()); ++i) {
        AnalogAlarm &alarm = m_analog[size_t(i)];
        alarm.loaded = 1;
        m_analogById.insert(alarm.id, i);
        if (!hasEventId(alarm.id))
            continue;
        m_analogByTag[alarm.tagId].append(i);
        if (alarm.limitKind == AnalogAlarm::LimitTagValue && alarm.limitTagId() >= 0)
            m_analogByLimitTag[alarm.limitTagId()].append(i);
    }
    for (int i = 0; i < int(m_discrete.size()); ++i) {
        const DiscreteAlarm &alarm = m_discrete[size_t(i)];
        m_discreteById.insert(alarm.id, i);
        if (hasEventId(alarm.id))
            m_discreteByTag[alarm.tagId].append(i);
    }
    m_analogState.assign(m_analog.size(), AnalogState());
    m_discreteState.assign(m_discrete.size(), DiscreteState());
    m_raisedAnalog.clear();
    m_raisedDiscrete.clear();
}

// Event ids are 2·n and 2·n+1: an alarm whose id has no event id is never
// evaluated (its definition can still be read).
bool AlarmEvaluator::hasEventId(int id)
{
    // For id 2^30 - 1 the odd event id is 2^31 - 1, the largest int, and for -2^30 the even one is
    // the smallest; one id further would overflow.
    constexpr int kLimit = 1 << 30;
    if (id >= -kLimit && id < kLimit)
        return true;
    PANEL_WARNING << "alarm id" << id << "has no event id; the alarm is not evaluated";
    return false;
}

bool AlarmEvaluator::isEvaluated(const TagSample &sample)
{
    // One clear error flag of the two is enough. A sample that fails this test changes no state,
    // so an active alarm stays active through a link drop.
    return sample.connected && !isStringType(sample.dataType)
        && (sample.readErrorClear || sample.writeErrorClear);
}

void AlarmEvaluator::alarmDisposal(const UDRuntime::TagNode *node, const QVariant &previousValue)
{
    if (!node)
        return;
    TagSample sample;
    sample.tagId = node->id;
    sample.dataType = node->dataType;
    sample.connected = node->connected;
    sample.readErrorClear = node->readError.isOk();
    sample.writeErrorClear = node->writeError.isOk();
    sample.value = node->value();
    alarmDisposal(sample, previousValue);
}

void AlarmEvaluator::alarmDisposal(const TagSample &sample, const QVariant &previousValue)
{
    if (!isEvaluated(sample))
        return;
    EventList events;
    {
        // One tag can feed analog alarms, discrete alarms and the limits of other alarms, so all
        // three steps run for each sample.
        QMutexLocker lock(&m_stateLock);
        evaluateAnalogOfTag(sample, events);
        evaluateDiscreteOfTag(sample, previousValue, events);
        evaluateLimitDependants(sample, previousValue, events);
    }
    // Emitted after unlocking, so a directly connected slot can call a query such as
    // raisedAnalogIds, which takes the same lock.
    emitEvents(events);
}

void AlarmEvaluator::emitEvents(const EventList &events)
{
    for (const Event &event : events)
        emit alarmStateChanged(event.id, event.state);
}

bool AlarmEvaluator::currentLimit(const AnalogAlarm &alarm, double *limit) const
{
    // False means there is no usable limit now: the alarm is skipped and keeps its state. The
    // limit tag is read from m_source with m_stateLock held, so a slow source also delays the
    // queries.
    switch (alarm.limitKind) {
    case AnalogAlarm::ConstantLimit:
        *limit = alarm.limit;
        return qIsFinite(*limit);
    case AnalogAlarm::LimitTagValue: {
        const int limitTag = alarm.limitTagId();
        return limitTag >= 0 && toNumber(m_source.tagValue(limitTag), limit);
    }
    default:
        return false;
    }
}

void AlarmEvaluator::evaluateAnalogOfTag(const TagSample &sample, EventList &events)
{
    const auto it = m_analogByTag.constFind(sample.tagId);
    if (it == m_analogByTag.cend())
        return;
    double value = 0;
    if (!toNumber(sample.value, &value))
        return;
    // The limit itself has not changed here, so it also serves as the base of the deadband.
    for (const int index : *it) {
        double limit = 0;
        if (currentLimit(m_analog[size_t(index)], &limit))
            judgeAnalog(index, value, limit, limit, events);
    }
}

// An alarm whose limit tag changed is judged by its own tag's value against
// the new limit; the percent deadband is taken of the previous limit, or of
// the new one when the limit tag had no value before.
void AlarmEvaluator::evaluateLimitDependants(const TagSample &sample, const QVariant &previousValue,
                                             EventList &events)
{
    const auto it = m_analogByLimitTag.constFind(sample.tagId);
    if (it == m_analogByLimitTag.cend())
        return;
    double limit = 0;
    if (!toNumber(sample.value, &limit))
        return;
    double base = limit;
    // A failed toNumber has already overwritten base, so the new limit must be put back.
    if (!toNumber(previousValue, &base))
        base = limit;
    for (const int index : *it) {
        double value = 0;
        if (toNumber(m_source.tagValue(m_analog[size_t(index)].tagId), &value))
            judgeAnalog(index, value, limit, base, events);
    }
}

// The alarm's own state decides: it is raised when the value enters the
// alarm region while it is not active, and returns when the value reaches
// the return threshold while it is active. A value that arrives after a link
// drop is judged the same way, by where it lies.
void AlarmEvaluator::judgeAnalog(int index, double value, double limit, double deadbandBase,
                                 EventList &events)
{
    const AnalogAlarm &alarm = m_analog[size_t(index)];
    AnalogState &state = m_analogState[size_t(index)];
    switch (alarm.zone(value, limit, deadbandBase)) {
    case AnalogAlarm::Zone::Alarm:
        if (!state.active) {
            state.active = true;
            // The raised list records what has been active since the last load: a return does not
            // take the id out.
            markRaised(&m_raisedAnalog, alarm.id);
            // Alarm 7 sends event id 14; a discrete alarm 7 sends 15.
            events.append({ 2 * alarm.id, Activated });
        }
        break;
    case AnalogAlarm::Zone::Normal:
        if (state.active) {
            state.active = false;
            events.append({ 2 * alarm.id, Returned });
        }
        break;
    // Inside the deadband nothing changes, which keeps a value hovering near the limit from
    // raising and returning the alarm again and again.
    case AnalogAlarm::Zone::Between:
        break;
    }
}

void AlarmEvaluator::evaluateDiscreteOfTag(const TagSample &sample, const QVariant &previousValue,
                                           EventList &events)
{
    const auto it = m_discreteByTag.constFind(sample.tagId);
    if (it == m_discreteByTag.cend())
        return;
    const quint16 word = toWord(sample.value);
    for (const int index : *it) {
        if (m_discrete[size_t(index)].bit != DiscreteAlarm::kNoBit)
            judgeDiscrete(index, word, previousValue, events);
    }
}

// The bits the alarm saw last; before its first evaluation, those of the
// previous value ("#####" and other non-numbers read as 0).
AlarmEvaluator::DiscreteBits AlarmEvaluator::previousBits(int index, const QVariant &previousValue) const
{
    const DiscreteState &state = m_discreteState[size_t(index)];
    // The alarm's own memory comes before previousValue: samples rejected by isEvaluated never
    // reach it, so the caller's previous value may differ from what was last judged.
    if (state.known)
        return { state.conditionOn, state.acknowledged };
    const DiscreteAlarm &alarm = m_discrete[size_t(index)];
    const quint16 word = toWord(previousValue);
    return { alarm.isOn(word), alarm.isAcknowledged(word) };
}

void AlarmEvaluator::judgeDiscrete(int index, quint16 word, const QVariant &previousValue,
                                   EventList &events)
{
    const DiscreteAlarm &alarm = m_discrete[size_t(index)];
    DiscreteState &state = m_discreteState[size_t(index)];
    const DiscreteBits before = previousBits(index, previousValue);
    const bool on = alarm.isOn(word);
    const bool ack = alarm.isAcknowledged(word);
    // True only for the step of the acknowledge bit from clear to set, not while it stays set.
    const bool ackRose = ack && !before.ack;
    const int eventId = 2 * alarm.id + 1;
    const bool raiseFromStart = alarm.trigger == DiscreteAlarm::WhileClearFromStart
        || alarm.trigger == DiscreteAlarm::WhileSetFromStart;

    // Normally the condition must go from off to on. The two from-start triggers also raise an
    // inactive alarm when it was already on: if the condition holds in both the previous value and
    // the first sample, they activate and the other triggers stay silent.
    if (on && (!before.on || (raiseFromStart && !state.active))) {
        if (!state.active) {
            state.active = true;
            state.raised = true;
            markRaised(&m_raisedDiscrete, alarm.id);
            // On a fresh rise of the condition a set acknowledge bit is enough; with the condition
            // already on, the bit must have risen too.
            events.append({ eventId, (before.on ? ackRose : ack) ? ActivatedAcknowledged : Activated });
        }
    } else if (on) {
        // An acknowledgement while the condition is still on is reported, but the alarm stays
        // active.
        if (state.active && ackRose)
            events.append({ eventId, ActivatedAcknowledged });
    } else if (before.on && state.active) {
        // raised stays set, so an acknowledgement that comes after the return is still reported by
        // the next branch.
        state.active = false;
        events.append({ eventId, ackRose ? ReturnedAcknowledged : Returned });
    } else if (!before.on && state.raised && ackRose) {
        events.append({ eventId, ReturnedAcknowledged });
    }
    // Stored on every evaluation, also when no event was sent, so the next sample is compared with
    // this one.
    state.known = true;
    state.conditionOn = on;
    state.acknowledged = ack;
}

void AlarmEvaluator::markRaised(QList<int> *raised, int id)
{
    // Each id is kept once, in the order of first raising.
    if (!raised->contains(id))
        raised->append(id);
}

const AnalogAlarm *AlarmEvaluator::analogAlarmInfo(int id) const
{
    const auto it = m_analogById.constFind(id);
    // The pointer leads into the definition list and is valid only until the next load replaces
    // it.
    return it == m_analogById.cend() ? nullptr : &m_analog[size_t(*it)];
}

const DiscreteAlarm *AlarmEvaluator::discreteAlarmInfo(int id) const
{
    const auto it = m_discreteById.constFind(id);
    return it == m_discreteById.cend() ? nullptr : &m_discrete[size_t(*it)];
}

void AlarmEvaluator::get_analogAlarmInfo(int id, QByteArray *out) const
{
    // Id 0 is never looked up. Without a matching alarm *out is left as it was.
    const AnalogAlarm *alarm = id == 0 ? nullptr : analogAlarmInfo(id);
    if (alarm && out)
        writeIotRecord(*alarm, out);
}

void AlarmEvaluator::get_discreteAlarmInfo(int id, QByteArray *out) const
{
    const DiscreteAlarm *alarm = id == 0 ? nullptr : discreteAlarmInfo(id);
    if (alarm && out)
        writeIotRecord(*alarm, out);
}

QList<int> AlarmEvaluator::raisedAnalogIds() const
{
    // The caller gets a copy taken under the lock and can go through it while evaluation
    // continues.
    QMutexLocker lock(&m_stateLock);
    return m_raisedAnalog;
}

QList<int> AlarmEvaluator::raisedDiscreteIds() const
{
    QMutexLocker lock(&m_stateLock);
    return m_raisedDiscrete;
}

bool AlarmEvaluator::isAnalogActive(int id) const
{
    QMutexLocker lock(&m_stateLock);
    const auto it = m_analogById.constFind(id);
    // An unknown id reads as not active.
    return it != m_analogById.cend() && m_analogState[size_t(*it)].active;
}

bool AlarmEvaluator::isDiscreteActive(int id) const
{
    QMutexLocker lock(&m_stateLock);
    const auto it = m_discreteById.constFind(id);
    return it != m_discreteById.cend() && m_discreteState[size_t(*it)].active;
}
