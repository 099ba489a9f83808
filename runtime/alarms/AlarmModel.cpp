/*
 * Turns alarm buffer entries and system alarms into the rows of a table model. An alarm entry is
 * copied on arrival and queued for the event thread, which hands batches back to
 * slot_handleResults, where applyEvent picks the row treatment from the view's mode, the alarm
 * class and the state. Hidden roles on the Text item carry a row's id, kind and state code, and
 * later lookups, colours and acknowledgements work from those rather than from the visible cells.
 * After each batch the filtered copy is rebuilt. Snapshots and queue items must stay in step,
 * because the queue holds bare pointers into the snapshot list.
 */
#include "AlarmModel.h"

#include "AlarmAgentModel.h"
#include "AlarmBufferEntry.h"
#include "AlarmClassInfo.h"
#include "AlarmManager.h"
#include "AlarmTranslate.h"
#include "AnalogAlarm.h"
#include "DiscreteAlarm.h"
#include "HMIService.h"
#include "SystemAlarmLifetime.h"
#include "SystemAlarmText.h"
#include "ThreadSystemAlarmHandler.h"

#include <QColor>
#include <QDateTime>

// Common form of an analog or discrete definition, so that the row writers need not know the kind.
// An ackTagId of 0 means there is no acknowledge tag; definitionOf gives that to analog alarms,
// which makes writeAckBit a no-op for them.
struct AlarmModel::Definition
{
    int number = 0;
    int classId = 0;
    int groupId = 0;
    int gradeId = 0;
    QString text;
    QString infoText;
    QString connectName;
    int ackTagId = 0;
    int ackTagBit = 0;
};

