/*
 * Plays a script of tag changes against an evaluator and records what it raises. load() hands over
 * the alarm table, run() splits the script, and step() changes the tag table and passes the old
 * value to evaluate(), which builds a sample for the evaluator. The events list is shared: the
 * connected lambda appends to it during that call, and run() cuts out each step's share. The free
 * functions build alarm records for such a table.
 */
#include "AlarmStand.h"

AlarmStand::AlarmStand() : evaluator(source)
{
    // Direct delivery puts the events in the list before alarmDisposal() returns; run() relies on
    // that when it takes each step's share.
    QObject::connect(&evaluator, &AlarmEvaluator::alarmStateChanged, &evaluator,
                     [this](int id, int state) { events.append(QStringLiteral("%1:%2").arg(id).arg(state)); },
                     Qt::DirectConnection);
}

void AlarmStand::addTag(int id, int dataType, const QVariant &value)
{
    FakeTagValueSource::Tag tag;
    tag.name = QStringLiteral("tag%1").arg(id);
    tag.dataType = dataType;
    tag.value = value;
    source.add(id, tag);
}

void AlarmStand::load(const QVector<AnalogAlarm> &analog, const QVector<DiscreteAlarm> &discrete)
{
    AlarmTableContents contents;
    contents.analog = analog;
    contents.discrete = discrete;
    evaluator.setDefinitions(contents);
}

void AlarmStand::evaluate(int id, const QVariant &previous)
{
    const FakeTagValueSource::Tag &tag = source.tags[id];
    AlarmEvaluator::TagSample sample;
    sample.tagId = id;
    sample.dataType = tag.dataType;
    sample.connected = tag.connected;
    sample.value = tag.value;
    evaluator.alarmDisposal(sample, previous);
}

void AlarmStand::step(const QString &token)
{
    const bool silent = token.startsWith(QLatin1Char('~'));
    const QStringList parts = token.mid(silent ? 1 : 0).split(QLatin1Char('='));
    const int id = parts.value(0).toInt();
    const QString text = parts.value(1);
    FakeTagValueSource::Tag &tag = source.tags[id];
    // Must be read before the tag changes below, or the evaluator would get the new value as the
    // previous one.
    const QVariant previous = source.tagValue(id);
    if (text == QLatin1String("#####")) {
        // Only the link flag falls; the tag keeps its last value.
        tag.connected = false;
    } else {
        tag.connected = true;
        tag.value = text.toDouble();
    }
    if (!silent)
        evaluate(id, previous);
}

QStringList AlarmStand::run(const QString &script)
{
    QStringList steps;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int before = events.size();
        step(token);
        steps.append(events.mid(before).join(QLatin1Char(' ')));
    }
    return steps;
}

AnalogAlarm analogAlarm(int id, int tagId, int condition, double limit, int mode, int deadband, bool percent)
{
    AnalogAlarm alarm;
    alarm.id = id;
    alarm.tagId = tagId;
    alarm.limitKind = AnalogAlarm::ConstantLimit;
    alarm.limit = limit;
    alarm.condition = qint8(condition);
    alarm.deadbandMode = qint8(mode);
    alarm.deadband = deadband;
    alarm.deadbandInPercent = percent;
    return alarm;
}

AnalogAlarm limitTagAlarm(int id, int tagId, int condition, int limitTagId)
{
    // The limit field carries the limit tag's id here, not a threshold; limitKind tells the two
    // apart.
    AnalogAlarm alarm = analogAlarm(id, tagId, condition, limitTagId);
    alarm.limitKind = AnalogAlarm::LimitTagValue;
    return alarm;
}

DiscreteAlarm discreteAlarm(int id, int tagId, int bit, int trigger, int ackBit)
{
    DiscreteAlarm alarm;
    alarm.id = id;
    alarm.tagId = tagId;
    alarm.bit = quint8(bit);
    alarm.trigger = quint8(trigger);
    alarm.ackBit = quint8(ackBit);
    return alarm;
}
