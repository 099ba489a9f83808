/*
 * Keeps one link to a remote database and moves tag values over it in both directions. The
 * constructor loads settings and tasks; control tags then open and close the link. Made rows pass
 * from m_rowMaker to m_outbox, and flushOutbox removes them only after a commit, so they outlive a
 * lost link. A failure either closes the link, sets one bad row aside, or holds the task whose
 * table refuses. slot_timeout drives checks, retries and cyclic reads, and slot_pageRequest
 * answers the view over the same connection.
 */
#include "RemoteDBManager.h"

#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "AlarmManager.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "RemoteDBTlsCheck.h"
#include "ServerPropertyXml.h"
#include "UtilsHelper.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace remotedbmanager {

const char *const kRemoteDBDisconnected = "Warning: Reomte database is disconnected!";
// A row the table refused for itself was set aside.
constexpr int kRowSetAside = 100029;
// The client library's number for a TLS connection that failed.
constexpr int kTlsFailed = 2026;

QVariant linkTagValue(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    return tagId > 0 && service ? service->tagValue(tagId) : QVariant();
}

// The first manager of the process has the connection the view and the
// logs know; a second one (tests, benchmarks) one of its own.
QString nextRemoteDBConnectionName()
{
    static QAtomicInt made;
    const int n = made.fetchAndAddRelaxed(1);
    return n == 0 ? QStringLiteral("RPCDB") : QStringLiteral("RPCDB-%1").arg(n);
}

// The statement has to select Name before TagId when withNames is set, and TagId first otherwise,
// as the fields are read by position. Entries without a positive tag id are left out, so they take
// no share of a read's values. A failed query gives an empty list, and initDBRecord then drops the
// task.
QList<RemoteDBTaskTag> remoteTaskTagsOf(const QString &statement, bool withNames)
{
    QList<RemoteDBTaskTag> tags;
    QSqlQuery query;
    if (!query.exec(statement)) {
        PANEL_DEBUG << "initDBRecord" << query.lastError().text();
        return tags;
    }
    while (query.next()) {
        RemoteDBTaskTag tag;
        tag.tagId = query.value(withNames ? 1 : 0).toInt();
        if (withNames)
            tag.columnName = query.value(0).toString();
        if (tag.tagId > 0)
            tags.append(tag);
    }
    return tags;
}

} // namespace remotedbmanager

using namespace remotedbmanager;

// The order counts: connectOrder is set to -1 first, initDBServer may replace it, and initDBRecord
// keeps tasks only when it is no longer -1. The row maker gets the write tasks last, once they are
// complete. Dialect 0 only fills the member until the database type is read.
RemoteDBManager::RemoteDBManager(QObject *parent)
    : QObject(parent)
    , m_dialect(0)
    , m_connectionName(nextRemoteDBConnectionName())
{
    qRegisterMetaType<RemoteDBPageRequest>();
    qRegisterMetaType<RemoteDBPageAnswer>();
    m_property.connectOrder = -1;
    m_clock.start();
    initDBServer();
    initDBRecord();
    m_rowMaker.setTasks(m_writeTasks);
}

// Collects the tags this link reads, not those it writes: the order tag, each setting taken from a
// tag, and the tags of the write tasks. The tags of read tasks only receive values, so they are
// not listed. Ids 5, 0, 5, 7 come out as 5, 7.
QList<int> RemoteDBManager::readTagIds() const
{
    const RemoteDBServerProperty &p = m_property;
    QList<int> ids{ p.connectOrderTagId };
    using X = ServerPropertyXml;
    const std::pair<int, int> settings[] = { { p.ipValueMode, p.ipTagId }, { p.portValueMode, p.portTagId },
                                             { p.dbNameValueMode, p.dbNameTagId },
                                             { p.usernameValueMode, p.usernameTagId },
                                             { p.passwordValueMode, p.passwordTagId } };
    for (const auto &setting : settings) {
        if (setting.first == X::kTagValueMode)
            ids.append(setting.second);
    }
    for (const RemoteDBTask &task : m_writeTasks) {
        for (const RemoteDBTaskTag &tag : task.tags())
            ids.append(tag.tagId);
    }
    QList<int> unique;
    for (const int id : qAsConst(ids)) {
        if (id > 0 && !unique.contains(id))
            unique.append(id);
    }
    return unique;
}

RemoteDBManager::~RemoteDBManager()
{
    closeDBConnection(false);
}

// ---- loading (GUI thread, default connection) ------------------------------------------------

void RemoteDBManager::initDBServer()
{
    QSqlQuery query;
    // The row with Id -1 holds the server's settings as XML in its Name field. Without it
    // m_property keeps connectOrder -1 and no task is loaded.
    if (!query.exec(QStringLiteral("select Name from writeRemoteDBList where Id = -1"))) {
        PANEL_DEBUG << "initDBServer" << query.lastError().text();
    } else if (query.next()) {
        getDBServerPropertyFromXML(query.value(0).toString(), m_property);
    }
    m_property.resolveTagIds();
    m_dialect = RemoteDBDialect(m_property.DBTypeValue);
    m_host = m_property.ipValue;
    m_port = m_property.portValue;
    m_database = m_property.dbNameValue;
    m_user = m_property.usernameValue;
    m_password = m_property.passwordValue;
}

