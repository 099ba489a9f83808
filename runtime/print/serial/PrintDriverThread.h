#ifndef PRINTDRIVERTHREAD_H
#define PRINTDRIVERTHREAD_H

#include <QByteArray>
#include <QString>
#include <QThread>

#include <memory>

class PrintDriver;

// The serial printer's worker: one job at a time (a bitmap, mode 0, or a
// text, mode 1) on the model "PrintSettings/Device" names, when
// "PrintSettings/Enable" is on (both read once, at construction). The job's
// status tag gets 2 when it starts, then 4 or 12; an id of 0 or less is none.
// A failed job also says why (jobFailed). The setters and startPrint() run
// in the GUI thread while the thread is idle (callers test isRunning() and
// write 12 instead); run() drives the port in the worker thread.
//
// Bounds: a text job's wait is at most kMaxWaitMs; releaseInstance() stops
// a job under way and returns within kStopWaitMs, so that quitting,
// Reboot and Shutdown never wait for a printer.
class PrintDriverThread : public QThread
{
    Q_OBJECT

public:
    // Why a job failed: the driver's failures, and those of the thread.
    enum Failure {
        NotEnabled = 100,   // "PrintSettings/Enable" is off
        Busy,               // a job runs (the callers' refusal)
        OffScreen,          // a region that is not on the screen (PrintBitMap's refusal)
    };
    static constexpr int kLeastWaitMs = 300;
    static constexpr int kMaxWaitMs = 60000;
    static constexpr int kStopWaitMs = 3000;

    static PrintDriverThread *instance();
    // Stops a job under way (within kStopWaitMs) and deletes the instance.
    static void releaseInstance();

    void setMode(int mode);
    void setText(const QString &text);
    void setBitmap(const QByteArray &bmp);
    void setBitmapGeometry(int width, int height, int x, int y);
    // The text job's wait before its last status check: the tag's value,
    // at least 300 ms (300 without a tag) and at most kMaxWaitMs.
    void setParameterFromTag(int tagId);
    void setStatusTagId(int tagId);
    int statusTagId() const { return m_statusTagId; }
    int waitMs() const { return m_waitMs; }
    bool hasDriver() const { return m_driver != nullptr; }
    void startPrint();

signals:
    // A job failed (from the worker thread): `failure` is a
    // PrintDriver::Failure or one of this class's; `port` the settings' port
    // ("COM2"), `detail` the system's reason where there is one.
    void jobFailed(int failure, const QString &port, const QString &detail);

protected:
    void run() override;

private:
    PrintDriverThread();
    ~PrintDriverThread() override;

    void writeStatus(int code) const;

    int m_statusTagId = -1;
    int m_waitMs = 300;
    int m_mode = 0;
    std::unique_ptr<PrintDriver> m_driver;
};

#endif