namespace {

HMIService *service()
{
    return HMIService::getHMIService();
}

QString dateTimeText(const QString &date, const QString &time)
{
    return QStringLiteral("%1 %2").arg(date, time);
}

void writeTag(int tagId, const QVariant &value)
{
    if (HMIService *hmi = service())
        hmi->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

} // namespace

AlarmModel::AlarmModel(QObject *parent)
    : QStandardItemModel(0, ColumnCount, parent)
    , m_agentModel(new AlarmAgentModel(this))
{
    // Indexed by column number, so the order must follow the column enum. A null entry leaves that
    // column without a header text of its own. QT_TR_NOOP only marks the strings; tr() in the loop
    // translates them, in the language active at construction.
    static const char *const headers[ColumnCount] = {
        QT_TR_NOOP("Text"), QT_TR_NOOP("Name"), QT_TR_NOOP("Number"), QT_TR_NOOP("Time"), QT_TR_NOOP("Date"),
        QT_TR_NOOP("State"), QT_TR_NOOP("GR"), QT_TR_NOOP("PLC"), QT_TR_NOOP("Fault time"), nullptr,
        QT_TR_NOOP("Total times"), nullptr, nullptr,
    };
    for (int c = 0; c < ColumnCount; ++c) {
        if (headers[c])
            setHeaderData(c, Qt::Horizontal, tr(headers[c]), Qt::EditRole);
    }
    for (const QPair<int, int> &pair : SystemAlarmLifetime::clearingPairs())
        m_clearPairs.insert(pair.first, pair.second);
    m_clock.start();
    m_updateTimer.setSingleShot(true);
    m_systemDeleteTimer.setSingleShot(true);
    m_commDeleteTimer.setSingleShot(true);
    m_eventExpiryTimer.setSingleShot(true);
    connect(&m_updateTimer, &QTimer::timeout, this, &AlarmModel::slot_timerUpdate);
    connect(&m_systemDeleteTimer, &QTimer::timeout, this, &AlarmModel::slot_deleteSysAlarm);
    connect(&m_commDeleteTimer, &QTimer::timeout, this, &AlarmModel::slot_deleteCommunicationAlarm);
    connect(&m_eventExpiryTimer, &QTimer::timeout, this, &AlarmModel::slot_expireSystemEvents);
    // The thread works on m_queue by reference, so it must be gone before this object's members
    // are destroyed; the destructor sees to that. The queued connection makes the results arrive
    // in the model's own thread, where rows may be changed.
    m_eventThread = new AlarmEventProcessThread(m_queue);
    connect(m_eventThread, &AlarmEventProcessThread::resultReady, this, &AlarmModel::slot_handleResults,
            Qt::QueuedConnection);
    m_eventThread->start(QThread::InheritPriority);
}

// The permit is released before the event thread is stopped, so that a caller still blocked in
// waitHandOver is let go instead of waiting for a slot that will no longer run. The event thread
// goes last, while the queue and the snapshots it points into still exist.
AlarmModel::~AlarmModel()
{
    m_systemDeleteTimer.stop();
    m_commDeleteTimer.stop();
    m_eventExpiryTimer.stop();
    m_handOver.release();
    m_updateTimer.stop();
    m_eventThread->stop();
    delete m_eventThread;
}

// --- Hand-over from the queue thread --------------------------------------

bool AlarmModel::waitHandOver(const std::atomic<bool> &keepWaiting)
{
    // Waiting in slices of kHandOverSliceMs lets the loop notice a cleared keepWaiting flag even
    // if the permit never comes. After a false return the posted slot may still run and release
    // its permit late.
    while (!m_handOver.tryAcquire(1, kHandOverSliceMs)) {
        if (!keepWaiting)
            return false;
    }
    return true;
}

// Passes on a system alarm, an alarm event or both, the system alarm first. A null record or a
// negative alarmId means there is none. With queued set, the call blocks until the posted slot has
// run, so it must come from another thread than the model's: there the wait would hold up the very
// event loop that runs the slot. If the first wait is given up, the alarm event is not sent.
void AlarmModel::dispatchEvents(const SystemAlarmRecord *record, int alarmId, bool queued,
                                const std::atomic<bool> &keepWaiting)
{
    // A permit left by a hand-over given up at a stop must not answer this one.
    while (m_handOver.tryAcquire()) {
    }
    if (record) {
        if (!queued) {
            applySystemAlarm(record->id, record->connectName, record->content);
        } else {
            // The arguments are copied into the posted event, so the record need not outlive a
            // wait that is given up.
            QMetaObject::invokeMethod(this, "slot_processSystemAlarm", Qt::QueuedConnection, Q_ARG(int, record->id),
                                      Q_ARG(QString, record->connectName), Q_ARG(QString, record->content));
            if (!waitHandOver(keepWaiting))
                return;
        }
    }
    if (alarmId >= 0) {
        if (!queued) {
            enqueueAlarmEvent(AlarmManager::bufferEntry(alarmId));
        } else {
            QMetaObject::invokeMethod(this, "slot_processAlarm", Qt::QueuedConnection, Q_ARG(int, alarmId));
            waitHandOver(keepWaiting);
        }
    }
}

void AlarmModel::releaseHandOver()
{
    m_handOver.release();
}

void AlarmModel::slot_processSystemAlarm(int id, const QString &connectName, const QString &content)
{
    applySystemAlarm(id, connectName, content);
    m_handOver.release();
}

// Only the id crosses the threads; the entry is looked up here, with the state it has by now. If
// it has left the buffer the lookup gives null and nothing is queued, but the permit is still
// released so that the waiting thread goes on.
void AlarmModel::slot_processAlarm(int id)
{
    ++m_receivedEvents;
    enqueueAlarmEvent(AlarmManager::bufferEntry(id));
    m_handOver.release();
}

// --- Queue and batches ------------------------------------------------------

void AlarmModel::enqueueAlarmEvent(const AlarmBufferEntry *entry)
{
    if (!entry || m_alarmMode == 5)
        return;
    // The snapshot keeps the entry as it was at this event, whatever happens to the buffer
    // afterwards. It is owned here through a unique_ptr, so its address stays valid while the
    // deque grows, and it lives until slot_handleResults has applied it.
    m_pendingEntries.push_back(std::make_unique<AlarmBufferEntry>(*entry));
    AlarmBufferEntry *copy = m_pendingEntries.back().get();
    {
        QMutexLocker locker(&m_queue.lock);
        m_queue.items.push_back(ALARM_STATE_BUFFER_ITEM{ copy, copy->state });
        // More than a full batch wakes the thread at once instead of waiting for the timer. qMax
        // keeps a stronger flush request that is already pending.
        if (m_queue.items.size() > size_t(AlarmEventQueue::kBatch)) {
            m_queue.flush = qMax(m_queue.flush, int(AlarmEventQueue::FullBatches));
            m_queue.wake.wakeAll();
        }
    }
    // Restarting the single-shot timer pushes the deadline back with every event, so the remainder
    // is flushed once no event has come for kBatchDelayMs.
    m_updateTimer.start(kBatchDelayMs);
    afterChange();
}

void AlarmModel::slot_timerUpdate()
{
    QMutexLocker locker(&m_queue.lock);
    m_queue.flush = AlarmEventQueue::All;
    m_queue.wake.wakeAll();
}

void AlarmModel::slot_handleResults(std::deque<ALARM_STATE_BUFFER_ITEM> bufferItems)
{
    m_appliedEvents += qint64(bufferItems.size());
    // A snapshot is popped for every item, including those that are not applied; skipping one
    // would shift the pairing, and later pops would free the wrong snapshots. The pop must follow
    // applyEvent, which reads through the pointer.
    for (const ALARM_STATE_BUFFER_ITEM &item : bufferItems) {
        const AlarmBufferEntry *e = item.snapshot;
        if (e && (e->category == AlarmBufferEntry::Analog || e->category == AlarmBufferEntry::Discrete))
            applyEvent(*e, item.state);
        // Items come in queue order: the oldest snapshot is this item's.
        if (!m_pendingEntries.empty())
            m_pendingEntries.pop_front();
    }
    afterChange();
}

void AlarmModel::afterChange()
{
    refilter();
    if (m_alarmSortMode == 5)
        sort(TotalColumn, Qt::DescendingOrder);
}

// --- Rows of alarm events ---------------------------------------------------

bool AlarmModel::definitionOf(const AlarmBufferEntry &e, Definition *def) const
{
    HMIService *hmi = service();
    if (!hmi)
        return false;
    const int number = AlarmBufferEntry::numberOf(e.id);
    if (e.category == AlarmBufferEntry::Analog) {
        const AnalogAlarm *a = hmi->analogAlarmInfo(number);
        if (!a)
            return false;
        *def = Definition{ a->id, a->classId, a->groupId, a->gradeId, a->text, a->infoText(), a->connectName, 0, 0 };
        return true;
    }
    const DiscreteAlarm *d = hmi->discreteAlarmInfo(number);
    if (!d)
        return false;
    *def = Definition{ d->id,         d->classId,       d->groupId,   d->gradeId,  d->text,
                       d->infoText(), d->connectName, d->ackTagId(), d->ackTagBit() };
    return true;
}

// Builds the state text in the order things happened. With raised, gone and acknowledged texts C,
// D and A, state 3 (acknowledged, then gone) gives CAD and state 4 (gone, then acknowledged) gives
// CDA. Other states give an empty text.
QString AlarmModel::letters(const AlarmClassInfo &c, int state)
{
    switch (state) {
    case 0:
        return c.raisedText;
    case 1:
        return c.raisedText + c.goneText;
    case 2:
        return c.raisedText + c.acknowledgedText;
    case 3:
        return c.raisedText + c.acknowledgedText + c.goneText;
    case 4:
        return c.raisedText + c.goneText + c.acknowledgedText;
    default:
        return QString();
    }
}

// Sort modes 2 to 4 put new rows on top, the others at the end. Callers must ask again before each
// insert, as the end moves.
int AlarmModel::insertPosition() const
{
    return (m_alarmSortMode >= 2 && m_alarmSortMode <= 4) ? 0 : rowCount();
}

// Fills every column with an item, because setRole silently drops its value when the Text item is
// missing.
void AlarmModel::insertEmptyRow(int position)
{
    QList<QStandardItem *> items;
    for (int c = 0; c < ColumnCount; ++c)
        items.append(new QStandardItem);
    insertRow(position, items);
}

// Creates the item if the cell has none. Writing the Start column also emits textChangeFinished;
// writeFullRow writes that column last, so a listener then finds the other cells it sets already
// filled.
void AlarmModel::setCell(int row, int column, const QVariant &value)
{
    QStandardItem *it = item(row, column);
    if (!it) {
        it = new QStandardItem;
        setItem(row, column, it);
    }
    it->setData(value, Qt::EditRole);
    if (column == StartColumn)
        emit textChangeFinished();
}

void AlarmModel::setRole(int row, int role, const QVariant &value)
{
    if (QStandardItem *it = item(row, TextColumn))
        it->setData(value, role);
}

// Kind 9 marks a system alarm row. Any other kind, an unset one included, ranks as an alarm, which
// is why writeFullRow may leave KindRole empty.
AlarmModel::RowRank AlarmModel::rowRank(int row) const
{
    if (roleText(row, KindRole) != QLatin1String("9"))
        return AlarmRank;
    return SystemAlarmLifetime::isStanding(cellText(row, NumberColumn).toInt()) ? StandingRank : EventRank;
}

QString AlarmModel::cellText(int row, int column) const
{
    const QStandardItem *it = item(row, column);
    return it ? it->data(Qt::EditRole).toString() : QString();
}

QString AlarmModel::roleText(int row, int role) const
{
    const QStandardItem *it = item(row, TextColumn);
    return it ? it->data(role).toString() : QString();
}

// Ids are stored as text, so they are compared as text. The topmost match wins, which matters in
// mode 4, where one alarm can have several rows. Returns -1 if there is none.
int AlarmModel::rowOfId(int id) const
{
    const QString key = QString::number(id);
    for (int r = 0; r < rowCount(); ++r) {
        const QStandardItem *it = item(r, TextColumn);
        if (it && it->data(IdRole).toString() == key)
            return r;
    }
    return -1;
}

// Resolves the tag values in the translated text and keeps the values string beside it, so that
// rowText can later rebuild the text in another language with the values of this moment instead of
// current ones.
void AlarmModel::resolveText(int row, const Definition &def)
{
    QString values;
    const QString translated = alarmTranslateText(def.text);
    HMIService *hmi = service();
    const QString text = hmi ? hmi->fromTagValue(translated, false, &values, true).toString() : translated;
    setCell(row, TextColumn, text);
    setRole(row, ValuesRole, values);
}

// The Name, Group and Grade cells receive ids, not names; presentData turns them into names for
// display, while filters and class lookups go on using the ids.
void AlarmModel::writeFullRow(int row, const AlarmBufferEntry &e, const Definition &def, const QString &stateLetters,
                              int code, bool withCount, bool kindRole)
{
    resolveText(row, def);
    setRole(row, StateCodeRole, QString::number(code));
    setRole(row, IdRole, QString::number(e.id));
    if (kindRole)
        setRole(row, KindRole, QStringLiteral("0"));
    setCell(row, NameColumn, QString::number(def.classId));
    setCell(row, NumberColumn, QString::number(def.number));
    setCell(row, TimeColumn, e.time);
    setCell(row, DateColumn, e.date);
    setCell(row, StateColumn, stateLetters);
    setCell(row, GroupColumn, QString::number(def.groupId));
    setCell(row, PlcColumn, def.connectName);
    setCell(row, GradeColumn, QString::number(def.gradeId));
    if (withCount)
        setCell(row, TotalColumn, QString::number(e.count));
    setCell(row, StartColumn, dateTimeText(e.date, e.time));
}

// Changes one bit of a 16-bit tag by reading, altering and writing it back. For bit 3 and a tag
// value of 5 the mask is 8: setting gives 13, and clearing 13 with 0xFFF7 gives 5 again. A bit
// outside 0 to 15 or a tag id of 0 or less is ignored.
void AlarmModel::writeAckBit(const Definition &def, bool set)
{
    HMIService *hmi = service();
    if (def.ackTagId <= 0 || !hmi || def.ackTagBit < 0 || def.ackTagBit > 15)
        return;
    const int value = hmi->tagValue(def.ackTagId).toInt();
    const int mask = 1 << def.ackTagBit;
    writeTag(def.ackTagId, set ? (value | mask) : (value & (0xFFFF ^ mask)));
}

// Drops events without a class, with an unknown class or definition, or of a class this view does
// not select. The rest goes to an existing row, where mode 4 adds history rows and the other modes
// update in place, or makes the first row.
void AlarmModel::applyEvent(const AlarmBufferEntry &e, int s)
{
    if (e.classId == -1)
        return;
    const AlarmClassInfo *c = AlarmManager::alarmClass(e.classId);
    Definition def;
    if (!c || !definitionOf(e, &def) || !m_alarmClasses.contains(QString::number(def.classId)))
        return;
    const bool analog = e.category == AlarmBufferEntry::Analog;
    const int row = rowOfId(e.id);
    if (row >= 0) {
        if (m_alarmMode == 4)
            applyEventList(e, s, def, *c, row);
        else
            applyExistingRow(e, s, def, *c, row);
        return;
    }
    // No row yet: only a raise (or, discrete, a raise the controller already
    // acknowledged) makes one.
    const bool ackRaise = !analog && s == 2;
    if ((s != 0 && !ackRaise) || (ackRaise && m_alarmMode == 1))
        return;
    if (m_alarmMode == 1 && !c->beepUntilAcknowledged)
        return;
    // A class that needs no acknowledgement shows an already acknowledged raise as a plain raise,
    // with code 0.
    const bool withAck = ackRaise && c->beepUntilAcknowledged;
    const int pos = insertPosition();
    insertEmptyRow(pos);
    writeFullRow(pos, e, def, withAck ? letters(*c, 2) : letters(*c, 0), withAck ? 2 : 0, true, analog);
    if (m_alarmMode == 4)
        setCell(pos, FaultTimeColumn, QStringLiteral("#####"));
    writeAckBit(def, ackRaise);
    trim();
}

// Keeps a single row per alarm and updates it in place. If the class needs no acknowledgement, the
// row goes as soon as the condition is gone; otherwise it stays until the alarm is both gone and
// acknowledged, unless the mode removes it earlier.
void AlarmModel::applyExistingRow(const AlarmBufferEntry &e, int s, const Definition &def, const AlarmClassInfo &c,
                                  int row)
{
    const bool analog = e.category == AlarmBufferEntry::Analog;
    if (analog) {
        setCell(row, TotalColumn, QString::number(e.count));
    } else {
        setCell(row, TotalColumn, e.count);
        setRole(row, StateCodeRole, QString::number(s));
    }
    if (!c.beepUntilAcknowledged) {
        if (m_alarmMode == 1)
            return;
        if (s == 0) {
            setCell(row, StateColumn, letters(c, 0));
            setRole(row, StateCodeRole, QStringLiteral("0"));
            setCell(row, TimeColumn, e.time);
            setCell(row, DateColumn, e.date);
            if (m_alarmSortMode == 3 || m_alarmSortMode == 4)
                moveToTop(row);
        } else if (s == 1 || (!analog && s >= 3)) {
            removeRow(row);
        } else if (!analog && s == 2) {
            setCell(row, StateColumn, letters(c, 0));
            setRole(row, KindRole, QStringLiteral("0"));
            setCell(row, TimeColumn, e.time);
            setCell(row, DateColumn, e.date);
            if (m_alarmSortMode == 4)
                moveToTop(row);
            else if (m_alarmSortMode == 3)
                sink(row);
        }
        return;
    }
    // A new raise starts the row over: new start, no end, acknowledge bit cleared. The text is
    // resolved again because the tag values in it may have changed since the last raise.
    if (s == 0) {
        setCell(row, StartColumn, dateTimeText(e.date, e.time));
        setCell(row, EndColumn, QString());
        resolveText(row, def);
        setRole(row, StateCodeRole, QStringLiteral("0"));
        setCell(row, StateColumn, letters(c, 0));
        setCell(row, TimeColumn, e.time);
        setCell(row, DateColumn, e.date);
        writeAckBit(def, false);
        if (m_alarmSortMode == 3 || m_alarmSortMode == 4)
            moveToTop(row);
        return;
    }
    setCell(row, EndColumn, dateTimeText(e.date, e.time));
    // Mode 2 drops a row once its condition is gone, even if unacknowledged; mode 1 drops it once
    // acknowledged, even if the condition still stands. States 3, 4 and, for discrete alarms, 5
    // end the alarm in whichever mode reaches this point.
    if (s == 1) {
        if (m_alarmMode == 2) {
            removeRow(row);
            return;
        }
        setCell(row, StateColumn, letters(c, 1));
        setRole(row, StateCodeRole, QStringLiteral("1"));
    } else if (s == 2) {
        writeAckBit(def, true);
        if (m_alarmMode == 1) {
            removeRow(row);
            return;
        }
        setCell(row, StateColumn, letters(c, 2));
        setRole(row, StateCodeRole, QStringLiteral("2"));
    } else if (s == 3 || s == 4 || (!analog && s == 5)) {
        if (s == 4)
            writeAckBit(def, true);
        removeRow(row);
        return;
    } else {
        return;
    }
    setCell(row, TimeColumn, e.time);
    setCell(row, DateColumn, e.date);
    // Mode 4 lifts the latest change to the top, while mode 3 keeps standing raises first and lets
    // this row sink below them.
    if (m_alarmSortMode == 4)
        moveToTop(row);
    else if (m_alarmSortMode == 3)
        sink(row);
}

void AlarmModel::applyEventList(const AlarmBufferEntry &e, int s, const Definition &def, const AlarmClassInfo &c,
                                int row)
{
    const bool analog = e.category == AlarmBufferEntry::Analog;
    const bool ack = c.beepUntilAcknowledged;
    // Stays -1 when the event makes no row. A discrete alarm whose class needs no acknowledgement
    // has its states folded: 2 is written as 0, 3 and 5 as 1, and 4 is left out. With
    // acknowledgement, a repeated 4 is dropped if the row found already shows it.
    int code = -1;
    switch (s) {
    case 0:
        code = 0;
        break;
    case 1:
        code = 1;
        break;
    case 2:
        code = analog || ack ? 2 : 0;
        break;
    case 3:
        code = analog || ack ? 3 : 1;
        break;
    case 4:
        if (analog || (ack && roleText(row, StateCodeRole) != QLatin1String("4")))
            code = 4;
        break;
    case 5:
        if (!analog)
            code = ack ? 2 : 1;
        break;
    default:
        break;
    }
    if (code < 0)
        return;
    // Read before the insert, since a new row at the top shifts the old one down and the index
    // would then point elsewhere.
    const QString start = cellText(row, StartColumn);
    const int pos = insertPosition();
    insertEmptyRow(pos);
    writeFullRow(pos, e, def, letters(c, code), code, false, false);
    if (s == 0) {
        setCell(pos, StartColumn, dateTimeText(e.date, e.time));
    } else {
        setCell(pos, StartColumn, start);
        setCell(pos, EndColumn, dateTimeText(e.date, e.time));
    }
    setCell(pos, FaultTimeColumn, faultTime(e, s));
    if (!analog) {
        if (code == 0)
            writeAckBit(def, false);
        else if (code == 2 || code == 4)
            writeAckBit(def, true);
    }
    trim();
    // State 5 is written as two rows for such a class: the one above with code 2, then this one
    // with code 3.
    if (!analog && s == 5 && ack) {
        const int at = insertPosition();
        // An insert at 0 pushes the row just written down to 1; an append leaves it at pos.
        const int source = at == 0 ? 1 : pos;
        insertEmptyRow(at);
        for (int col : { 0, 1, 2, 3, 4, 6 })
            setCell(at, col, cellText(source, col));
        setRole(at, StateCodeRole, QStringLiteral("3"));
        setCell(at, StateColumn, letters(c, 3));
        setCell(at, PlcColumn, def.connectName);
        trim();
    }
}

// Seconds from the topmost raise row to this event: raised at 10:00:00 and gone at 10:01:30 gives
// "90s". State 4 copies the time of the gone row, because the fault ended then and not at the
// acknowledgement. States with no duration give the placeholder, and a missing raise row gives an
// empty text.
QString AlarmModel::faultTime(const AlarmBufferEntry &e, int s) const
{
    if (s != 1 && s != 3 && s != 4)
        return QStringLiteral("#####");
    const QString id = QString::number(e.id);
    int raiseRow = -1;
    int goneRow = -1;
    for (int r = 0; r < rowCount(); ++r) {
        if (roleText(r, IdRole) != id)
            continue;
        const QString code = roleText(r, StateCodeRole);
        if (raiseRow < 0 && code == QLatin1String("0"))
            raiseRow = r;
        if (goneRow < 0 && code == QLatin1String("1"))
            goneRow = r;
    }
    if (raiseRow < 0 || cellText(raiseRow, DateColumn).isEmpty() || cellText(raiseRow, TimeColumn).isEmpty())
        return QString();
    if (s == 4)
        return goneRow >= 0 ? cellText(goneRow, FaultTimeColumn) : QString();
    const QDateTime raised = QDateTime::fromString(
        cellText(raiseRow, DateColumn) + QLatin1Char('T') + cellText(raiseRow, TimeColumn), Qt::ISODate);
    const QDateTime now = QDateTime::fromString(e.date + QLatin1Char('T') + e.time, Qt::ISODate);
    return QStringLiteral("%1s").arg(raised.secsTo(now));
}

void AlarmModel::moveRow(int from, int to)
{
    if (from == to || from < 0 || from >= rowCount())
        return;
    const QList<QStandardItem *> items = takeRow(from);
    // The target counts rows after the take, so the bound uses the reduced row count. takeRow
    // hands the items over to the caller and insertRow gives them back to the model.
    insertRow(qBound(0, to, rowCount()), items);
}

void AlarmModel::moveToTop(int row)
{
    moveRow(row, 0);
}

// Moves a row below the raised rows directly under it. From row 2, with code 0 in rows 3 and 4 but
// not in 5, i stops at 4; once row 2 is taken out, inserting at 4 puts it right after those two.
void AlarmModel::sink(int row)
{
    int i = row;
    while (i + 1 < rowCount() && roleText(i + 1, StateCodeRole) == QLatin1String("0"))
        ++i;
    moveRow(row, i);
}

// On reaching kRowLimit, everything from kTrimFrom down goes in one step, so not every later
// insert has to trim. Row indexes taken before the call may no longer exist.
void AlarmModel::trim()
{
    if (rowCount() >= kRowLimit)
        removeRows(kTrimFrom, rowCount() - kTrimFrom);
}

void AlarmModel::removeAlarm(int id)
{
    const int row = rowOfId(id);
    if (row >= 0)
        removeRow(row);
}

// Uses removeRows because clear() would also drop the headers and columns.
void AlarmModel::clearRows()
{
    removeRows(0, rowCount());
}

// --- Filter and presentation ---------------------------------------------

void AlarmModel::refilter()
{
    // The filtered model is a full copy rebuilt on each change. A negative filter matches
    // everything, so grade 2 with group -1 passes grade 2 of any group. With both negative the
    // copy is left as it is, since activeModel then returns this model.
    if (m_gradeFilter >= 0 || m_groupFilter >= 0) {
        m_agentModel->clear();
        m_agentModel->setColumnCount(ColumnCount);
        for (int r = 0; r < rowCount(); ++r) {
            if ((m_gradeFilter < 0 || cellText(r, GradeColumn).toInt() == m_gradeFilter)
                && (m_groupFilter < 0 || cellText(r, GroupColumn).toInt() == m_groupFilter)) {
                // An item can belong to one model only, hence the clones.
                QList<QStandardItem *> clones;
                for (int c = 0; c < ColumnCount; ++c) {
                    const QStandardItem *it = item(r, c);
                    clones.append(it ? it->clone() : new QStandardItem);
                }
                m_agentModel->appendRow(clones);
            }
        }
    }
    emit enableUpdate();
}

namespace {

// Only integer types make a filter. Anything else, even a string holding a number, gives -1 and so
// switches the filter off.
int filterValue(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toInt();
    default:
        return -1;
    }
}

} // namespace