void RemoteDBManager::initDBRecord()
{
    const bool configured = m_property.connectOrder != -1;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("select * from writeRemoteDBList where Id > -1"))) {
        PANEL_DEBUG << "initDBRecord" << query.lastError().text();
    } else {
        while (query.next()) {
            // Both lists are read by column position from a select *, so the column order of these
            // tables matters. The table name is field 1 here, while a read task has its statement
            // in field 4. A task without usable tags, or without a configured server, is not kept.
            const int id = query.value(0).toInt();
            const QList<RemoteDBTaskTag> tags =
                remoteTaskTagsOf(QStringLiteral("select Name,TagId from writeRemoteDBEntry where ParentId = %1").arg(id), true);
            if (configured && !tags.isEmpty())
                m_writeTasks.insert(id, RemoteDBTask(id, query.value(2).toInt(), query.value(3).toInt(),
                                                     query.value(1).toString(), tags));
        }
    }
    if (!query.exec(QStringLiteral("select * from readRemoteDBList where Id > -1"))) {
        PANEL_DEBUG << "initDBRecord" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const int id = query.value(0).toInt();
        const QList<RemoteDBTaskTag> tags =
            remoteTaskTagsOf(QStringLiteral("select TagId from readRemoteDBEntry where ParentId = %1").arg(id), false);
        if (configured && !tags.isEmpty())
            m_readTasks.insert(id, RemoteDBTask(id, query.value(2).toInt(), query.value(3).toInt(),
                                                query.value(4).toString(), tags));
    }
}

// ---- the connection (manager's thread) -------------------------------------------------------

