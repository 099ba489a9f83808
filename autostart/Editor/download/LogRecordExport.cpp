/*
 * Copies the panel's data logs, alarm logs and operation records from their SQLite databases into
 * CSV files in a chosen folder. A log export opens the connections of the three sources, adds
 * their row counts to the worker's progress total, writes a file for each record found in a
 * source, and closes the connections again; that order matters, as each step relies on the one
 * before. Methods share databases through Qt's connection names rather than passing them all
 * along. Operation records have a connection of their own, which stays registered between exports.
 * Outcomes gather in failed(), m_anyWritten and, for operation records, m_succeeded.
 */
#include "LogRecordExport.h"

#include "CsvOutputFile.h"
#include "DiskActionWorker.h"
#include "FileSync.h"
#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "RecordTime.h"
#include "SqliteCsvCells.h"
#include "SqliteStatement.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

// Must equal the context given in the QT_TRANSLATE_NOOP marks below; with a different one the
// lookup finds no translation and the headings come out in their source text.
const char *const kContext = "DownloadPage";

QString tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// An id the system numbered its tables with.
bool tableId(sqlite3_stmt *statement, int column, qint64 *id)
{
    // The id becomes part of a table name, so only an integer cell or a text of one to nine digits
    // will do: "12" gives 12, while "12a" or a ten-digit text is refused and *id stays untouched.
    if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
        *id = sqlite3_column_int64(statement, column);
        return true;
    }
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString text = SqliteCsvCells::cellText(statement, column);
    if (!digits.match(text).hasMatch())
        return false;
    *id = text.toLongLong();
    return true;
}

// A text cell as a date and time in `format`; empty when it does not read.
QString formatted(sqlite3_stmt *statement, int column, const QString &format, bool timeOnly)
{
    // A text that cannot be parsed gives an invalid time or date, whose toString is empty;
    // writeGroupLogs relies on that to fall back to the raw cell.
    const QString text = SqliteCsvCells::cellText(statement, column).trimmed();
    if (timeOnly) {
        QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            time = QTime::fromString(text, Qt::ISODate);
        return time.toString(format);
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs).toString(format);
}

void appendText(QByteArray &line, const QString &text)
{
    // The bytes need a name here: appendQuoted gets a bare pointer into them, which must stay
    // valid during the call.
    const QByteArray bytes = text.toUtf8();
    SqliteCsvCells::appendQuoted(line, bytes.constData(), bytes.size());
}

// A row of a log info table, copied out so that the query on that table is over before the files
// are written.
struct RecordRow
{
    // Appended to "dataLog_" or "alarmLog_" to name the table that holds the record's rows.
    qint64 id = 0;
    QString name;
    // The highest RowCount to export, and the record's share of the progress total.
    qint64 lineCount = 0;
    // Where the ring was last written: rows numbered above it are older than the rows up to it.
    qint64 currPos = 0;
};

// A time column's note names the zone the times are given in: "#Column E:DateTime(UTC+08:00)".
QString zoned(const QString &line, bool timeColumn)
{
    return timeColumn ? line + QLatin1Char('(') + RecordTime::zoneTextNow() + QLatin1Char(')') : line;
}

} // namespace

LogRecordExport::LogRecordExport(DiskActionWorker &worker, const QString &codec)
    : m_worker(worker), m_codec(codec)
{
}

QString LogRecordExport::csvQuote(const QString &value)
{
    // An empty value stays empty, without quotes. Otherwise inner quotes are doubled and the whole
    // is wrapped, so a"b becomes "a""b", and a comma or line break in the value cannot split the
    // cell.
    if (value.isEmpty())
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool LogRecordExport::destinationMounted(const QString &folder)
{
    if (UtilsHelper::isUDisk(folder))
        return UtilsHelper::mountedUdiskStatus() == 1;
    if (UtilsHelper::isSDCard(folder))
        return UtilsHelper::mountedSdCardStatus() == 1;
    // A folder on neither kind of removable disk has no mount to lose and counts as present.
    return true;
}

// Opening, counting, exporting and closing all find a source's database through this name, so they
// must all get it from here.
QString LogRecordExport::connectionOf(int source)
{
    switch (source) {
    case Flash:
        return QStringLiteral("LocalLog");
    case SdCard:
        return QStringLiteral("SDLog");
    default:
        return QStringLiteral("UDiskLog");
    }
}

bool LogRecordExport::openProjectDatabase()
{
    // Checked before opening because SQLite creates a missing file, which would leave an empty
    // project database behind.
    const QString file = QDir(HMIMetaInfo::projectPath()).filePath(QStringLiteral("runtime.db"));
    if (!QFileInfo::exists(file))
        return false;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kProjectConnection), false);
    if (db.isValid()) {
        // A new file name only takes effect on a closed connection, and the project path may
        // differ from the one of the last export.
        db.close();
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kProjectConnection));
    }
    db.setDatabaseName(file);
    return db.open();
}

