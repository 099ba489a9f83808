#ifndef REMOTEDBMANAGER_H
#define REMOTEDBMANAGER_H

#include "RemoteDBDialect.h"
#include "RemoteDBOutbox.h"
#include "RemoteDBPage.h"
#include "RemoteDBRowMaker.h"
#include "RemoteDBTask.h"
#include "RemoteDBWriteItem.h"
#include "RemoteLinkAlarm.h"
#include "RemoteLinkBackoff.h"
#include "shared_remoteDBData.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSqlError>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

// The panel's link to one remote MySQL or SQL Server database: the server
// settings (row -1 of "writeRemoteDBList"), the write tasks
// ("writeRemoteDBList"/"writeRemoteDBEntry") and the read tasks
// ("readRemoteDBList"/"readRemoteDBEntry") of runtime.db, and the one
// connection "RPCDB".
//
// Made in the GUI thread, which reads the tables; then moved to its
// RemoteDBThread, where everything else runs: the connection (opened,
// used and removed only there), the 250 ms tick, the queued task requests,
// the connect-order tag's changes and the remote view's page requests.
//
// Status tag: 1 open, 2 opening failed or link lost, 0 closed. Error tag: 0
// on opening and closing, the driver's native error number when the link
// is lost, the QSqlError type when a statement fails, 0 again at the next
// statement that runs while no table refuses rows. While a link that was
// asked for is away, the rows of the write tasks wait in the outbox and
// system alarm 100024 stands; 100025 tells it is back.
//
// Every row keeps the panel's time when it came due (UTC at the server). A
// row the table refuses for itself (a duplicate key, a value too long or
// out of range, a trigger's refusal) is set aside: the log keeps it with
// the server's words, system alarm 100029 tells it, and the rows behind it
// go on. A table that refuses every row of a task (a column missing, no
// right) holds that task: its rows stay in the outbox, 100024 carries the
// server's words, and the oldest row is tried again after a growing pause
// until the table takes it. A server that refuses the panel's login is
// asked again after a growing pause too.
class RemoteDBManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 250;
    static constexpr int kCheckMs = 5000;
    static constexpr int kConnectTimeoutS = 5;
    static constexpr int kReadWriteTimeoutS = 10;
    static constexpr int kMaxRowsPerPage = 10000;

    explicit RemoteDBManager(QObject *parent = nullptr);
    ~RemoteDBManager() override;

    // The connect-order tag, whose changes the host relays to
    // slot_controlTagValueChanged(); 0 or less: none.
    int controlTagId() const { return m_property.connectOrderTagId; }
    int databaseType() const { return m_property.DBTypeValue; }
    const RemoteDBServerProperty &serverProperty() const { return m_property; }
    const QMap<int, RemoteDBTask> &writeTasks() const { return m_writeTasks; }
    const QMap<int, RemoteDBTask> &readTasks() const { return m_readTasks; }
    QString connectionName() const { return m_connectionName; }

    // In the manager's thread.
    bool createDBConnection();
    void closeDBConnection(bool notify);
    bool isConnected() const;
    void readDBRecord(int id);
    void writeDBRecord(int id);
    // Requests taken at one hand-over (task id, write), in order: the rows
    // of the writes are written together, before any read that follows.
    void runRequests(const std::vector<std::pair<int, bool>> &requests);
    const RemoteDBOutbox &outbox() const { return m_outbox; }
    // Safe from any thread: makes the write tasks' rows when they come due.
    RemoteDBRowMaker &rowMaker() { return m_rowMaker; }
    // The tags the link reads whatever screen shows: the order tag, the
    // settings taken from tags and the write tasks' tags.
    QList<int> readTagIds() const;

signals:
    void connectStateChange(bool isConnect);
    void pageAnswered(const RemoteDBPageAnswer &answer);

public slots:
    void slot_controlTagValueChanged();
    // In the manager's thread as it starts: an order tag that reads 1 or 2
    // already opens the link.
    void slot_start();
    void slot_writeTask(int id);
    void slot_readTask(int id);
    void slot_timeout();
    void slot_pageRequest(const RemoteDBPageRequest &request);

private:
    // The statements of one write task on the open connection.
    struct WriteStatements
    {
        QList<RemoteDBWriteItem> columns;
        QString insert;
        QString create;
        bool tableChecked = false;
        std::unique_ptr<QSqlQuery> query;
    };

    // A task whose table refuses its rows, and when it is tried again.
    struct HeldTask
    {
        RemoteLinkBackoff backoff;
        qint64 dueMs = 0;
    };

    void initDBServer();
    void initDBRecord();
    void readSettingTags();
    void checkConnection();
    void setWanted(bool wanted);
    void linkLost(int nativeError);
    bool openFailed(const QSqlError &error, const QString &why);
    bool isLoginRefusal(const QSqlError &error) const;
    bool connectDue() const;
    void logPlainLink();
    bool isLinkError(const QSqlError &error) const;
    // The server refused this one row (its values), not the table or the link.
    bool isRowError(const QSqlError &error) const;
    bool probe();
    bool sessionEncrypted();
    QString connectOptions() const;

    // The rows made since the last call go into the outbox; true when any did.
    bool takeMadeRows();
    WriteStatements *statementsOf(const RemoteDBTask &task);
    void ensureTable(WriteStatements &statements, const RemoteDBTask &task);
    void flushOutbox();
    // The rows in one transaction; a commit cut off leaves them in doubt.
    bool writeBatch(const std::vector<int> &batch, QSqlError *error);
    bool writeRowsOneByOne(int count);
    bool execRow(RemoteDBRow &row, QSqlError *error);
    // Rows whose commit was cut off: gone when the server holds them, else
    // written again; false while that cannot be known yet.
    bool settleDoubt();
    QString sessionId();
    void holdTask(int taskId, const QSqlError &error);
    void setAside(int index, const QSqlError &error);
    void retryHeldTasks();
    // A statement ran: the error tag and the alarm say all is well again
    // when no table refuses rows.
    void statementRan();
    void showError(int value);
    void dealValues(const RemoteDBTask &task, const QVector<QVariant> &values);
    bool answerPage(const RemoteDBPageRequest &request, RemoteDBPageAnswer *answer);

    void writeTag(int tagId, int value) const;
    int orderTagValue() const;
    QString linkName() const;

    RemoteDBServerProperty m_property;
    RemoteDBDialect m_dialect;
    int m_checkMs = 0;
    QMap<int, RemoteDBTask> m_writeTasks;
    QMap<int, RemoteDBTask> m_readTasks;
    QString m_connectionName;
    // The settings as last taken from their constants or tags.
    QString m_host;
    QString m_port;
    QString m_database;
    QString m_user;
    QString m_password;
    // A connection was asked for and not closed by order: rows wait for it.
    bool m_wanted = false;
    bool m_tls = false;
    RemoteDBOutbox m_outbox;
    RemoteDBRowMaker m_rowMaker;
    // The server's id of the session open now, and of the one whose commit
    // was cut off (MySQL).
    QString m_session;
    QString m_doubtSession;
    std::map<int, WriteStatements> m_statements;
    std::map<int, HeldTask> m_held;
    RemoteLinkAlarm m_linkAlarm;
    // The error tag shows a failure this link wrote.
    bool m_errorShown = false;
    // A server that refused the login is asked again once this is due.
    RemoteLinkBackoff m_loginBackoff;
    qint64 m_connectDueMs = 0;
    QElapsedTimer m_clock;
    bool m_plainLogged = false;
};

#endif