QString RemoteDBManager::connectOptions() const
{
    // No automatic reconnection: a reconnection inside a transaction would
    // commit the rest of a cut batch alone; the probe reopens instead.
    QString options = QStringLiteral("CLIENT_IGNORE_SPACE=1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                     "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                          .arg(kConnectTimeoutS)
                          .arg(kReadWriteTimeoutS);
    if (m_tls) {
        const QString ca = HMIMetaInfo::projectPath() + QStringLiteral("/crt/db_ca.crt");
        options += QStringLiteral(";SSL_CA=%1;CLIENT_SSL=1").arg(ca);
    }
    return options;
}

// Opens the link with the current settings, then sends what waits in the outbox. The cached
// statements go first: they belong to the former session and carry its database name and column
// types. A failed open leaves the connection registered but closed, and that is the state
// checkConnection looks for to try again.
bool RemoteDBManager::createDBConnection()
{
    m_statements.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(m_dialect.driverName(), m_connectionName);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    setWanted(true);
    if (m_dialect.kind() == RemoteDBDialect::MySql) {
        // TLS with the server's certificate checked against the project's CA,
        // when the project brings one; a CA path the option text cannot carry
        // is refused rather than cut.
        const QString ca = HMIMetaInfo::projectPath() + QStringLiteral("/crt/db_ca.crt");
        m_tls = QFileInfo(ca).isFile();
        if (m_tls && ca.contains(QLatin1Char(';')))
            return openFailed(QSqlError(), QStringLiteral("the CA file's path holds a ';'"));
        // The driver checks the chain only: the name is checked first.
        const QString refusal = m_tls ? RemoteDBTlsCheck::check(m_host, quint16(m_port.trimmed().toUInt()), ca,
                                                                 kConnectTimeoutS * 1000)
                                      : QString();
        if (!refusal.isEmpty()) {
            const QSqlError error(QStringLiteral("TLS"), refusal, QSqlError::ConnectionError,
                                  QString::number(kTlsFailed));
            return openFailed(error, QStringLiteral("the server's certificate is refused: ") + refusal);
        }
        db.setConnectOptions(connectOptions());
        db.setHostName(m_host);
        db.setDatabaseName(m_database);
        db.setPort(m_port.trimmed().toInt());
        db.setUserName(m_user);
        db.setPassword(m_password);
    } else {
        db.setDatabaseName(m_dialect.odbcConnectionString(m_host, m_port.trimmed(), m_database, m_user, m_password));
    }
    logPlainLink();
    bool open = db.open();
    // An open that succeeded does not prove encryption, so the session itself is asked before any
    // row is sent.
    if (open && m_tls && !sessionEncrypted()) {
        db.close();
        return openFailed(QSqlError(), QStringLiteral("the session is not encrypted"));
    }
    if (!open)
        return openFailed(db.lastError(), db.lastError().text());
    m_loginBackoff.reset();
    // Kept for writeBatch: if a commit of this session is cut off, settleDoubt asks the server
    // about this id.
    m_session = sessionId();
    writeTag(m_property.statusTagId, 1);
    writeTag(m_property.errorTagId, 0);
    m_errorShown = false;
    emit connectStateChange(true);
    // A table that refuses rows says so again at its next try.
    if (!m_outbox.hasHeld())
        m_linkAlarm.up(linkName());
    PANEL_DEBUG << "remote database connected:" << linkName() << (m_tls ? "(TLS)" : "");
    // Last, as it can lose the link again through linkLost: the status tags and the signal for
    // this open are out by then.
    flushOutbox();
    return true;
}

// Status 2 and the link alarm; a server that refused the panel's login (or
// could not prove its name) is asked again only after a growing pause.
bool RemoteDBManager::openFailed(const QSqlError &error, const QString &why)
{
    PANEL_DEBUG << "createDBConnection" << linkName() << why;
    writeTag(m_property.statusTagId, 2);
    m_linkAlarm.down(linkName(), error.nativeErrorCode().toInt());
    // An empty QSqlError carries code 0 and counts as no login refusal, so a bad CA path or a
    // plain session causes no growing pause.
    if (isLoginRefusal(error)) {
        const int pauseMs = m_loginBackoff.nextDelayMs();
        m_connectDueMs = m_clock.elapsed() + pauseMs;
        PANEL_DEBUG << linkName() << "refused the panel, asked again in" << pauseMs / 1000 << "s";
    }
    return false;
}

bool RemoteDBManager::isLoginRefusal(const QSqlError &error) const
{
    if (m_dialect.kind() != RemoteDBDialect::MySql)
        return error.text().contains(QLatin1String("28000"));   // the ODBC state of a refused login
    switch (error.nativeErrorCode().toInt()) {
    case 1044:   // no access to the database
    case 1045:   // user name or password refused
    case 1129:   // this host is blocked
    case 1130:   // this host may not connect
    case 1698:   // a login without a password refused
    case kTlsFailed:
        return true;
    default:
        return false;
    }
}

bool RemoteDBManager::connectDue() const
{
    return m_loginBackoff.refusals() == 0 || m_clock.elapsed() >= m_connectDueMs;
}

// Once per link: a password and rows that go to a server elsewhere in the
// clear are worth a line in the log.
void RemoteDBManager::logPlainLink()
{
    if (m_tls || m_plainLogged)
        return;
    // QHostAddress is null for a host name, so localhost is compared as text and a numeric address
    // is tested for loopback. Any other name counts as remote, even if it leads back to this
    // panel.
    const QHostAddress address(m_host.trimmed());
    const bool local = address.isNull() ? m_host.trimmed().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                                        : address.isLoopback();
    if (local)
        return;
    m_plainLogged = true;
    PANEL_WARNING << linkName() << "is reached unencrypted: the login and the rows cross the network in the clear"
                  << (m_dialect.kind() == RemoteDBDialect::MySql ? "(no <project>/crt/db_ca.crt)" : "");
}

bool RemoteDBManager::sessionEncrypted()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return query.exec(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'")) && query.next()
           && !query.value(1).toString().isEmpty();
}

void RemoteDBManager::closeDBConnection(bool notify)
{
    // The prepared queries belong to the connection and have to be gone before it is removed.
    m_statements.clear();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // The handle lives in its own block: removeDatabase needs all copies of it gone, or Qt
            // warns and leaves them unusable.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            // No transaction is left open between statements here: closing
            // needs no round trip to a server that may hang.
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (!notify)
        return;
    writeTag(m_property.statusTagId, 0);
    writeTag(m_property.errorTagId, 0);
    emit connectStateChange(false);
}

bool RemoteDBManager::isConnected() const
{
    // Passing false keeps database() from opening the connection by itself. The answer is what the
    // driver last knew, with no round trip, so a dead server can still show as open until a
    // statement fails.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool RemoteDBManager::probe()
{
    // Called after a failed statement: if this plain query still runs, the fault lies with the
    // statement, not the link.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return query.exec(QStringLiteral("select 1")) && query.next();
}

// Decides between linkLost and blaming a row or table. On MySQL 2013 is a link error, while 1062
// is the server's answer over a working link.
bool RemoteDBManager::isLinkError(const QSqlError &error) const
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // The client library's own errors (2000-2999): gone, lost, timed out.
    if (m_dialect.kind() == RemoteDBDialect::MySql) {
        const int code = error.nativeErrorCode().toInt();
        return code >= 2000 && code < 3000;
    }
    return error.text().contains(QLatin1String("08S01")) || error.text().contains(QLatin1String("08001"));
}

// Closes the link, reports it and reopens it when the order tag still reads 1 or 2. The reopening
// can flush the outbox before this returns, so outbox indexes and iterators over m_held that a
// caller holds are stale afterwards; the writing methods leave at once.
void RemoteDBManager::linkLost(int nativeError)
{
    PANEL_DEBUG << "remote database link lost:" << linkName() << "error" << nativeError;
    closeDBConnection(true);
    // After the close, which wrote 0 to both tags; the other way round the fault would be wiped.
    writeTag(m_property.statusTagId, 2);
    showError(nativeError);
    m_linkAlarm.down(linkName(), nativeError);
    const int order = orderTagValue();
    if ((order == 1 || order == 2) && connectDue())
        createDBConnection();
}

void RemoteDBManager::checkConnection()
{
    m_checkMs += kTickMs;
    if (m_checkMs <= kCheckMs)
        return;
    m_checkMs = 0;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    int nativeError = 0;
    {
        // The block ends before linkLost: its query and handle have to be gone when the connection
        // is removed.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (!db.isValid())
            return;
        if (db.isOpen()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select 1")) && query.next())
                return;
            nativeError = query.lastError().nativeErrorCode().toInt();
        } else {
            // A server that refused the panel waits for its pause.
            if (!connectDue())
                return;
            nativeError = db.lastError().nativeErrorCode().toInt();
        }
    }
    linkLost(nativeError);
}

// ---- control tags and tick -------------------------------------------------------------------

void RemoteDBManager::readSettingTags()
{
    const RemoteDBServerProperty &p = m_property;
    using X = ServerPropertyXml;
    // The text has to parse as an address; an empty text or a host name falls back to the loopback
    // address. The other settings are taken as they read.
    if (p.ipValueMode == X::kTagValueMode) {
        const QString text = linkTagValue(p.ipTagId).toString().trimmed();
        m_host = QHostAddress(text).isNull() ? QStringLiteral("127.0.0.1") : text;
    }
    if (p.portValueMode == X::kTagValueMode)
        m_port = linkTagValue(p.portTagId).toString();
    if (p.dbNameValueMode == X::kTagValueMode)
        m_database = linkTagValue(p.dbNameTagId).toString();
    if (p.usernameValueMode == X::kTagValueMode)
        m_user = linkTagValue(p.usernameTagId).toString();
    if (p.passwordValueMode == X::kTagValueMode)
        m_password = linkTagValue(p.passwordTagId).toString();
}

int RemoteDBManager::orderTagValue() const
{
    // -1 stands for no order tag, which neither opens nor closes the link; 0 is an order to close.
    return m_property.connectOrderTagId > 0 ? linkTagValue(m_property.connectOrderTagId).toInt() : -1;
}

void RemoteDBManager::slot_controlTagValueChanged()
{
    readSettingTags();
    // A connectOrder above 0 is carried out once: it drops to 0, and later calls go by the order
    // tag.
    if (m_property.connectOrder > 0) {
        writeTag(m_property.connectOrderTagId, 1);
        createDBConnection();
        m_property.connectOrder = 0;
    }
    if (m_property.connectOrderTagId <= 0)
        return;
    const int order = orderTagValue();
    if (order == 1 || order == 2) {
        // Settings take effect only at an open, so a link that is up is closed and opened again,
        // without reporting the short gap.
        closeDBConnection(false);
        createDBConnection();
    } else if (order == 0) {
        setWanted(false);
        closeDBConnection(true);
    }
}

void RemoteDBManager::slot_start()
{
    if (m_property.connectOrder > 0) {
        slot_controlTagValueChanged();
        return;
    }
    readSettingTags();
    if (m_property.connectOrderTagId <= 0)
        return;
    const int order = orderTagValue();
    if ((order == 1 || order == 2) && !isConnected()) {
        PANEL_DEBUG << linkName() << ": the order tag reads" << order << "at the start, the link opens";
        createDBConnection();
    }
}

void RemoteDBManager::setWanted(bool wanted)
{
    m_wanted = wanted;
    m_rowMaker.setWanted(wanted);
    if (!wanted) {
        // A link closed by order keeps no rows.
        m_rowMaker.take();
    }
}

void RemoteDBManager::slot_writeTask(int id)
{
    writeDBRecord(id);
}

void RemoteDBManager::slot_readTask(int id)
{
    readDBRecord(id);
}

// The order matters: the link is checked first, new rows then join the outbox, held tasks are
// retried, and the flush comes last so that it also carries the rows of a task just released.
void RemoteDBManager::slot_timeout()
{
    checkConnection();
    takeMadeRows();
    retryHeldTasks();
    for (RemoteDBTask &task : m_readTasks) {
        if (task.advance(kTickMs))
            readDBRecord(task.id());
    }
    if (isConnected())
        flushOutbox();
}

// ---- writing ---------------------------------------------------------------------------------

RemoteDBManager::WriteStatements *RemoteDBManager::statementsOf(const RemoteDBTask &task)
{
    // Built once per task and link: createDBConnection and closeDBConnection clear the map, and
    // the returned pointer is good until then. Names, types and lengths are therefore those found
    // when the task first wrote on this link.
    auto found = m_statements.find(task.id());
    if (found != m_statements.end())
        return &found->second;
    WriteStatements &statements = m_statements[task.id()];
    HMIService *service = HMIService::getHMIService();
    // The columns follow the order of the task's tags, and execRow binds a row's values in that
    // order. Without the service a column becomes varchar(1): type 0, length 0.
    for (const RemoteDBTaskTag &tag : task.tags()) {
        RemoteDBWriteItem item;
        item.columnName = RemoteDBWriteItem::columnNameOf(tag.columnName);
        item.tagDataType = service ? int(service->tagDataType(tag.tagId)) : 0;
        item.tagLength = service ? service->tagLength(tag.tagId) : 0;
        statements.columns.append(item);
    }
    statements.insert = m_dialect.insertStatement(m_database, task.text(), statements.columns);
    statements.create = m_dialect.createTableStatement(m_database, task.text(), statements.columns);
    if (statements.insert.isEmpty())
        PANEL_DEBUG << "writeDBRecord: task" << task.id() << "names a table or column that is refused";
    return &statements;
}

void RemoteDBManager::ensureTable(WriteStatements &statements, const RemoteDBTask &task)
{
    if (statements.tableChecked || statements.create.isEmpty())
        return;
    // Marked before the attempt: a table that cannot be made is tried once per link, and the
    // insert that follows shows whether it is usable.
    statements.tableChecked = true;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    bool create = true;
    if (m_dialect.kind() == RemoteDBDialect::SqlServer) {
        QSqlQuery exists(db);
        exists.prepare(m_dialect.tableExistsStatement());
        exists.addBindValue(m_dialect.tableObjectName(m_database, task.text()));
        create = exists.exec() && !exists.next();
    }
    if (!create)
        return;
    QSqlQuery query(db);
    if (!query.exec(statements.create))
        PANEL_DEBUG << "writeDBRecord" << query.lastError().text() << statements.create;
}

// True means that rows were taken, not that they were written: a burst may already have been
// flushed below.
bool RemoteDBManager::takeMadeRows()
{
    std::vector<RemoteDBRow> rows = m_rowMaker.take();
    if (rows.empty())
        return false;
    if (!isConnected() && m_outbox.isEmpty())
        PANEL_DEBUG << kRemoteDBDisconnected << "rows wait for" << linkName();
    for (RemoteDBRow &row : rows) {
        // Logged when the count of dropped rows reads 1, 1001, 2001 and so on, so a long outage
        // does not flood the log.
        if (m_outbox.append(std::move(row)) && m_outbox.dropped() % 1000 == 1)
            PANEL_WARNING << "remote database outbox full:" << m_outbox.dropped() << "rows dropped so far";
        // The outbox bounds the rows that wait for the link: a burst
        // while it is up is written batch by batch, never dropped.
        if (m_outbox.size() >= RemoteDBOutbox::kBatch && isConnected())
            flushOutbox();
    }
    return true;
}

void RemoteDBManager::writeDBRecord(int id)
{
    m_rowMaker.make(id);
    if (takeMadeRows() && isConnected())
        flushOutbox();
}

void RemoteDBManager::runRequests(const std::vector<std::pair<int, bool>> &requests)
{
    // The writes' rows were made at their requests: they go before any read
    // that follows them.
    bool rows = false;
    // The flag in second is true for a write. With write, write, read the rows of both writes go
    // out before the read while the link is up, so the read can see them.
    for (const auto &request : requests) {
        if (request.second) {
            // takeMadeRows stands left of the || so that it runs even when rows is already true.
            rows = takeMadeRows() || rows;
            continue;
        }
        if (rows && isConnected())
            flushOutbox();
        rows = false;
        readDBRecord(request.first);
    }
    if (rows && isConnected())
        flushOutbox();
}

// Inserts one row inside the transaction writeBatch opened. The prepared query is kept in the
// task's statements and used for its later rows. On false, error says why, also for a refused
// name: that error has no native code, so isRowError gives false and the task is held.
bool RemoteDBManager::execRow(RemoteDBRow &row, QSqlError *error)
{
    const RemoteDBTask &task = m_writeTasks[row.taskId];
    WriteStatements *statements = statementsOf(task);
    if (statements->insert.isEmpty()) {
        *error = QSqlError(QString(), QStringLiteral("a table or column name is refused"), QSqlError::StatementError);
        return false;
    }
    ensureTable(*statements, task);
    if (!statements->query) {
        statements->query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connectionName, false));
        if (!statements->query->prepare(statements->insert)) {
            *error = statements->query->lastError();
            statements->query.reset();
            return false;
        }
    }
    QSqlQuery &query = *statements->query;
    // The time the row came due, in UTC: a row that waited keeps it, and a
    // change of the panel's zone moves no row.
    query.bindValue(0, row.madeAt.toUTC());
    // Bind 0 is the time, so values 0 and 1 go to binds 1 and 2, matching insertStatement.
    for (int i = 0; i < row.values.size(); ++i)
        query.bindValue(i + 1, row.values.at(i));
    if (query.exec()) {
        // Kept for settleDoubt, which looks this Id up if the commit is cut off.
        row.insertedId = query.lastInsertId().toLongLong();
        return true;
    }
    *error = query.lastError();
    return false;
}

