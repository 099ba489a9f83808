#ifndef ALARMMODEL_H
#define ALARMMODEL_H

#include "AlarmEventProcessThread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSemaphore>
#include <QSet>
#include <QStandardItemModel>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>

class AlarmAgentModel;
struct AlarmBufferEntry;
struct AlarmClassInfo;
struct SystemAlarmRecord;

// The table of current alarms behind one alarm view or bar. Every model takes
// every alarm event and system alarm and decides by its mode, classes and
// sort mode how its rows change. Alarm events arrive as snapshots of the
// manager's buffer entries, batched by the model's event thread; system
// alarms are applied at once. All rows change in the GUI thread.
class AlarmModel : public QStandardItemModel
{
    Q_OBJECT
    Q_PROPERTY(int alarmMode MEMBER m_alarmMode)
    Q_PROPERTY(QStringList alarmClasses MEMBER m_alarmClasses)
    Q_PROPERTY(int alarmSortMode MEMBER m_alarmSortMode)
    Q_PROPERTY(int alarmLogId MEMBER m_alarmLogId)

public:
    enum Column {
        TextColumn = 0, NameColumn, NumberColumn, TimeColumn, DateColumn, StateColumn, GroupColumn,
        PlcColumn, FaultTimeColumn, GradeColumn, TotalColumn, StartColumn, EndColumn, ColumnCount
    };
    enum Role { KindRole = 34, ValuesRole = 35, StateCodeRole = 36, IdRole = 37, ExpiryRole = 38 };
    // What a row stands for, most urgent first: an alarm, a standing system
    // condition (a link down), a system event (a link back, a disk out).
    enum RowRank { AlarmRank = 0, StandingRank, EventRank };
    static constexpr int kRowLimit = 512;
    static constexpr int kTrimFrom = 461;
    static constexpr int kBatchDelayMs = 300;
    static constexpr int kHandOverSliceMs = 20;

    explicit AlarmModel(QObject *parent = nullptr);
    ~AlarmModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The presentation answers shared with the filtered copy.
    static QVariant presentData(const QStandardItemModel *model, const QModelIndex &index, int role);

    int alarmMode() const { return m_alarmMode; }
    int alarmSortMode() const { return m_alarmSortMode; }
    QStringList alarmClasses() const { return m_alarmClasses; }
    void setModelKind(int kind) { m_modelKind = kind; }
    int modelKind() const { return m_modelKind; }

    // The queue thread's hand-over of one entry: posts it to the GUI thread
    // and waits until the model took it, or until `keepWaiting` turns false.
    void dispatchEvents(const SystemAlarmRecord *record, int alarmId, bool queued,
                        const std::atomic<bool> &keepWaiting);
    void releaseHandOver();
    void enqueueAlarmEvent(const AlarmBufferEntry *entry);
    void removeAlarm(int id);
    void clearRows();

    // System alarms.
    void applySystemAlarm(int id, const QString &connectName, const QString &content);
    bool ackDismissedRow(int row);
    void dismissSystemAlarm(const QString &connectName, const QString &content, int id);
    void clearConnectionFailures(int id, const QString &connectName);
    static QString systemAlarmKey(const QString &connectName, const QString &content, int id);
    int rowOfSystemKey(const QString &key, int id) const;
    int rowOfSystemContent(int id, const QString &content) const;

    // For the views.
    QStandardItemModel *activeModel();
    int activeRowCount() const;
    void setGradeFilter(const QVariant &value);
    void setGroupFilter(const QVariant &value);
    int gradeFilter() const { return m_gradeFilter; }
    int groupFilter() const { return m_groupFilter; }
    QString infoText(int row) const;
    void writeRowCountToTag(int tagId);
    void writeToTag(int tagId, const QVariant &value);
    void writeNumberToTag(int tagId, int row);
    void writeTextToTag(int tagId, int row);
    void writeClassToTag(int tagId, int row);
    void writeDateTimeToTag(int tagId, int row);
    void retranslateTexts();
    static QString rowText(const QModelIndex &index);

