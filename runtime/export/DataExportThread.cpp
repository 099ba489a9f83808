/*
 * Runs log exports on a background thread, one at a time. The start functions store their
 * parameters in the singleton after begin() has made sure that no run is going, then start the
 * thread; run() picks the export by kind and reports the outcome as a code in a status tag. Each
 * kind opens read-only SQLite connections that live for that run, and passes m_stop to the writers
 * so releaseInstance() can ask them to end. The parameters need no lock because the start
 * functions write them only before start().
 */
#include "DataExportThread.h"

#include "AlarmLogCsvFile.h"
#include "DataLogCsvFile.h"
#include "DayCsvFiles.h"
#include "GroupQueryExport.h"
#include "ExportJob.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "OperationRecordCsvFile.h"
#include "PanelDebug.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

DataExportThread *g_exportThread = nullptr; // GUI thread only
QMutex g_writerLock;
DataExportThread::StatusWriter g_statusWriter;

// Indexed by storage location 0, 1 and 2, the same number that is passed to HMIFunctionPath().
const char *const kLogConnections[] = { "LocalLog", "SDLog", "UDiskLog" };
const char *const kOperationConnection = "ExportOperationRecord";
const char *const kProjectConnection = "ExportProject";

// A read-only connection of the export thread on `file`; invalid when the
// file is not there (a medium that is not mounted, no log written yet).
QSqlDatabase openReadOnly(const QString &name, const QString &file)
{
    // The name is registered before the file is checked, so a missing file leaves a connection
    // that is not open but can be removed by name like the others.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return db;
    db.setDatabaseName(file);
    // With the busy timeout a query waits up to 5 s for a lock held by another connection instead
    // of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        PANEL_DEBUG << "export" << name << file << "not readable";
    return db;
}

// The export thread's connections, removed when the run ends.
class ExportConnections
{
public:
    ExportConnections() = default;
    ~ExportConnections()
    {
        for (const QString &name : qAsConst(m_names)) {
            {
                // The inner block ends this handle before removeDatabase(), which warns when a
                // handle to the connection still exists. The false keeps the lookup from opening a
                // closed connection.
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    QSqlDatabase open(const QString &name, const QString &file)
    {
        m_names.append(name);
        return openReadOnly(name, file);
    }

private:
    Q_DISABLE_COPY(ExportConnections)
    QStringList m_names;
};

} // namespace

DataExportThread *DataExportThread::instance()
{
    if (!g_exportThread)
        g_exportThread = new DataExportThread;
    return g_exportThread;
}

void DataExportThread::releaseInstance()
{
    if (!g_exportThread)
        return;
    g_exportThread->m_stop = true;
    // The destructor waits without limit, so a thread that did not end in time is kept rather than
    // deleted, which could block the program's exit.
    if (!g_exportThread->wait(kReleaseWaitMs)) {
        PANEL_DEBUG << "export thread still running after" << kReleaseWaitMs << "ms: kept";
        return;
    }
    delete g_exportThread;
    g_exportThread = nullptr;
}

DataExportThread::~DataExportThread()
{
    m_stop = true;
    wait();
}

void DataExportThread::setStatusWriter(StatusWriter writer)
{
    QMutexLocker locker(&g_writerLock);
    g_statusWriter = std::move(writer);
}

bool DataExportThread::begin()
{
    if (isRunning())
        return false;
    // Clears what the last run may have left: a stop request, and the query mode that only
    // startExportByQueryParameter() turns on again.
    m_stop = false;
    byQuery = false;
    projectDbFile = HMIMetaInfo::projectPath() + QStringLiteral("/runtime.db");
    // The file behind the default connection takes precedence over runtime.db in the project
    // folder. Only its name is taken, since a QSqlDatabase connection may be used only in the
    // thread that created it; the export thread opens its own.
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
        const QString name = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).databaseName();
        if (!name.isEmpty())
            projectDbFile = name;
    }
    return true;
}

bool DataExportThread::startExport(int kind, const QString &path, const QString &fileName, const QString &codec,
                                   int statusTagId, bool isControlExport, const QString &startTime,
                                   const QString &endTime)
{
    DataExportThread *t = instance();
    if (!t->begin())
        return false;
    t->kind = kind;
    t->path = path;
    t->codec = codec;
    t->statusTagId = statusTagId;
    t->startTime = startTime;
    t->endTime = endTime;
    t->fileName = fileName;
    if (kind == AlarmLogs)
        t->isControlExport = isControlExport;
    t->splitByDate = false;
    t->forRows = false;
    t->start();
    return true;
}