// Writes the rows at these outbox indexes in one transaction. They stay in the outbox either way:
// the caller removes them after true, and a commit cut off by the link leaves them marked in
// doubt.
bool RemoteDBManager::writeBatch(const std::vector<int> &batch, QSqlError *error)
{
    // CREATE TABLE commits the open transaction on MySQL: the batch's tables
    // are made before it begins, or a cut batch would be half written.
    for (const int i : batch) {
        const RemoteDBTask &task = m_writeTasks[m_outbox.at(i).taskId];
        ensureTable(*statementsOf(task), task);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction()) {
        *error = db.lastError();
        return false;
    }
    for (const int i : batch) {
        if (!execRow(m_outbox.at(i), error)) {
            // After a link error there is no session left to roll back; the server drops an
            // uncommitted transaction when the session ends.
            if (!isLinkError(*error))
                db.rollback();
            return false;
        }
    }
    if (db.commit())
        return true;
    *error = db.lastError();
    if (isLinkError(*error)) {
        // The server may have committed before the link went: known only
        // once its session is over.
        m_outbox.markInDoubt(batch);
        m_doubtSession = m_session;
    }
    return false;
}

QString RemoteDBManager::sessionId()
{
    if (m_dialect.kind() != RemoteDBDialect::MySql)
        return QString();
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return query.exec(QStringLiteral("select CONNECTION_ID()")) && query.next() ? query.value(0).toString() : QString();
}

