#ifndef PRINTERSERVER_H
#define PRINTERSERVER_H

#include "DataLogPrintRequest.h"
#include "PrinterStatus.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

// Stand-in for the printer server until printing is built: one thread that
// takes one job at a time. Callers test isRunning() and drop their request
// while a job runs; otherwise they hand over the source (setPrintSource) and
// start the thread. A table source is copied at hand-over: the view that owned
// it may go away while the job runs. No line printer is driven yet: a job
// reports PRINTER_OFFLINE and prints nothing, never a success. Recording (for
// tests) writes a job as text lines to "/home/temp/printout.txt" (board path)
// and reports it printed.
class PrinterServer : public QThread
{
    Q_OBJECT

public:
    enum SourceKind { DataLog = 0, AlarmLog = 1, CurrentAlarms = 2, Recipe = 3 };

    static PrinterServer *instance();
    static void releaseInstance();
    static QString outputPath();

    // Kind 0: `source` is a DataLogPrintRequest, copied; kinds 1 and 2: an
    // AlarmPrintSource, its rows copied; kind 3: a RecipePrintSource, its
    // names and its entries' names and values copied. The last source is kept.
    void setPrintSource(void *source, int kind);
    int printKind() const;
    QStringList printLines() const;
    int printResolution() const;
    DataLogPrintRequest dataLogRequest() const;
    // Holds a started job before it writes (tests of the busy printer).
    void setHeld(bool held);
    void setRecording(bool recording);

signals:
    void printerStatusChanged(PRINTER_STATUS status);

protected:
    void run() override;

private:
    PrinterServer() = default;
    ~PrinterServer() override;

    mutable QMutex m_lock;
    QWaitCondition m_release;
    bool m_held = false;
    bool m_recording = false;
    int m_kind = -1;
    int m_resolution = 0;
    QStringList m_lines;
    DataLogPrintRequest m_dataLogRequest;
};

#endif