void LogRecordExport::openLogDatabase(const QString &file, const QString &name)
{
    // A source without a log file gets no connection at all; the later steps find an invalid
    // database under its name and pass over it without reporting a failure.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    // A failed open leaves the connection registered but closed, so countLogRows tests isOpen and
    // not just isValid.
    if (!db.open())
        PANEL_DEBUG << "log database" << file << db.lastError().text();
}

void LogRecordExport::openLogDatabases()
{
    for (int source : { Flash, SdCard, UsbDisk }) {
        // A connection already registered under the name is kept as it is; adding it again would
        // replace it under whoever uses it.
        if (!QSqlDatabase::database(connectionOf(source), false).isValid())
            openLogDatabase(UtilsHelper::HMIFunctionPath(source), connectionOf(source));
    }
}

void LogRecordExport::closeLogDatabases()
{
    for (int source : { Flash, SdCard, UsbDisk })
        closeConnection(connectionOf(source));
}

void LogRecordExport::closeConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // This copy must be gone before removeDatabase, hence the block around it: Qt warns that
        // the connection is still in use while a QSqlDatabase object refers to it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            // Ends a transaction that may still be open, so that the close does not leave one
            // pending.
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void LogRecordExport::openOperationRecordDatabase()
{
    const QString name = QStringLiteral("OperationRecord");
    if (QSqlDatabase::database(name, false).isOpen())
        return;
    const QString file = UtilsHelper::HMIFunctionPath(4);
    if (!QFileInfo::exists(file))
        return;
    // exportOperationRecords closes this connection without removing it, so from the second export
    // on it is already registered and only needs opening again.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        PANEL_DEBUG << "operation records" << file << db.lastError().text();
}

// Sums the LineCount of every record into the progress total. It has to run after the databases
// are opened and before any row is written, because writeRingRows makes one step for each row.
void LogRecordExport::countLogRows(int kind)
{
    const QString sql = kind == DataLogs ? QStringLiteral("select  LineCount from DataLogFileInfo")
                                         : QStringLiteral("select  LineCount from AlarmLogFileInfo");
    for (int source : { Flash, SdCard, UsbDisk }) {
        const QSqlDatabase db = QSqlDatabase::database(connectionOf(source), false);
        if (!db.isOpen())
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql)) {
            PANEL_DEBUG << sql << query.lastError().text();
            // A source whose info table cannot be read adds nothing, but the others are still
            // counted.
            continue;
        }
        // A negative count is taken as 0, so a damaged entry cannot shrink the total of the other
        // records.
        while (query.next())
            m_worker.stepper().addTotal(qMax<qint64>(0, query.value(0).toLongLong()));
    }
}