    // Alarm events handed over by the queue thread so far.
    int receivedEvents() const { return m_receivedEvents; }
    // Alarm events applied to the rows so far.
    qint64 appliedEvents() const { return m_appliedEvents; }

    int rowOfId(int id) const;
    RowRank rowRank(int row) const;
    QString cellText(int row, int column) const;
    QString roleText(int row, int role) const;

signals:
    void ackAlarm(int id);
    void ackAlarmGroup(int groupId);
    void ackDismissedSysAlarm(const QString &connectName, const QString &content, int id);
    void enableUpdate();
    void textChangeFinished();

public slots:
    void slot_ackClicked(int curRow);
    void slot_processSystemAlarm(int id, const QString &connectName, const QString &content);
    void slot_processAlarm(int id);
    void slot_deleteSysAlarm();
    void slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id,
                                          bool isCycleClear);
    void slot_autoClearDismissedSysAlarms(const QString &connectName, const QString &content, int id);

private slots:
    void slot_timerUpdate();
    void slot_deleteCommunicationAlarm();
    void slot_expireSystemEvents();
    void slot_handleResults(std::deque<ALARM_STATE_BUFFER_ITEM> bufferItems);

private:
    struct Definition;

    bool waitHandOver(const std::atomic<bool> &keepWaiting);
    bool definitionOf(const AlarmBufferEntry &e, Definition *def) const;
    void applyEvent(const AlarmBufferEntry &e, int s);
    void applyEventList(const AlarmBufferEntry &e, int s, const Definition &def, const AlarmClassInfo &c, int row);
    void applyExistingRow(const AlarmBufferEntry &e, int s, const Definition &def, const AlarmClassInfo &c, int row);
    int insertPosition() const;
    void insertEmptyRow(int position);
    void writeFullRow(int row, const AlarmBufferEntry &e, const Definition &def, const QString &letters, int code,
                      bool withCount, bool kindRole);
    void resolveText(int row, const Definition &def);
    void setCell(int row, int column, const QVariant &value);
    void setRole(int row, int role, const QVariant &value);
    void moveRow(int from, int to);
    void moveToTop(int row);
    void sink(int row);
    void trim();
    void refilter();
    void afterChange();
    void writeAckBit(const Definition &def, bool set);
    QString faultTime(const AlarmBufferEntry &e, int s) const;
    static QString letters(const AlarmClassInfo &c, int state);
    bool showsSystemAlarm(int id) const;
    void countSystemOccurrence(int row, const QString &content);
    void removeSystemRowByKey(const QString &connectName, const QString &content, int id);
    void removeRowsOf(const QString &connectName, int id);
    bool hasSystemKey(int row, const QStringList &parts, int id) const;
    void markDismissed(const QString &key, int id);
    bool marksDismissedSystemAlarms() const;
    bool expiresSystemEvents() const;
    void noteSystemEvent(int row, int id);
    void armEventExpiry();

    int m_alarmMode = 0;
    int m_alarmLogId = 0;
    QStringList m_alarmClasses{ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
    int m_alarmSortMode = 1;
    QSemaphore m_handOver;
    QTimer m_systemDeleteTimer;
    QTimer m_commDeleteTimer;
    // System events leave a kind-2 model this long after their last arrival
    // (deadlines in ExpiryRole, on this clock).
    QTimer m_eventExpiryTimer;
    QElapsedTimer m_clock;
    QList<int> m_systemAlarmIds;
    QMultiHash<QString, int> m_connectionStates;
    QHash<QString, int> m_systemCounts;
    QMap<int, int> m_clearPairs;
    QSet<QString> m_dismissedKeys;
    int m_modelKind = 0;
    AlarmEventQueue m_queue;
    std::deque<std::unique_ptr<AlarmBufferEntry>> m_pendingEntries;
    AlarmEventProcessThread *m_eventThread = nullptr;
    QTimer m_updateTimer;
    AlarmAgentModel *m_agentModel = nullptr;
    int m_receivedEvents = 0;
    qint64 m_appliedEvents = 0;
    int m_gradeFilter = -1;
    int m_groupFilter = -1;
};

#endif
