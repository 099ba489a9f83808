/*
 * Splits data logs, alarm logs and operation records into one CSV file per calendar day. Each
 * row's stored date-time gives a day key, and DayRouter turns that key into the open file,
 * changing files and writing the header when the day changes. Rows therefore have to arrive with
 * each day's rows together, because returning to an earlier day in overwrite mode would empty its
 * file. For data logs one router serves both the rows and the group blocks of a record, and the
 * rows must go first: they start a day's file afresh, while the blocks append to it. Old day files
 * are removed after that. A failed write or a noticed stop request makes the export return false.
 */
#include "DayCsvFiles.h"

#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "GroupLogCsvFile.h"
#include "LogCsvRows.h"
#include "OperationRecordCsvFile.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"
#include "ExportFileTime.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace {

// Routes rows to the day file of their day key. Which file is open and for
// which day lives here; a record or group block begins with reset().
class DayRouter
{
public:
    using Header = std::function<void(CsvOutputFile &)>;

    // `stampEachFile` false: the caller stamps unstampedFiles() at its end.
    DayRouter(const ExportJob &job, const QString &namePrefix, bool stampEachFile = true)
        : m_file(job.codec, job.path)
        , m_prefix(namePrefix)
        , m_stamp(stampEachFile)
    {
    }

    // Forgets the day but leaves the file alone; the next fileFor() closes it if it is open. The
    // header is then written again even when the day is the same as before, which is how each
    // group block gets its own head.
    void reset() { m_haveKey = false; }
    // The file for a row of `key`, or null when it cannot be opened. A new
    // day's file is emptied (`append` false) or appended to, and begins with
    // `header`; the same day after a close is appended to without it.
    CsvOutputFile *fileFor(const QString &key, bool append, const Header &header)
    {
        // With append false, coming here twice for one day empties what the first visit wrote, so
        // callers must deliver the rows sorted by day.
        if (!m_haveKey || key != m_key) {
            closeFile();
            if (!m_file.open(fileName(key), append))
                return nullptr;
            // The key is taken over only once the file is open, so a failed open is not remembered
            // as the current day.
            m_key = key;
            m_haveKey = true;
            header(m_file);
        } else if (!m_file.isOpen()) {
            // Reached when a caller closed the file between two ranges and the next range goes on
            // with the same day. If one range ends and the next begins on 2024-05-03, the rows
            // continue in that file under the one header.
            if (!m_file.open(fileName(key), true))
                return nullptr;
        }
        return &m_file;
    }
    bool closeFile()
    {
        // Having nothing open counts as success, so an export that found no rows does not fail
        // here.
        if (!m_file.isOpen())
            return true;
        const QString name = m_file.fileName();
        const bool ok = m_file.close(m_stamp);
        // A day's file can be closed more than once, so its name is listed only the first time. It
        // is listed even when the close failed.
        if (!m_stamp && !m_written.contains(name))
            m_written.append(name);
        return ok;
    }
    const QStringList &unstampedFiles() const { return m_written; }

private:
    QString fileName(const QString &key) const { return m_prefix + key + QStringLiteral(".csv"); }

    CsvOutputFile m_file;
    QString m_prefix;
    QString m_key;
    bool m_stamp = true;
    bool m_haveKey = false;
    QStringList m_written;
};

// A time span as text in the form yyyy-MM-dd hh:mm:ss. Its fixed width makes text comparison in
// the query agree with time order. An empty start means no limit.
struct Window
{
    QString start;
    QString end;
    bool isSet() const { return !start.isEmpty(); }
};

// The span covers whole days and counts today as one of them. For 3 days at 2024-05-10 14:30:00 it
// runs from 2024-05-08 00:00:00 to 2024-05-10 14:30:00; for 1 day it starts at today's midnight.
// Zero or a negative count gives no limit.
Window exportWindow(int exportDays)
{
    if (exportDays <= 0)
        return {};
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    return { now.date().addDays(1 - exportDays).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
             now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) };
}