void AlarmModel::setGradeFilter(const QVariant &value)
{
    m_gradeFilter = filterValue(value);
    refilter();
}

void AlarmModel::setGroupFilter(const QVariant &value)
{
    m_groupFilter = filterValue(value);
    refilter();
}

// The condition must match the ones in activeRowCount and refilter, or a view would be given a
// copy that is not kept up to date.
QStandardItemModel *AlarmModel::activeModel()
{
    return (m_gradeFilter >= 0 || m_groupFilter >= 0) ? static_cast<QStandardItemModel *>(m_agentModel) : this;
}

int AlarmModel::activeRowCount() const
{
    return (m_gradeFilter >= 0 || m_groupFilter >= 0) ? m_agentModel->rowCount() : rowCount();
}

QVariant AlarmModel::data(const QModelIndex &index, int role) const
{
    return presentData(this, index, role);
}

QVariant AlarmModel::presentData(const QStandardItemModel *model, const QModelIndex &index, int role)
{
    // The qualified call skips the virtual data(); calling that for the same role would come back
    // here without end.
    const QVariant stored = model->QStandardItemModel::data(index, role);
    if (!index.isValid())
        return stored;
    if (role == Qt::BackgroundRole) {
        const QModelIndex name = model->index(index.row(), NameColumn);
        const AlarmClassInfo *c = AlarmManager::alarmClass(int(name.data(Qt::EditRole).toUInt()));
        bool ok = false;
        const int code = model->index(index.row(), TextColumn).data(StateCodeRole).toString().toInt(&ok);
        if (!c || !ok || code < 0 || code > 4)
            return stored;
        QColor colour;
        // Codes 3 and 4 are both gone and acknowledged, so they share colour 3.
        colour.setNamedColor(c->colours[qMin(code, 3)]);
        return colour;
    }
    if (role != Qt::DisplayRole)
        return stored;
    const QString text = model->QStandardItemModel::data(index, Qt::EditRole).toString();
    if (index.column() == NameColumn) {
        const AlarmClassInfo *c = AlarmManager::alarmClass(text.toInt());
        if (!c)
            return stored;
        const QString name = alarmTranslateText(c->name);
        HMIService *hmi = service();
        return hmi ? hmi->fromTagValue(name, false, nullptr, true) : QVariant(name);
    }
    if (index.column() == GroupColumn || index.column() == GradeColumn) {
        const auto lookup = index.column() == GroupColumn ? &AlarmManager::groupName : &AlarmManager::gradeName;
        // An id without a record falls back to record -1, and the stored id is shown if that is
        // missing too.
        const AlarmNameRecord *r = lookup(text.toInt());
        if (!r)
            r = lookup(-1);
        if (!r)
            return stored;
        if (r->text == QLatin1String("<Undefined>"))
            return alarmTranslateText(r->text);
        return r->text;
    }
    return stored;
}