bool DataExportThread::startExportForRows(int kind, const QString &path, const QString &codec, int statusTagId,
                                          const QString &startTime, const QString &endTime)
{
    DataExportThread *t = instance();
    if (!t->begin())
        return false;
    t->kind = kind;
    t->path = path;
    t->codec = codec;
    t->statusTagId = statusTagId;
    t->startTime = startTime;
    t->endTime = endTime;
    t->fileName.clear();
    t->splitByDate = false;
    t->forRows = true;
    t->start();
    return true;
}

bool DataExportThread::startExportSplitDate(int kind, const QString &path, const QString &dir, const QString &codec,
                                            int statusTagId)
{
    DataExportThread *t = instance();
    if (!t->begin())
        return false;
    t->kind = kind;
    t->path = path;
    t->dir = dir;
    t->codec = codec;
    t->statusTagId = statusTagId;
    t->splitByDate = true;
    t->start();
    return true;
}

bool DataExportThread::startExportDataLogsSplitDate(int kind, int mode, DataExportSplitDateArgs args)
{
    DataExportThread *t = instance();
    if (!t->begin())
        return false;
    t->kind = kind;
    t->path = args.path;
    t->dir = args.dir;
    t->codec = args.codec;
    t->statusTagId = args.statusTagId;
    t->fileName = args.fileName;
    t->startTime = args.startTime;
    t->endTime = args.endTime;
    t->exportDays = args.exportDays;
    t->retentionDays = args.retentionDays;
    // Mode 3 writes files by day and mode 4 selects the rows export; any other mode leaves both
    // flags off and uses `fileName`.
    t->splitByDate = mode == 3;
    t->forRows = mode == 4;
    t->start();
    return true;
}

bool DataExportThread::startExportByQueryParameter(int kind, const QString &path, const QString &codec,
                                                   int statusTagId, int queryTagId, int sampleInterval,
                                                   const QString &queryValue, const QString &startTime,
                                                   const QString &endTime, const QString &reportSql,
                                                   const QString &reportHeader)
{
    // Refused before begin(), so a wrong kind leaves the singleton's fields untouched.
    if (kind != DataLogs)
        return false;
    DataExportThread *t = instance();
    if (!t->begin())
        return false;
    t->kind = kind;
    t->path = path;
    t->codec = codec;
    t->statusTagId = statusTagId;
    t->startTime = startTime;
    t->endTime = endTime;
    t->fileName.clear();
    t->splitByDate = false;
    t->forRows = false;
    t->byQuery = true;
    t->query.tagId = queryTagId;
    t->query.sampleInterval = sampleInterval;
    t->query.value = queryValue;
    t->query.start = startTime;
    t->query.end = endTime;
    t->query.reportSql = reportSql;
    t->query.reportHeader = reportHeader;
    t->start();
    return true;
}

void DataExportThread::run()
{
    if (kind == Idle)
        return;
    bool result = false;
    switch (kind) {
    case DataLogs:
        result = exportDataLogKind();
        break;
    case AlarmLogs:
        result = exportAlarmKind();
        break;
    case OperationRecords:
        result = exportOperationRecordKind();
        break;
    default:
        break;
    }
    // Only a positive tag id gets a status. The code is 4 when the export succeeded and 12
    // otherwise, which includes an unknown kind, as `result` then stays false.
    if (statusTagId > 0) {
        UtilsHelper::sleep(kStatusDelayMs);
        writeStatus(statusTagId, result ? 4 : 12);
    }
    kind = Idle;
}

bool DataExportThread::exportDataLogKind()
{
    // Declared first and so destroyed last: the database handles in `job` and in the loop are gone
    // before the connections are removed.
    ExportConnections connections;
    ExportJob job;
    job.path = path;
    job.codec = codec;
    job.stop = &m_stop;
    job.projectDb = connections.open(QLatin1String(kProjectConnection), projectDbFile);
    bool result = false;
    for (int location = 0; location < 3; ++location) {
        const QSqlDatabase db = connections.open(QLatin1String(kLogConnections[location]),
                                                 UtilsHelper::HMIFunctionPath(location));
        bool ok = false;
        // The flags are tested in a fixed order: query mode wins over the split by day, and that
        // over the rows export.
        if (byQuery)
            ok = GroupQueryExport::exportDataLogsByQuery(job, db, location, query);
        else if (splitByDate)
            ok = DayCsvFiles::exportDataLogsByDay(job, db, location, exportDays, retentionDays);
        else if (forRows)
            ok = DataLogCsvFile::exportDataLogsForRows(job, db, location, startTime, endTime);
        else
            ok = DataLogCsvFile::exportDataLogs(job, db, location, fileName, startTime, endTime);
        // One location that worked is enough: false, true, false gives true. `ok` is computed
        // beforehand, so a success does not keep the later locations from being exported.
        result = result || ok;
    }
    // A stopped run counts as failed even if some files were written.
    return result && !m_stop;
}

