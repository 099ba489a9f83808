#ifndef LOGRINGWRITER_H
#define LOGRINGWRITER_H

#include "LogStorage.h"
#include "PendingAlarmRow.h"
#include "PendingDataRow.h"
#include "PendingGroupRow.h"
#include "ST_LOGGINGINFO.h"

#include <QMap>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

struct LogConfig;

#include <deque>
#include <functional>
#include <vector>

class LogNotices;
class LogRegistry;

// Writes the queued rows into the rings. A pass opens one transaction per
// usable location; every log is written inside a savepoint of its own, so a
// failing log leaves the others alone. Rows leave their queue, ring states
// change in memory and notices go out only once the location's transaction
// is committed: a failed commit (locked file, full disk) keeps everything
// queued for the next pass, and the file always holds rows and ring states
// that match.
class LogRingWriter
{
public:
    static constexpr int MaxGroupRows = 255;
    using Interrupted = std::function<bool()>;

    LogRingWriter(LogRegistry &registry, LogStorage &storage, LogNotices &notices);
    Q_DISABLE_COPY(LogRingWriter)

    // Group queue (any thread): false when the row was refused; `waiting` gets the queue length.
    bool appendGroup(const PendingGroupRow &row, int *waiting);
    int groupWaiting() const;
    quint64 droppedGroupRows() const;

    void beginPass();
    // `onlyId` >= 0 limits the data pass to that log.
    void writeDataToLogFile(const Interrupted &interrupted, int onlyId = -1);
    void writeAlarmToLogFile(const Interrupted &interrupted);
    void writeGroupToLogFile(const Interrupted &interrupted);
    // Commits every location of the pass; false when one of them failed.
    bool endPass();
    // Power-down: everything of the pass is rolled back and stays queued.
    void abortPass();

    bool diskFull(int location) const { return m_diskFull[location]; }

    static QString getGroupInsertIntoString(const QString &table, const QMap<int, QString> &values);
    static QString getGroupUpdateString(const QString &table, const QMap<int, QString> &values, int row);
    static QString composeAlarmText(const QString &text1, const QString &text2, int number, int classId, int fourth);

private:
    struct Staged
    {
        int kind = 0;
        int id = 0;
        int taken = 0;
        ST_LOGGINGINFO ring;
        bool full = false;
        bool warnRaised = false;
    };
    struct Notice
    {
        int kind = 0;        // 0 overflow, 1 system alarm, 2 alarm rows stored
        bool alarm = false;
        int id = 0;
        QString content;
    };
    struct LocationPass
    {
        bool active = false;
        bool failed = false;     // the location takes no more statements in this pass
        bool full = false;       // because its medium is full
        std::vector<Staged> staged;
        std::vector<Notice> notices;
        std::vector<PendingGroupRow> groupRows;
    };

    bool openLocation(int location, QSqlDatabase *db);
    bool savepoint(QSqlDatabase &db, const char *verb);
    void noteFailure(int location, const QSqlError &error);
    void writeDataLog(int id, const Interrupted &interrupted);
    void noteFillWarning(Staged &staged, LocationPass &pass, const LogConfig &c);
    // Ends one log's part of the pass under its savepoint: the ring state goes
    // with the rows; on a failure everything rolls back and the rows stay queued.
    bool finishLog(QSqlDatabase &db, int location, const Staged &staged, const char *savepointName,
                   size_t noticesBefore, bool ok);
    void writeAlarmLog(int id, const Interrupted &interrupted, bool *stored);
    bool execDataRow(QSqlQuery &insert, QSqlQuery &update, const PendingDataRow &row, int position, bool isInsert);
    bool execAlarmRow(QSqlQuery &insert, QSqlQuery &update, QSqlQuery &replace, const PendingAlarmRow &row,
                      bool storeText, int position, bool isInsert);
    // 1 written, 0 dropped, -1 the location failed (the row stays queued)
    int writeGroupRow(const PendingGroupRow &row, bool *endPass);
    bool insertIntoDBOfGroupLog(QSqlQuery &query, const PendingGroupRow &row, const QString &table, int rowNumber);
    void requeueGroupRows(LocationPass &pass);

    LogRegistry &m_registry;
    LogStorage &m_storage;
    LogNotices &m_notices;
    LocationPass m_pass[LogStorage::LocationCount];
    bool m_diskFull[LogStorage::LocationCount] = { false, false, false };
    mutable QMutex m_groupMutex;
    std::deque<PendingGroupRow> m_groupRows;
    quint64 m_droppedGroupRows = 0;
    std::vector<PendingDataRow> m_dataBuf;
    std::vector<PendingAlarmRow> m_alarmBuf;
    QSqlError m_lastError;
};

#endif
