#ifndef DATAEXPORTTHREAD_H
#define DATAEXPORTTHREAD_H

#include "GroupQueryExport.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// The arguments of a data-log export split by date, filled by the main window.
struct DataExportSplitDateArgs
{
    QString path;
    QString dir;
    QString codec;
    int statusTagId = -1;
    QString fileName;
    QString startTime;
    QString endTime;
    int exportDays = -1;
    int retentionDays = -1;
};

// The one worker thread that exports the logs and records as CSV files. A
// start operation (GUI thread) fills the request and starts the thread; a
// start while an export runs is refused and changes nothing. The thread
// opens its own read-only connections ("LocalLog", "SDLog", "UDiskLog", the
// operation record, the project database) and removes them when it ends,
// writes 4 (done) or 12 (failed) to the status tag 500 ms after the last
// file, and, for the supervisor's alarm export, sends "exportAlarmProcess"
// and "exportAlarmResult" through the supervisor channel in the GUI thread.
class DataExportThread : public QThread
{
    Q_OBJECT

public:
    enum Kind { Idle = 0, DataLogs = 1, AlarmLogs = 2, OperationRecords = 3 };
    static constexpr int kStatusDelayMs = 500;
    static constexpr int kReleaseWaitMs = 10000;

    static DataExportThread *instance();
    // Asks a running export to stop and waits for it (at most kReleaseWaitMs);
    // a thread still running then is kept, never destroyed under its run().
    static void releaseInstance();

    static bool startExport(int kind, const QString &path, const QString &fileName, const QString &codec,
                            int statusTagId, bool isControlExport, const QString &startTime, const QString &endTime);
    static bool startExportForRows(int kind, const QString &path, const QString &codec, int statusTagId,
                                   const QString &startTime, const QString &endTime);
    static bool startExportSplitDate(int kind, const QString &path, const QString &dir, const QString &codec,
                                     int statusTagId);
    // mode 3: one file per day; mode 4: the row-wise layout; else whole records.
    static bool startExportDataLogsSplitDate(int kind, int mode, DataExportSplitDateArgs args);
    // The group-log query export (data logs only): per record the rows a
    // report's query finds; files without a group row are removed.
    static bool startExportByQueryParameter(int kind, const QString &path, const QString &codec, int statusTagId,
                                            int queryTagId, int sampleInterval, const QString &queryValue,
                                            const QString &startTime, const QString &endTime,
                                            const QString &reportSql, const QString &reportHeader);

    // Where the outcome codes go: by default the tag service's write of a
    // status code. Tests put a recorder here; null restores the default.
    using StatusWriter = std::function<void(int tagId, int code)>;
    static void setStatusWriter(StatusWriter writer);

    ~DataExportThread() override;

protected:
    void run() override;

private:
    DataExportThread() = default;
    Q_DISABLE_COPY(DataExportThread)

    bool begin();
    bool exportDataLogKind();
    bool exportAlarmKind();
    bool exportOperationRecordKind();
    void startAlarmProgress();
    void alarmProgressStep();
    static void sendToSupervisor(const QString &name, const QByteArray &payload);
    static void writeStatus(int tagId, int code);

    int kind = 0;
    QString path;
    QString codec;
    int statusTagId = -1;
    QString startTime;
    QString endTime;
    bool splitByDate = false;
    bool forRows = false;
    bool byQuery = false;
    GroupQueryExport::Query query;
    QString dir;
    int exportDays = -1;
    int retentionDays = -1;
    QString fileName;
    bool isControlExport = false;
    QString projectDbFile;

    bool alarmProgressEnabled = false;
    int alarmRowsTotal = 0;
    int alarmRowCounter = 0;
    int alarmProgressValue = 0;

    std::atomic<bool> m_stop { false };
};

#endif