// True lets the caller write on: no doubt was open, or it is settled. False means that the cut
// session still runs or the link was lost; flushOutbox and retryHeldTasks then stop, and a later
// call asks again.
bool RemoteDBManager::settleDoubt()
{
    if (!m_outbox.hasDoubt())
        return true;
    // A batch is one transaction, so one row's Id answers for all the rows in doubt.
    const int i = m_outbox.firstInDoubtWithId();
    // Without the server's Id (a table without one, SQL Server) the rows
    // are written again: at least once.
    if (i < 0 || m_doubtSession.isEmpty()) {
        PANEL_WARNING << linkName() << ": a commit was cut off, its rows are written again";
        m_outbox.settleDoubt(false);
        return true;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery alive(db);
    alive.prepare(m_dialect.sessionAliveStatement());
    alive.addBindValue(m_doubtSession);
    QSqlQuery held(db);
    const RemoteDBRow &row = m_outbox.at(i);
    held.prepare(m_dialect.rowWithIdStatement(m_database, m_writeTasks.value(row.taskId).text()));
    held.addBindValue(row.insertedId);
    // The session is asked about before the row. Once it is gone no commit can follow, so the row
    // count read after it is final; in the other order a commit could land between the two.
    if (!alive.exec() || !alive.next() || !held.exec() || !held.next()) {
        const QSqlError error = alive.lastError().isValid() ? alive.lastError() : held.lastError();
        if (isLinkError(error) || !probe()) {
            linkLost(error.nativeErrorCode().toInt());
            return false;
        }
        PANEL_WARNING << linkName() << ": a commit was cut off, its rows are written again:" << error.text();
        m_outbox.settleDoubt(false);
        return true;
    }
    // The cut session still runs at the server: its commit may come yet.
    if (alive.value(0).toInt() > 0)
        return false;
    const bool committed = held.value(0).toInt() > 0;
    PANEL_DEBUG << linkName() << ": the cut commit" << (committed ? "went through" : "did not go through");
    m_outbox.settleDoubt(committed);
    m_doubtSession.clear();
    return true;
}

// Row by row after a batch failed, each in a transaction of its own: a row
// refused for itself is set aside, a row its table refuses holds its task,
// the others are written.
bool RemoteDBManager::writeRowsOneByOne(int count)
{
    // Tries at most as many rows as the failed batch had. Removing a row or holding a task changes
    // what comes next, so firstReady is asked afresh in each round. Of three rows whose second
    // repeats a key, the first and third are written and the second is set aside.
    for (int n = 0; n < count; ++n) {
        const int i = m_outbox.firstReady();
        if (i < 0)
            break;
        QSqlError error;
        if (writeBatch({ i }, &error)) {
            m_outbox.remove({ i });
            statementRan();
            continue;
        }
        // The link is ruled out first: a timeout must not cost a row or hold a table that works.
        if (isLinkError(error) || !probe()) {
            linkLost(error.nativeErrorCode().toInt());
            return false;
        }
        if (isRowError(error))
            setAside(i, error);
        else
            holdTask(m_outbox.at(i).taskId, error);
    }
    return true;
}

// Separates a row that is refused for its own values from a table that takes no rows at present. A
// duplicate key, 1062, is the row's fault; a missing table, 1146, falls to the default and holds
// the task with its rows kept.
bool RemoteDBManager::isRowError(const QSqlError &error) const
{
    if (m_dialect.kind() != RemoteDBDialect::MySql) {
        // ODBC states: a constraint, a value too long, out of range, not a
        // number or a date, a trigger's RAISERROR.
        const QString text = error.text();
        for (const char *state : { "23000", "22001", "22003", "22007", "22008", "22018" }) {
            if (text.contains(QLatin1String(state)))
                return true;
        }
        return error.nativeErrorCode().toInt() == 50000;
    }
    switch (error.nativeErrorCode().toInt()) {
    case 1048:   // a column that takes no NULL
    case 1062:   // a duplicate key
    case 1264:   // out of range
    case 1265:   // data cut
    case 1292:   // a date or number it cannot read
    case 1366:   // a value the column's type cannot hold
    case 1406:   // too long
    case 1451:
    case 1452:   // a foreign key
    case 1644:   // a trigger's SIGNAL
    case 3819:
    case 4025:   // a CHECK constraint
        return true;
    default:
        return false;
    }
}

// The row goes, kept in the log with the server's words; the rows behind it
// go on.
void RemoteDBManager::setAside(int index, const QSqlError &error)
{
    const RemoteDBRow &row = m_outbox.at(index);
    const QString table = m_writeTasks.value(row.taskId).text();
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    QStringList values;
    for (const QVariant &value : row.values)
        values << value.toString();
    PANEL_WARNING << linkName() << ": table" << table << "refused the row of task" << row.taskId << "due at"
                  << row.madeAt.toUTC().toString(Qt::ISODateWithMs) << "(" << values.join(QStringLiteral(", "))
                  << "), set aside:" << words << "err:" << error.nativeErrorCode();
    QString detail = QStringLiteral("%1: table %2: %3").arg(linkName(), table, words.simplified().left(200));
    detail.replace(QStringLiteral("__#"), QStringLiteral("_#"));
    AlarmManager::addSystemAlarm(kRowSetAside, linkName(), QStringLiteral("__#ARG#__") + detail
                                                                + QStringLiteral("__#ERROR#__") + error.nativeErrorCode());
    m_outbox.remove({ index });
    // The error tag takes Qt's error type here, for instance 2 for a StatementError, while
    // linkLost shows the native code.
    showError(int(error.type()));
}

void RemoteDBManager::holdTask(int taskId, const QSqlError &error)
{
    HeldTask &held = m_held[taskId];
    const int pauseMs = held.backoff.nextDelayMs();
    held.dueMs = m_clock.elapsed() + pauseMs;
    const bool first = !m_outbox.isHeld(taskId);
    m_outbox.hold(taskId);
    showError(int(error.type()));
    const QString table = m_writeTasks.value(taskId).text();
    const QString words = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (first) {
        PANEL_WARNING << "writeDBRecord: table" << table << "refuses the rows of task" << taskId << ":" << error.text()
                      << "- kept:" << m_outbox.countOf(taskId) << "rows, tried again in" << pauseMs / 1000.0 << "s";
    }
    m_linkAlarm.down(linkName(), error.nativeErrorCode().toInt(), QStringLiteral("table %1: %2").arg(table, words));
}

// The oldest row of each held task whose pause is over goes alone: taken,
// the task's rows flow again; refused for itself, it is set aside and the
// next is tried at once; refused by the table, the pause grows.
void RemoteDBManager::retryHeldTasks()
{
    if (m_held.empty() || !isConnected() || !settleDoubt())
        return;
    // Each pass either erases the entry or steps on, and leaves the whole method when the link is
    // lost, since linkLost may change m_held through a flush.
    for (auto it = m_held.begin(); it != m_held.end() && isConnected();) {
        const int taskId = it->first;
        const int i = m_outbox.firstOf(taskId);
        if (i < 0) {
            // Its rows went for room: nothing of it waits any more.
            m_outbox.release(taskId);
            it = m_held.erase(it);
            continue;
        }
        if (m_clock.elapsed() < it->second.dueMs) {
            ++it;
            continue;
        }
        QSqlError error;
        if (!writeBatch({ i }, &error)) {
            if (isLinkError(error) || !probe()) {
                linkLost(error.nativeErrorCode().toInt());
                return;
            }
            if (isRowError(error)) {
                setAside(i, error);
            } else {
                it->second.dueMs = m_clock.elapsed() + it->second.backoff.nextDelayMs();
                showError(int(error.type()));
                ++it;
                continue;
            }
        } else {
            m_outbox.remove({ i });
        }
        // The rows behind are not written here; slot_timeout flushes the outbox right after, and
        // they go then in batches.
        m_outbox.release(taskId);
        PANEL_DEBUG << "writeDBRecord: table" << m_writeTasks.value(taskId).text() << "takes the rows of task" << taskId
                    << "again," << m_outbox.countOf(taskId) << "waiting";
        it = m_held.erase(it);
        statementRan();
    }
}

void RemoteDBManager::statementRan()
{
    // While a task is held the error tag and the alarm stay, even though other tables' rows and
    // reads succeed.
    if (m_outbox.hasHeld())
        return;
    if (m_errorShown) {
        m_errorShown = false;
        writeTag(m_property.errorTagId, 0);
    }
    m_linkAlarm.up(linkName());
}

void RemoteDBManager::showError(int value)
{
    m_errorShown = true;
    writeTag(m_property.errorTagId, value);
}

void RemoteDBManager::flushOutbox()
{
    // Ends when nothing is ready, the link is down or a cut commit is still open. Each round makes
    // progress: a batch is removed whole, or its rows are tried singly and are written, set aside
    // or held with their task.
    while (isConnected() && settleDoubt()) {
        const std::vector<int> batch = m_outbox.nextBatch();
        if (batch.empty())
            return;
        QSqlError error;
        if (writeBatch(batch, &error)) {
            m_outbox.remove(batch);
            statementRan();
            continue;
        }
        // The batch stays whole until it is known why it failed.
        if (isLinkError(error) || !probe()) {
            linkLost(error.nativeErrorCode().toInt());
            return;
        }
        if (!writeRowsOneByOne(int(batch.size())))
            return;
    }
}

// ---- reading ---------------------------------------------------------------------------------

void RemoteDBManager::readDBRecord(int id)
{
    // A read that finds no link is skipped, not queued, unlike a write; the tags keep their
    // values, as they do when the result is empty.
    const auto task = m_readTasks.constFind(id);
    if (task == m_readTasks.constEnd())
        return;
    if (!isConnected()) {
        PANEL_DEBUG << kRemoteDBDisconnected;
        return;
    }
    QVector<QVariant> values;
    {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        query.setForwardOnly(true);
        if (!query.exec(task->text())) {
            const QSqlError error = query.lastError();
            showError(int(error.type()));
            PANEL_DEBUG << "readDBRecord" << error.text() << task->text();
            if (isLinkError(error))
                linkLost(error.nativeErrorCode().toInt());
            return;
        }
        statementRan();
        while (query.next()) {
            const int columns = query.record().count();
            for (int c = 0; c < columns; ++c)
                values.append(query.value(c));
        }
    }
    dealValues(*task, values);
}

// The values are dealt over the tags pass after pass: a plain tag takes one,
// an array tag as many as it holds; later rows overwrite earlier ones.
void RemoteDBManager::dealValues(const RemoteDBTask &task, const QVector<QVariant> &values)
{
    HMIService *service = HMIService::getHMIService();
    const int n = values.size();
    const int tagCount = task.tags().size();
    if (!service || n == 0 || tagCount == 0)
        return;
    // Whole passes only: six values over two plain tags make three passes, and the tags end with
    // the fifth and sixth value. Two values over three tags make no pass, and nothing is written.
    const int passes = n / tagCount;
    int p = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (const RemoteDBTaskTag &tag : task.tags()) {
            const int size = service->tagArrayNum(tag.tagId);
            if (size <= 1) {
                if (p < n)
                    HMICustomService::setTagValue(tag.tagId, values.at(p));
                ++p;
            } else {
                // mid stops at the end of the values, so an array tag of ten given four takes
                // four, and p then passes n and ends the dealing.
                const QList<QVariant> part = values.mid(p, size).toList();
                service->setArrayTagValue(tag.tagId, part, part.size(), true, false);
                p += size;
            }
            if (p >= n)
                return;
        }
    }
}