bool DataExportThread::exportAlarmKind()
{
    ExportConnections connections;
    QSqlDatabase dbs[3];
    for (int location = 0; location < 3; ++location)
        dbs[location] = connections.open(QLatin1String(kLogConnections[location]), UtilsHelper::HMIFunctionPath(location));
    // Progress is reported only for an export marked isControlExport that is not split by day.
    const bool progress = isControlExport && !splitByDate;
    if (progress) {
        alarmProgressEnabled = true;
        alarmRowsTotal = 0;
        alarmRowCounter = 0;
        alarmProgressValue = 0;
        // The rows of all three locations are added up before the first is written, because
        // alarmProgressStep() derives its step size from the total. A database that is not open
        // adds nothing.
        for (const QSqlDatabase &db : dbs) {
            QSqlQuery query(db);
            if (db.isOpen() && query.exec(QStringLiteral("select  LineCount from AlarmLogFileInfo")))
                while (query.next())
                    alarmRowsTotal += query.value(0).toInt();
        }
    }
    ExportJob job;
    job.path = path;
    job.codec = codec;
    job.stop = &m_stop;
    if (progress)
        job.alarmRowStep = [this] { alarmProgressStep(); };
    bool result = false;
    for (int location = 0; location < 3; ++location) {
        const bool ok = splitByDate ? DayCsvFiles::exportAlarmLogsByDay(job, dbs[location], location)
                                    : AlarmLogCsvFile::exportAlarmLogs(job, dbs[location], location, fileName);
        result = result || ok;
    }
    result = result && !m_stop;
    if (progress) {
        // The final message carries one bool. The stream version is set before writing, since it
        // governs how QDataStream encodes values.
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        out << result;
        sendToSupervisor(QStringLiteral("exportAlarmResult"), payload);
        isControlExport = false;
        alarmProgressEnabled = false;
    }
    return result;
}

void DataExportThread::alarmProgressStep()
{
    if (!alarmProgressEnabled)
        return;
    // Rows per progress message, a hundredth of the total rounded to the nearest whole number:
    // 1000 rows give 10, and 149 give 1. With a step of 1 or less nothing is sent, so totals below
    // 150 report no progress.
    const int q = static_cast<int>(static_cast<float>(alarmRowsTotal) / 100.0f + 0.5f);
    if (q <= 1)
        return;
    // The old value is tested, so the first row already sends 0. With 1000 rows, messages go out
    // at rows 0, 10, 20 and so on up to 990, carrying 0 to 99.
    const int old = alarmRowCounter++;
    // The value rises by one per message and 100 is the last one sent, even if more rows arrive
    // than were counted.
    if (old % q != 0 || alarmProgressValue > 100)
        return;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(alarmProgressValue++);
    sendToSupervisor(QStringLiteral("exportAlarmProcess"), payload);
}

bool DataExportThread::exportOperationRecordKind()
{
    ExportConnections connections;
    const QSqlDatabase db = connections.open(QLatin1String(kOperationConnection),
                                             UtilsHelper::HMIFunctionPath(HMIFunction_OperationRecord));
    ExportJob job;
    job.path = path;
    job.codec = codec;
    job.stop = &m_stop;
    // Unlike the other kinds this has a single source, so its result is returned as it is.
    return splitByDate ? DayCsvFiles::exportOperationRecordsByDay(job, db)
                       : OperationRecordCsvFile::exportOperationRecords(job, db);
}

void DataExportThread::sendToSupervisor(const QString &name, const QByteArray &payload)
{
    // the channel's socket belongs to the GUI thread
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The lambda holds its own copies of name and payload, because the queued call can run after
    // the caller has returned.
    QMetaObject::invokeMethod(
        app, [name, payload] { TcpClient::instance()->sendMessage(name, payload); }, Qt::QueuedConnection);
}

void DataExportThread::writeStatus(int tagId, int code)
{
    {
        // Held during the writer's call, so setStatusWriter() cannot replace the writer while it
        // runs. The writer must not call setStatusWriter() itself: QMutex is not recursive by
        // default and the thread would hang.
        QMutexLocker locker(&g_writerLock);
        if (g_statusWriter) {
            g_statusWriter(tagId, code);
            return;
        }
    }
    // Reached only when no writer is set, with the lock already released. Without a service the
    // status is dropped.
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId, QVariant(code), 0, 0, false, true, 0, false);
}