// Builds the notes that head a file: the name, a spacer, one note for each column in the order the
// rows are written, a spacer and the column titles. A change in the order or number of columns has
// to be made here and in writeRingRows alike.
QStringList LogRecordExport::headerLines(int kind, const QString &recordName)
{
    QStringList lines { QLatin1Char('#') + recordName, QStringLiteral(" ") };
    if (kind == DataLogs) {
        for (const char *line : { QT_TRANSLATE_NOOP("DownloadPage", "#Column A:RowCount"),
                                  QT_TRANSLATE_NOOP("DownloadPage", "#Column B:TagName"),
                                  QT_TRANSLATE_NOOP("DownloadPage", "#Column C:Value"),
                                  QT_TRANSLATE_NOOP("DownloadPage", "#Column D:Validity(0-invalid,1-valid)"),
                                  QT_TRANSLATE_NOOP("DownloadPage", "#Column E:DateTime"),
                                  QT_TRANSLATE_NOOP("DownloadPage", "#Column F:ValId") })
            lines << zoned(tr(line), qstrcmp(line, "#Column E:DateTime") == 0);
        lines << QStringLiteral(" ") << tr("RowCount,TagName,Value,Validity,DateTime,ValId");
        return lines;
    }
    // Both the time and the date note name the zone, since a shift of zone can change the day too:
    // 23:30 in UTC is 07:30 of the next day at UTC+08:00.
    for (const char *line :
         { QT_TRANSLATE_NOOP("DownloadPage", "#Column A:RowCount"), QT_TRANSLATE_NOOP("DownloadPage", "#Column B:Text"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column C:Number"), QT_TRANSLATE_NOOP("DownloadPage", "#Column D:Time"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column E:Date"),
           QT_TRANSLATE_NOOP("DownloadPage",
                             "#Column F:State(0-activated and deactivated,1-activated,2-activated ack and "
                             "deactivated,3-activated and ack,6-activated deactivated and ack)"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column I:GroupId"),
           QT_TRANSLATE_NOOP("DownloadPage", "#Column J:ConnectName") })
        lines << zoned(tr(line), qstrcmp(line, "#Column D:Time") == 0 || qstrcmp(line, "#Column E:Date") == 0);
    lines << QStringLiteral(" ") << tr("RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName");
    return lines;
}

QStringList LogRecordExport::headerLinesOf(int kind, const QString &recordName) const
{
    QStringList lines = headerLines(kind, recordName);
    if (kind == AlarmLogs && m_shortClassNote) {
        // The list is already translated, so the long note is searched for in its translated form.
        // It is swapped in place, which keeps the columns in order.
        const int at = lines.indexOf(tr("#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)"));
        if (at >= 0)
            lines[at] = tr(QT_TRANSLATE_NOOP("DownloadPage", "#Column H:ClassId(1-error,2-warning,3-systemAlarm)"));
    }
    return lines;
}

QString LogRecordExport::fileName(const QString &folder, const QString &recordName, int source) const
{
    static const char *const marks[] = { "_local_%1.csv", "_sd_%1.csv", "_udisk_%1.csv" };
    // The name comes from a database on a disk: it never names a folder.
    QString name = recordName;
    // Separators become underscores, so a record "Line/1" from source 0 gives a file starting
    // "Line_1_local_" in the chosen folder itself.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name == QLatin1String("..") || name == QLatin1String("."))
        name = QStringLiteral("_");
    // Hyphens stand between hours, minutes and seconds because the FAT file systems common on
    // removable disks do not allow a colon in a file name.
    const QString stamp = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    // The arg call applies to the mark alone, before the name is joined to it, so a "%1" inside a
    // record name is left as it is. The index is clamped to the three marks.
    return QDir::cleanPath(folder + QLatin1Char('/') + name
                           + QString::fromLatin1(marks[qBound(0, source, 2)]).arg(stamp));
}

void LogRecordExport::exportDataLogs(const QString &folder)
{
    // Only data logs need the project database: writeGroupLogs takes the groups of a record from
    // it. Without it the group sections are left out and the logs are still exported.
    openProjectDatabase();
    openLogDatabases();
    countLogRows(DataLogs);
    for (int source : { Flash, SdCard, UsbDisk })
        exportLogsFromSource(source, folder, DataLogs);
    closeLogDatabases();
}

void LogRecordExport::exportAlarmLogs(const QString &folder)
{
    openLogDatabases();
    countLogRows(AlarmLogs);
    for (int source : { Flash, SdCard, UsbDisk })
        exportLogsFromSource(source, folder, AlarmLogs);
    closeLogDatabases();
}

void LogRecordExport::exportLogsFromSource(int source, const QString &folder, int kind)
{
    // The database object is a temporary that ends with this call, so no copy is left when
    // closeLogDatabases removes the connection.
    exportLogRecords(QSqlDatabase::database(connectionOf(source), false), source, folder, kind);
}

// Writes one file for each record listed in the source's info table. A destination that is gone or
// a file that cannot be opened ends the whole source, while a failure inside one record's rows is
// reported and the next record still gets its turn.
void LogRecordExport::exportLogRecords(const QSqlDatabase &db, int source, const QString &folder, int kind)
{
    sqlite3 *handle = SqliteCsvCells::handleOf(db);
    if (!db.isValid() || !handle)
        return;
    const QByteArray sql = kind == DataLogs ? "select  Id, RecordName, LineCount, CurrPos  from DataLogFileInfo"
                                            : "select  Id,  RecordName, LineCount, CurrPos from AlarmLogFileInfo";
    // The list is read to its end first, so no query on the info table stays open during the long
    // writing of files.
    QList<RecordRow> records;
    {
        const SqliteStatement statement(handle, sql);
        if (!statement.get()) {
            PANEL_DEBUG << sql << sqlite3_errmsg(handle);
            return;
        }
        while (sqlite3_step(statement.get()) == SQLITE_ROW) {
            RecordRow record;
            // Without a usable id there is no table name to read from, so only this record is left
            // out.
            if (!tableId(statement.get(), 0, &record.id)) {
                PANEL_DEBUG << "log record without an integer id skipped";
                continue;
            }
            record.name = SqliteCsvCells::cellText(statement.get(), 1);
            record.lineCount = sqlite3_column_int64(statement.get(), 2);
            record.currPos = sqlite3_column_int64(statement.get(), 3);
            records.append(record);
        }
    }
    const QString prefix = kind == DataLogs ? QStringLiteral("dataLog_") : QStringLiteral("alarmLog_");
    CsvOutputFile out(m_codec, folder);
    for (const RecordRow &record : qAsConst(records)) {
        // Asked anew before each file, as the disk can be pulled between two records.
        if (!destinationMounted(folder)) {
            failed();
            return;
        }
        const QString file = fileName(folder, record.name, source);
        if (!out.open(file)) {
            // No file here means none of this source's either.
            failed();
            return;
        }
        for (const QString &line : headerLinesOf(kind, record.name))
            out.writeLine(line);
        const QString table = prefix + QString::number(record.id);
        bool rows = true;
        // Writes the ring from its oldest row to its newest. With LineCount 500 and CurrPos 120
        // the rows 121 to 500 come first, then 1 to 120; with both at 500 a single pass over 1 to
        // 500 is enough. The second part is skipped once the first has failed.
        if (record.lineCount == record.currPos) {
            rows = writeRingRows(db, table, kind, out, 0, int(record.lineCount));
        } else {
            rows = writeRingRows(db, table, kind, out, int(record.currPos), int(record.lineCount));
            if (rows)
                rows = writeRingRows(db, table, kind, out, 0, int(record.currPos));
        }
        // Rows that broke off are reported, but the file is still closed and synced below, so an
        // export can have failures and m_anyWritten set at once.
        if (!rows)
            failed();
        if (kind == DataLogs)
            writeGroupLogs(db, out, int(record.id));
        // The file counts as written only after both the close and the sync succeed; until then
        // its data may not have reached the disk.
        if (!out.close())
            failed();
        else if (!FileSync::syncFile(file))
            failed();
        else
            m_anyWritten = true;
    }
}

// Writes the rows with RowCount above `from` and up to `to`, so calls with adjoining ranges
// neither repeat nor miss a row. Returns false when the output fails or the disk is gone; a
// statement that cannot be prepared is only logged, so a record without its table still gets a
// file with its heading.
bool LogRecordExport::writeRingRows(const QSqlDatabase &db, const QString &table, int kind, CsvOutputFile &out,
                                    int from, int to)
{
    sqlite3 *handle = SqliteCsvCells::handleOf(db);
    if (!handle)
        return false;
    // The times as instants in the panel's zone now (RecordTime); a ring
    // written before the key existed as stored.
    const bool keyed = SqliteStatement(handle, QStringLiteral("select %1 from %2 limit 0")
                                                   .arg(RecordTime::column(), table)
                                                   .toUtf8())
                           .get();
    // Taken once, so that a change of the panel's zone during the call cannot mix two offsets
    // among its rows.
    const int offset = RecordTime::zoneOffsetNow();
    const QString shown = kind == DataLogs ? RecordTime::dataRowColumns(offset) : RecordTime::alarmRowColumns(offset);
    const QByteArray sql = QStringLiteral("select %1 from %2 where RowCount>?1 and RowCount<=?2")
                               .arg(keyed ? shown : QStringLiteral("*"), table)
                               .toUtf8();
    // The mount check below needs the folder, which is taken from the open file.
    const QString folder = QFileInfo(out.fileName()).absolutePath();
    const int columns = kind == DataLogs ? 6 : 10;
    QByteArray dateTime;
    int rows = 0;
    // The range is read in windows, each with a statement of its own, so no single query spans the
    // whole ring. If the window were 200 rows, 120 to 500 would be read as 121 to 320 and 321 to
    // 500.
    while (from < to) {
        // The sum is made in 64 bits, so it cannot overflow when `from` is close to the largest
        // int.
        const int end = int(qMin<qint64>(qint64(from) + kWindowRows, to));
        const SqliteStatement statement(handle, sql);
        sqlite3_stmt *const s = statement.get();
        if (!s) {
            PANEL_DEBUG << sql << sqlite3_errmsg(handle);
        } else {
            sqlite3_bind_int64(s, 1, from);
            sqlite3_bind_int64(s, 2, end);
            const int present = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                m_worker.step();
                QByteArray &line = out.utf8Line();
                for (int column = 0; column < columns; ++column) {
                    if (column > 0)
                        line += ',';
                    // A table with fewer columns leaves the remaining cells empty. The comma is
                    // already in place, so each line keeps its 6 or 10 cells and matches the
                    // titles.
                    if (column >= present)
                        continue;
                    if (kind == DataLogs && column == 4) {
                        // A cell that storedDateTime does not take is parsed and put into the same
                        // form; a text that cannot be parsed leaves the time empty.
                        if (!SqliteCsvCells::storedDateTime(s, column, dateTime))
                            dateTime = formatted(s, column, QStringLiteral("yyyy-MM-dd HH:mm:ss"), false).toLatin1();
                        SqliteCsvCells::appendQuoted(line, dateTime.constData(), dateTime.size());
                    } else if (kind == AlarmLogs && column == 3) {
                        appendText(line, formatted(s, column, QStringLiteral("HH:mm:ss"), true));
                    } else {
                        SqliteCsvCells::appendCell(line, s, column);
                    }
                }
                out.writeUtf8Line();
                if (out.failed())
                    return false;
                // A disk pulled in the middle of a long ring ends it.
                if (++rows % kMountCheckRows == 0 && !destinationMounted(folder))
                    return false;
            }
        }
        from = end;
    }
    return true;
}

// Appends a section for each group of the record to the file that already holds its ring rows. The
// groups are listed in the project database, while their rows lie in the source's log database, so
// both handles are needed. The rows make no progress step, because countLogRows does not count
// them.
void LogRecordExport::writeGroupLogs(const QSqlDatabase &db, CsvOutputFile &out, int recordId)
{
    sqlite3 *logs = SqliteCsvCells::handleOf(db);
    sqlite3 *project = SqliteCsvCells::handleOf(QSqlDatabase::database(QLatin1String(kProjectConnection), false));
    if (!logs || !project)
        return;
    const SqliteStatement groups(project, "select GroupId, GroupName, TagName from grouprecord where RecordId = ?1");
    if (!groups.get()) {
        PANEL_DEBUG << "group records" << sqlite3_errmsg(project);
        return;
    }
    sqlite3_bind_int64(groups.get(), 1, recordId);
    QByteArray dateTime;
    while (sqlite3_step(groups.get()) == SQLITE_ROW) {
        qint64 groupId = 0;
        // A group with an unusable id is skipped, and the ones after it are still written.
        if (!tableId(groups.get(), 0, &groupId))
            continue;
        const QByteArray sql = "select * from GroupLog_" + QByteArray::number(groupId);
        const SqliteStatement rows(logs, sql);
        sqlite3_stmt *const s = rows.get();
        // A group whose table is missing ends the group sections.
        if (!s)
            return;
        out.writeLine(QStringLiteral(" "));
        out.writeLine(SqliteCsvCells::cellText(groups.get(), 1));
        out.writeLine(QStringLiteral("Row,DateTime,") + SqliteCsvCells::cellText(groups.get(), 2));
        // The width follows the group's own table, as each group can have its own number of value
        // columns.
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QByteArray &line = out.utf8Line();
            for (int column = 0; column < columns; ++column) {
                if (column > 0)
                    line += ',';
                if (column == 1 && !SqliteCsvCells::storedDateTime(s, column, dateTime)) {
                    const QString text = formatted(s, column, QStringLiteral("yyyy-MM-dd HH:mm:ss"), false);
                    // Unlike in the ring rows, a time that cannot be parsed is written as it is
                    // stored.
                    if (text.isEmpty())
                        SqliteCsvCells::appendCell(line, s, column);
                    else
                        appendText(line, text);
                } else if (column == 1) {
                    SqliteCsvCells::appendQuoted(line, dateTime.constData(), dateTime.size());
                } else {
                    SqliteCsvCells::appendCell(line, s, column);
                }
            }
            out.writeUtf8Line();
            if (out.failed()) {
                // Reported here because the method returns nothing; the caller then goes on to
                // close the file.
                failed();
                return;
            }
        }
    }
}