QString AlarmModel::infoText(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    bool ok = false;
    const int id = roleText(row, IdRole).toInt(&ok);
    HMIService *hmi = service();
    if (!ok || id < 0 || !hmi)
        return QString();
    // The id carries both kind and number: an analog id is halved, so 14 is number 7, and a
    // discrete id is halved after taking off 1, so 15 is number 7 as well.
    if (AlarmBufferEntry::isAnalogId(id)) {
        const AnalogAlarm *a = hmi->analogAlarmInfo(id / 2);
        return a ? a->infoText() : QString();
    }
    const DiscreteAlarm *d = hmi->discreteAlarmInfo((id - 1) / 2);
    return d ? d->infoText() : QString();
}

// --- Acknowledgement ------------------------------------------------------

void AlarmModel::slot_ackClicked(int curRow)
{
    if (curRow < 0 || curRow >= rowCount())
        return;
    if (ackDismissedRow(curRow))
        return;
    bool ok = false;
    const int id = roleText(curRow, IdRole).toInt(&ok);
    const AlarmBufferEntry *e = ok ? AlarmManager::bufferEntry(id) : nullptr;
    const AlarmClassInfo *c = e ? AlarmManager::alarmClass(e->classId) : nullptr;
    if (!e || !c || !c->beepUntilAcknowledged)
        return;
    // A group of 0 or more acknowledges the whole group with one click; a negative one means the
    // alarm stands alone.
    const int group = cellText(curRow, GroupColumn).toInt();
    if (group < 0)
        emit ackAlarm(e->id);
    else
        emit ackAlarmGroup(group);
}

