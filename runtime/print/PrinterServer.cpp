/*
 * Turns a print source into tab-separated lines and, when recording, writes them to a text file
 * from its own thread. setPrintSource() runs in the caller's thread and copies what the job needs;
 * run() takes its copy under the same m_lock, so the job itself touches no model. Data logs
 * differ: only the request is copied, and the rows are read from the database within the job. Each
 * way through run() ends in one printerStatusChanged().
 */
#include "PrinterServer.h"

#include "PrintSource.h"
#include "UtilsHelper.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

namespace {

PrinterServer *g_server = nullptr;
// Longest wait of a held job in milliseconds; a hold that is not released delays the job but does
// not block it for good.
constexpr unsigned long kHoldLimitMs = 10000;
constexpr int kNoData = 4;
constexpr int kPrinted = 5;
constexpr int kFailed = 6;

// Titles first, then one line per row: 3 rows give 4 lines. A model without rows gives the title
// line alone, which run() counts as no data.
QStringList copyRows(const QAbstractItemModel &model)
{
    QStringList lines;
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal).toString();
    lines << titles.join(QLatin1Char('\t'));
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(r, c).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

// A recipe printout: the recipe and record names, then name and value of
// every entry.
QStringList copyRecipe(const RecipePrintSource &source)
{
    QStringList lines;
    lines << source.recipeName + QLatin1Char('\t') + source.dataRecordName;
    // Without a model only the line of names is left, and run() reports that as no data.
    if (!source.model)
        return lines;
    for (int r = 0; r < source.model->rowCount(); ++r)
        lines << source.model->index(r, 0).data().toString() + QLatin1Char('\t')
                + source.model->index(r, 1).data().toString();
    return lines;
}

// The rows of a data log in the request's range, read in the printer's
// thread on a read-only connection of its own; the range goes in bound.
QStringList readDataLogRows(const DataLogPrintRequest &request)
{
    QStringList lines;
    if (request.databasePath.isEmpty())
        return lines;
    const QString name = QStringLiteral("PrinterServerDataLog");
    {
        // The inner block ends the life of the query and the database handle before
        // removeDatabase(); Qt warns of a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(request.databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery query(db);
            // A table name cannot be a bound value, so the log id goes into the text; the three
            // placeholders are filled in the order they appear. Both ends of the time range are
            // included.
            query.prepare(QStringLiteral("select TagName, Value, Validity, DateTime from datalog_%1 "
                                         "where RowCount<=(select LineCount from DataLogFileInfo where Id=?) "
                                         "and DateTime >= ? and DateTime <= ? order by DateTime ASC")
                              .arg(request.logId));
            query.addBindValue(request.logId);
            query.addBindValue(request.startText);
            query.addBindValue(request.endText);
            if (query.exec()) {
                // Added only when the query ran: a failed query gives no lines and an empty range
                // gives one, and run() treats both as no data.
                lines << QStringLiteral("TagName\tValue\tValidity\tDateTime");
                while (query.next())
                    lines << QStringList{ query.value(0).toString(), query.value(1).toString(),
                                          query.value(2).toString(), query.value(3).toString() }
                                 .join(QLatin1Char('\t'));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return lines;
}

} // namespace

PrinterServer *PrinterServer::instance()
{
    if (!g_server) {
        // Its outcome crosses threads to whoever shows it.
        qRegisterMetaType<PRINTER_STATUS>("PRINTER_STATUS");
        g_server = new PrinterServer;
    }
    return g_server;
}

void PrinterServer::releaseInstance()
{
    delete g_server;
    g_server = nullptr;
}

PrinterServer::~PrinterServer()
{
    // Wakes a job that is being held, which would otherwise sleep on until the hold limit. The
    // wait that follows keeps the mutex and the lines alive until run() has returned.
    setHeld(false);
    wait();
}

QString PrinterServer::outputPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/temp/printout.txt"));
}

void PrinterServer::setPrintSource(void *source, int kind)
{
    // Everything is gathered in locals before the lock is taken, so copying a large model does not
    // keep the job or the getters waiting. A null source or an unknown kind still replaces the
    // last source, with empty content.
    QStringList lines;
    int resolution = 0;
    DataLogPrintRequest request;
    if (kind == DataLog && source) {
        request = *static_cast<const DataLogPrintRequest *>(source);
        resolution = request.resolution;
    }
    if ((kind == AlarmLog || kind == CurrentAlarms) && source) {
        const auto *record = static_cast<const AlarmPrintSource *>(source);
        resolution = record->resolution;
        if (record->model)
            lines = copyRows(*record->model);
    }
    if (kind == Recipe && source) {
        const auto *recipe = static_cast<const RecipePrintSource *>(source);
        resolution = recipe->dpi;
        lines = copyRecipe(*recipe);
    }
    const QMutexLocker locker(&m_lock);
    m_kind = kind;
    m_resolution = resolution;
    m_lines = lines;
    m_dataLogRequest = request;
}

DataLogPrintRequest PrinterServer::dataLogRequest() const
{
    const QMutexLocker locker(&m_lock);
    return m_dataLogRequest;
}

int PrinterServer::printKind() const
{
    const QMutexLocker locker(&m_lock);
    return m_kind;
}

QStringList PrinterServer::printLines() const
{
    const QMutexLocker locker(&m_lock);
    return m_lines;
}

int PrinterServer::printResolution() const
{
    const QMutexLocker locker(&m_lock);
    return m_resolution;
}

void PrinterServer::setHeld(bool held)
{
    const QMutexLocker locker(&m_lock);
    m_held = held;
    if (!held)
        m_release.wakeAll();
}

void PrinterServer::setRecording(bool recording)
{
    const QMutexLocker locker(&m_lock);
    m_recording = recording;
}

void PrinterServer::run()
{
    QStringList lines;
    bool recording = false;
    {
        QMutexLocker locker(&m_lock);
        // The wait gives up m_lock while it sleeps, so setHeld() and setPrintSource() can get in.
        // Lines and recording flag are copied afterwards, so a source set during the hold is the
        // one used.
        if (m_held)
            m_release.wait(&m_lock, kHoldLimitMs);
        lines = m_lines;
        recording = m_recording;
    }
    if (!recording) {
        emit printerStatusChanged(PRINTER_OFFLINE);
        return;
    }
    // For a data log m_lines is empty, so the rows come from the database here, outside the lock.
    if (printKind() == DataLog)
        lines = readDataLogRows(dataLogRequest());
    // A header line alone is no data.
    if (lines.size() <= 1) {
        emit printerStatusChanged(PRINTER_STATUS(kNoData));
        return;
    }
    const QString path = outputPath();
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ok) {
        QTextStream out(&file);
        out.setCodec("UTF-8");
        for (const QString &line : qAsConst(lines))
            out << line << '\n';
        // The stream keeps text in a buffer of its own, which has to reach the file before
        // commit(). Until commit() succeeds, an earlier printout stays as it was.
        out.flush();
        ok = file.commit();
    }
    emit printerStatusChanged(PRINTER_STATUS(ok ? kPrinted : kFailed));
}