// Sets the progress total, writes the file and closes the database. The total must be set first:
// writeOperationRecords also uses it as the highest RowCount to export.
void LogRecordExport::exportOperationRecords(const QString &folder)
{
    openOperationRecordDatabase();
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("OperationRecord"), false);
    if (db.isOpen()) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("select  LineCount from OperationRecordInfo")))
            PANEL_DEBUG << "operation records" << info.lastError().text();
        else if (info.next())
            m_worker.stepper().setTotal(info.value(0).toLongLong());
    }
    writeOperationRecords(folder);
    // Closed but not removed, since `db` above still refers to the connection and the next export
    // opens it again.
    QSqlDatabase kept = QSqlDatabase::database(QStringLiteral("OperationRecord"), false);
    if (kept.isOpen())
        kept.close();
}

void LogRecordExport::writeOperationRecords(const QString &folder)
{
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("OperationRecord"), false);
    // Returns before m_succeeded is touched, so without an open database the flag keeps its
    // earlier value.
    if (!db.isOpen())
        return;
    // Cleared first and set again only at the very end, so each early return below counts as a
    // failure.
    m_succeeded = false;
    const QString title = tr("OperationRecord");
    const QString file = QDir::cleanPath(
        folder + QLatin1Char('/') + title
        + QStringLiteral("_%1.csv").arg(UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))));
    CsvOutputFile out(m_codec, folder);
    if (!out.open(file))
        return;
    out.writeLine(QLatin1Char('#') + title);
    out.writeLine(QStringLiteral(" "));
    out.writeLine(tr("UserName,ComponentName,Date,Time,ActionDescription"));
    // Rows are sorted by ModifyTime, oldest first, and not by RowCount, which serves only as the
    // limit.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select UserName, ComponentName, Date, Time, ActionDescription from "
                                 "OperationRecordTable where RowCount<= ?  order by ModifyTime ASC "));
    // The LineCount that exportOperationRecords put into the stepper: with a total of 300, a row
    // numbered 301 is left out.
    query.addBindValue(m_worker.stepper().total());
    if (!query.exec()) {
        PANEL_DEBUG << "operation records" << query.lastError().text();
        out.close();
        return;
    }
    while (query.next()) {
        // Checked for every row here, not at intervals as in writeRingRows.
        if (!destinationMounted(folder)) {
            out.close(false);
            return;
        }
        m_worker.step();
        QString &line = out.line();
        for (int column = 0; column < 5; ++column) {
            if (column > 0)
                line += QLatin1Char(',');
            line += csvQuote(query.value(column).toString());
        }
        out.writeLine();
        if (out.failed()) {
            out.close(false);
            return;
        }
    }
    // Releases the result set now, so the query holds no read on the database while the file is
    // closed and synced.
    query.finish();
    if (!out.close() || !FileSync::syncFile(file))
        return;
    m_succeeded = true;
    m_anyWritten = true;
}