// Writes the rows numbered above first and up to last. The caller passes the same router for each
// range of a record, so a day that spans two ranges stays in one file.
bool writeDataLogDayFiles(const ExportJob &job, const QSqlDatabase &db, const QString &table, int exportDays,
                          const QString &recordName, int first, int last, DayRouter &router)
{
    const Window window = exportWindow(exportDays);
    const QString columns = LogCsvRows::rowColumns(db, table, false);
    const QString shown = LogCsvRows::shownDateTime(db, table);
    const QString order = LogCsvRows::oldestFirst(db, table, false);
    int rows = 0;
    for (int from = first; from < last; from += ExportJob::kChunkRows) {
        const int to = qMin(last, from + ExportJob::kChunkRows);
        QString statement = QStringLiteral("select %1 from %2 where RowCount>%3 and RowCount<=%4")
                                .arg(columns, table)
                                .arg(from)
                                .arg(to);
        // The limit is applied to the shown date-time expression of the table, not to a fixed
        // column name.
        if (window.isSet())
            statement += QStringLiteral(" and %1 >='%2' and %1 <='%3'").arg(shown, window.start, window.end);
        // This sorts within one chunk only; the order between chunks comes from the rising row
        // numbers, and between ranges from the caller.
        statement += QStringLiteral(" order by ") + order;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(statement)) {
            PANEL_DEBUG << "export day rows" << table << query.lastError().text();
            continue;
        }
        while (query.next()) {
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                return false;
            // The day key is made from the stored text, while the row itself gets the formatted
            // date-time.
            const QString stored = query.value(4).toString();
            CsvOutputFile *file = router.fileFor(CsvFormat::dayKey(stored), false, [&recordName](CsvOutputFile &f) {
                LogCsvRows::writeDataHeader(f, recordName);
            });
            if (!file)
                return false;
            LogCsvRows::appendDataRow(file->line(), query, CsvFormat::dateTimeField(stored));
            file->writeLine();
            if (file->failed()) {
                router.closeFile();
                return false;
            }
        }
    }
    // Closing here writes the range out but keeps the router's day, so the next range can continue
    // the same file.
    return router.closeFile();
}

// Appends each group's rows to the files of their days, with the group's head above the first row
// of each day. It must run after the data rows of the record, which would otherwise empty the
// files. A group without rows leaves no trace, and a failed query ends the export instead of being
// passed over.
bool writeGroupDayBlocks(const ExportJob &job, const QSqlDatabase &db, int recordId, int exportDays,
                         DayRouter &router)
{
    const Window window = exportWindow(exportDays);
    int rows = 0;
    for (const GroupLogCsvFile::Group &group : GroupLogCsvFile::groupsOf(job, recordId)) {
        router.reset();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        const QString table = GroupLogCsvFile::table(group.id);
        const QString statement = window.isSet()
                                      ? QStringLiteral("select * from %1 where DateTime >='%2' and DateTime <='%3' order by DateTime ")
                                            .arg(table, window.start, window.end)
                                      : QStringLiteral("select * from %1 ").arg(table);
        if (!query.exec(statement)) {
            PANEL_DEBUG << "export day group" << group.id << query.lastError().text();
            router.closeFile();
            return false;
        }
        // Group tables are read with all their columns, so the count is taken from the result,
        // once per group, and handed to each row.
        const int columns = query.record().count();
        while (query.next()) {
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                return false;
            const QString stored = query.value(1).toString();
            CsvOutputFile *file = router.fileFor(CsvFormat::dayKey(stored), true, [&group](CsvOutputFile &f) {
                GroupLogCsvFile::writeBlockHead(f, group);
            });
            if (!file)
                return false;
            GroupLogCsvFile::appendGroupRow(file->line(), query, columns, CsvFormat::dateTimeField(stored));
            file->writeLine();
            if (file->failed()) {
                router.closeFile();
                return false;
            }
        }
    }
    return router.closeFile();
}

// Keeps the day files of the last retentionDays days, the reference day included, and removes the
// others with this prefix. For 7 days and a reference on 2024-05-10 the first kept day is
// 2024-05-04, so the file of 2024-05-03 goes. The age comes from the date in the name; the file
// time only sets the order of removal.
bool removeOldDayFiles(const QString &path, const QString &prefix, const QDateTime &reference, int retentionDays)
{
    const QDateTime firstKept(reference.date().addDays(1 - retentionDays), QTime(0, 0));
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    bool ok = true;
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".csv")))
            continue;
        // What lies between the prefix and the 4 characters of the extension must be exactly a
        // date.
        const QDate day = QDate::fromString(name.mid(prefix.size(), name.size() - prefix.size() - 4),
                                            QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            continue; // a whole-record export of the same record, not a day file
        const QDateTime dayStart(day, QTime(0, 0));
        // The upper limit means that files dated after the reference day are removed as well.
        if (dayStart >= firstKept && dayStart <= reference)
            continue;
        // One file that cannot be removed does not keep the others from being tried, but it makes
        // the result false.
        if (!QFile::remove(info.absoluteFilePath())) {
            PANEL_DEBUG << "export retention" << info.absoluteFilePath();
            ok = false;
        }
    }
    return ok;
}

} // namespace

