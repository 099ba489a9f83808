#ifndef LOGRECORDEXPORT_H
#define LOGRECORDEXPORT_H

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>

class CsvOutputFile;
class DiskActionWorker;

// The settings panel's CSV export of the runtime's logs: data logs with their
// group logs, alarm logs and operation records, one file per log record, in
// the ring order of the database, with the page's codec. Runs on the page's
// worker thread, on connections of its own ("LocalLog", "SDLog",
// "UDiskLog", "OperationRecord" and the project's).
//
// Every table name comes from the system's own numbering: a record or group
// id that is no integer is skipped; all other values are bound. A record
// name becomes part of a file name only without folder separators.
// Each file written is synced and stamped with the panel's local time.
class LogRecordExport
{
public:
    enum Kind { AlarmLogs = 0, DataLogs = 1 };
    enum Source { Flash = 0, SdCard = 1, UsbDisk = 2 };

    static constexpr const char *kProjectConnection = "ImportExportProject";
    // Rows of a ring read by one query.
    static constexpr int kWindowRows = 5000000;
    // Rows between two looks at the destination's mount state.
    static constexpr int kMountCheckRows = 10000;

    LogRecordExport(DiskActionWorker &worker, const QString &codec);

    // The project's runtime.db on the worker's own connection (reopened).
    static bool openProjectDatabase();
    void openLogDatabase(const QString &file, const QString &name);
    void openLogDatabases();
    void closeLogDatabases();
    static void closeConnection(const QString &name);
    void openOperationRecordDatabase();
    void countLogRows(int kind);

    void exportDataLogs(const QString &folder);
    void exportAlarmLogs(const QString &folder);
    void exportOperationRecords(const QString &folder);
    void exportLogsFromSource(int source, const QString &folder, int kind);
    void exportLogRecords(const QSqlDatabase &db, int source, const QString &folder, int kind);
    bool writeRingRows(const QSqlDatabase &db, const QString &table, int kind, CsvOutputFile &out, int from, int to);
    void writeGroupLogs(const QSqlDatabase &db, CsvOutputFile &out, int recordId);
    void writeOperationRecords(const QString &folder);

    // Every double quote doubled; a value that is not empty enclosed in
    // double quotes.
    static QString csvQuote(const QString &value);
    // The destination's disk is (still) mounted; true for other folders.
    static bool destinationMounted(const QString &folder);
    // The header lines of a data-log or alarm-log file.
    static QStringList headerLines(int kind, const QString &recordName);

    // Every record, window and file of the export went through.
    bool exportSucceeded() const { return m_succeeded && m_anyWritten; }

private:
    static QString connectionOf(int source);
    QString fileName(const QString &folder, const QString &recordName, int source) const;
    void failed() { m_succeeded = false; }

    DiskActionWorker &m_worker;
    QString m_codec;
    bool m_succeeded = true;
    bool m_anyWritten = false;
};

#endif