// --- Tag writers ------------------------------------------------------------

void AlarmModel::writeRowCountToTag(int tagId)
{
    writeToTag(tagId, rowCount());
}

void AlarmModel::writeToTag(int tagId, const QVariant &value)
{
    if (tagId != -1)
        writeTag(tagId, value);
}

// Discrete numbers are moved up by 20000 so that one tag can tell the kinds apart: analog 7 writes
// 7, discrete 7 writes 20007. Except for system alarm rows, the kind comes from the buffer, so
// nothing is written once the entry has left it.
void AlarmModel::writeNumberToTag(int tagId, int row)
{
    if (tagId == -1 || row < 0 || row >= rowCount())
        return;
    const int number = cellText(row, NumberColumn).toInt();
    if (roleText(row, KindRole) == QLatin1String("9")) {
        writeTag(tagId, number);
        return;
    }
    const AlarmBufferEntry *e = AlarmManager::bufferEntry(roleText(row, IdRole).toInt());
    if (!e || e->category == AlarmBufferEntry::System)
        return;
    if (e->category == AlarmBufferEntry::Analog)
        writeTag(tagId, number);
    else if (e->category == AlarmBufferEntry::Discrete)
        writeTag(tagId, number + 20000);
    else
        writeTag(tagId, -1);
}