// ---- the remote view's pages -----------------------------------------------------------------

void RemoteDBManager::slot_pageRequest(const RemoteDBPageRequest &request)
{
    // Each request gets one answer with its id, a failed one too, so the asker is not left
    // waiting. A failed answer carries no half-read rows; its count is 0 if one was asked for,
    // otherwise -1.
    RemoteDBPageAnswer answer;
    answer.id = request.id;
    answer.ok = isConnected() && answerPage(request, &answer);
    if (!answer.ok) {
        answer.rows.clear();
        answer.columns.clear();
        answer.rowCount = request.withCount ? 0 : -1;
    }
    emit pageAnswered(answer);
}

bool RemoteDBManager::answerPage(const RemoteDBPageRequest &request, RemoteDBPageAnswer *answer)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Only a table the server itself lists reaches a statement.
    const QString countText = m_dialect.countStatement(request.table);
    // The name has to pass the identifier check and match the server's list exactly, letter case
    // included. A refused name stops before the list is fetched.
    if (countText.isEmpty() || !db.tables(QSql::Tables).contains(request.table)) {
        PANEL_DEBUG << "remote view: no table" << request.table;
        return false;
    }
    const int rows = qBound(1, request.rowsPerPage, kMaxRowsPerPage);
    QSqlError error;
    if (request.withCount) {
        QSqlQuery count(db);
        count.prepare(countText);
        // Rows are stored with UTC times, so the range is converted as well.
        count.addBindValue(request.start.toUTC());
        count.addBindValue(request.end.toUTC());
        if (!count.exec() || !count.next()) {
            error = count.lastError();
        } else {
            answer->rowCount = count.value(0).toInt();
        }
    }
    if (!error.isValid()) {
        QSqlQuery page(db);
        page.setForwardOnly(true);
        page.prepare(m_dialect.pageStatement(request.table, request.newestFirst));
        page.addBindValue(request.start.toUTC());
        page.addBindValue(request.end.toUTC());
        // Pages below 0 count as the first; pageBinds puts the two numbers in this database's
        // order.
        for (const int bind : m_dialect.pageBinds(qMax(0, request.page), rows))
            page.addBindValue(bind);
        if (page.exec()) {
            const QSqlRecord record = page.record();
            for (int c = 0; c < record.count(); ++c)
                answer->columns.append(record.fieldName(c));
            // The rows' times are UTC: the view shows them in the panel's zone.
            const int time = record.indexOf(QStringLiteral("DateTime"));
            while (page.next()) {
                QVector<QVariant> row(record.count());
                for (int c = 0; c < record.count(); ++c)
                    row[c] = page.value(c);
                if (time >= 0 && row[time].type() == QVariant::DateTime) {
                    // Only the date and clock are taken and declared UTC; converting the value
                    // instead would shift it by the panel's offset. Stored 10:00 on a panel two
                    // hours ahead shows as 12:00.
                    const QDateTime utc = row[time].toDateTime();
                    row[time] = QDateTime(utc.date(), utc.time(), Qt::UTC).toLocalTime();
                }
                answer->rows.append(std::move(row));
            }
            return true;
        }
        error = page.lastError();
    }
    PANEL_DEBUG << "remote view:" << error.text();
    if (isLinkError(error))
        linkLost(error.nativeErrorCode().toInt());
    return false;
}

// ---- tags ------------------------------------------------------------------------------------

void RemoteDBManager::writeTag(int tagId, int value) const
{
    if (tagId > 0)
        HMICustomService::setTagValue(tagId, value);
}

QString RemoteDBManager::linkName() const
{
    // Goes to the log and the alarms, so it names host and port but neither user nor password.
    return QStringLiteral("remote database %1:%2").arg(m_host, m_port.trimmed());
}