// For each record writes the rows of the last exportDays days, then the group blocks, then applies
// the retention. A failure in any of these ends the export before the next record. No records at
// all also gives false.
bool DayCsvFiles::exportDataLogsByDay(const ExportJob &job, const QSqlDatabase &db, int location, int exportDays,
                                      int retentionDays)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, false);
    if (records.isEmpty())
        return false;
    for (const LogCsvRows::Record &record : records) {
        if (!CsvFormat::isSafeNamePart(record.name))
            return false;
        const QDateTime reference = UtilsHelper::getCurrentDateTime();
        const QString prefix = record.name + CsvFormat::locationMark(location);
        DayRouter router(job, job.path + QLatin1Char('/') + prefix);
        bool rowsOk = true;
        for (const LogCsvRows::Range &range : LogCsvRows::ringRanges(record)) {
            rowsOk = writeDataLogDayFiles(job, db, LogCsvRows::dataTable(record.id), exportDays, record.name,
                                          range.first, range.second, router);
            if (!rowsOk)
                break;
        }
        const bool groupsOk = rowsOk && writeGroupDayBlocks(job, db, record.id, exportDays, router);
        // Runs even when writing failed; zero or less keeps all files. Days exported beyond the
        // retention are removed again at once: with 10 days exported and 7 kept, the three oldest
        // files go.
        const bool cleanOk = retentionDays <= 0 || removeOldDayFiles(job.path, prefix, reference, retentionDays);
        if (!rowsOk || !groupsOk || !cleanOk)
            return false;
    }
    return true;
}

// Works like the data-log export but has no day limit, group blocks or retention. The router lives
// for the whole record, across its ranges.
bool DayCsvFiles::exportAlarmLogsByDay(const ExportJob &job, const QSqlDatabase &db, int location)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, true);
    if (records.isEmpty())
        return false;
    for (const LogCsvRows::Record &record : records) {
        if (!CsvFormat::isSafeNamePart(record.name))
            return false;
        DayRouter router(job, job.path + QLatin1Char('/') + record.name + CsvFormat::locationMark(location));
        const QString table = LogCsvRows::alarmTable(record.id);
        const QString columns = LogCsvRows::rowColumns(db, table, true);
        const QString order = LogCsvRows::oldestFirst(db, table, true);
        int rows = 0;
        for (const LogCsvRows::Range &range : LogCsvRows::ringRanges(record)) {
            for (int from = range.first; from < range.second; from += ExportJob::kChunkRows) {
                const int to = qMin(range.second, from + ExportJob::kChunkRows);
                QSqlQuery query(db);
                query.setForwardOnly(true);
                if (!query.exec(QStringLiteral("select %1 from %2 where RowCount>%3 and RowCount<=%4 order by %5")
                                    .arg(columns, table)
                                    .arg(from)
                                    .arg(to)
                                    .arg(order))) {
                    PANEL_DEBUG << "export day alarms" << table << query.lastError().text();
                    // A chunk that cannot be read is logged and the export goes on with the next
                    // row numbers.
                    continue;
                }
                while (query.next()) {
                    if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                        return false;
                    CsvOutputFile *file = router.fileFor(CsvFormat::dayKey(query.value(4).toString()), false,
                                                         [&record](CsvOutputFile &f) {
                                                             LogCsvRows::writeAlarmHeader(f, record.name);
                                                         });
                    if (!file)
                        return false;
                    LogCsvRows::appendAlarmRow(file->line(), query);
                    file->writeLine();
                    if (file->failed()) {
                        router.closeFile();
                        return false;
                    }
                }
            }
            // The router still knows the day after this, so the next range appends to the same
            // file if it starts on that day.
            if (!router.closeFile())
                return false;
        }
    }
    return true;
}

// All operation records go through a single router, as there is only one table. Errors and stops
// end the loop through ok instead of returning, so that closing and stamping below still take
// place for the files already written.
bool DayCsvFiles::exportOperationRecordsByDay(const ExportJob &job, const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    DayRouter router(job, job.path + QLatin1Char('/') + OperationRecordCsvFile::baseName() + QLatin1Char('_'),
                     false);
    QSqlQuery query(db);
    bool ok = true;
    if (OperationRecordCsvFile::selectRows(db, query)) {
        int rows = 0;
        while (ok && query.next()) {
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested()) {
                ok = false;
                break;
            }
            CsvOutputFile *file = router.fileFor(CsvFormat::dayKey(query.value(2).toString()), false,
                                                 &OperationRecordCsvFile::writeHeader);
            if (!file) {
                ok = false;
                break;
            }
            OperationRecordCsvFile::appendRow(file->line(), query);
            file->writeLine();
            ok = !file->failed();
        }
    }
    // The close stands first so that it runs even when ok is already false. It also puts the last
    // file on the list that the stamping loop reads.
    ok = router.closeFile() && ok;
    // the files are stamped once all are written, in the order begun
    for (const QString &name : router.unstampedFiles())
        fixExportFileTime(name, true, job.path);
    return ok;
}