void AlarmModel::writeTextToTag(int tagId, int row)
{
    if (tagId != -1 && row >= 0 && row < rowCount())
        writeTag(tagId, cellText(row, TextColumn));
}

void AlarmModel::writeClassToTag(int tagId, int row)
{
    // Reads the display role because the cell itself holds the class id, not its name.
    if (tagId != -1 && row >= 0 && row < rowCount())
        writeTag(tagId, data(index(row, NameColumn), Qt::DisplayRole).toString());
}

void AlarmModel::writeDateTimeToTag(int tagId, int row)
{
    if (tagId == -1 || row < 0 || row >= rowCount())
        return;
    writeTag(tagId, QDateTime::fromString(cellText(row, DateColumn) + QLatin1Char(' ') + cellText(row, TimeColumn),
                                          QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Rebuilds a row's text in the current language from the stored values. It reads through the
// index's own model, so an index of the filtered copy works too. Without an id or the service, the
// displayed text is returned.
QString AlarmModel::rowText(const QModelIndex &index)
{
    const QAbstractItemModel *model = index.model();
    if (!model)
        return QString();
    const QModelIndex first = model->index(index.row(), TextColumn);
    if (first.data(KindRole).toString() == QLatin1String("9")) {
        const QString text = composeSystemAlarmText(first.data(ValuesRole).toString(),
                                                    model->index(index.row(), NumberColumn).data(Qt::EditRole).toInt());
        return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
    }
    bool ok = false;
    const int id = first.data(IdRole).toString().toInt(&ok);
    HMIService *hmi = service();
    if (!ok || !hmi)
        return index.data(Qt::DisplayRole).toString();
    const QString defText = AlarmBufferEntry::isAnalogId(id)
        ? (hmi->analogAlarmInfo(id / 2) ? hmi->analogAlarmInfo(id / 2)->text : QString())
        : (hmi->discreteAlarmInfo((id - 1) / 2) ? hmi->discreteAlarmInfo((id - 1) / 2)->text : QString());
    QString values = first.data(ValuesRole).toString();
    return hmi->fromTagValue(alarmTranslateText(defText), true, &values, true).toString();
}

void AlarmModel::retranslateTexts()
{
    if (m_alarmMode == 5)
        return;
    // Blocking spares the views a change signal per row, but they are told nothing at all, so the
    // caller has to refresh them. The earlier blocking state is restored at the end.
    const bool blocked = blockSignals(true);
    for (int r = 0; r < rowCount(); ++r) {
        const QString text = rowText(index(r, TextColumn));
        // A system alarm row keeps its old text if the new one comes out empty.
        if (roleText(r, KindRole) != QLatin1String("9") || !text.isEmpty())
            item(r, TextColumn)->setData(text, Qt::EditRole);
    }
    blockSignals(blocked);
}
