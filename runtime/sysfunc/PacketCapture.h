#ifndef PACKETCAPTURE_H
#define PACKETCAPTURE_H

#include <QObject>
#include <QString>
#include <QTimer>

class BoundChildProcess;

// The capture of one TCP port's traffic into "<project>/tcpData.cap" by the
// board's capture tool ("/home/velantra/tcpdump"), run by argument vector as
// a bound child of the runtime (BoundChildProcess): it ends when its time is
// up, when the capture is stopped (the window's teardown: quit, restart,
// reboot, shutdown) and, by its watcher, when the runtime dies, also when the
// tool has switched to a user of its own; its file is held to kMaxFileBytes
// by the kernel (the tool ends there). One capture at a time.
//
// Status tag: 2 while it runs, 4 once it ran, 12 when it could not start
// (another one runs, port not 1-65535, minutes not 1-1440, no tool).
class PacketCapture : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRunning = 2;
    static constexpr int kDone = 4;
    static constexpr int kFailed = 12;
    static constexpr int kMaxMinutes = 24 * 60;
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    explicit PacketCapture(QObject *parent = nullptr);
    // Ends a running capture (no status written, nothing said).
    ~PacketCapture() override;

    // Starts a capture (status written from here); false, with 12 written,
    // when it cannot start. `statusTagId` -1: none.
    bool start(int port, int minutes, int statusTagId);
    bool isAllowed() const { return m_process == nullptr; }
    bool isRunning() const { return m_process != nullptr; }
    // The running capture's time limit (0 when none runs).
    int timeLimitMs() const { return m_timeLimit.isActive() ? m_timeLimit.interval() : 0; }
    // Ends the running capture now, without waiting for the tool; its
    // status becomes 4 once the tool has ended.
    void stop();

    static QString toolPath();
    static QString captureFile();
    // The tool's arguments for a capture of `port` into `file`.
    static QStringList arguments(int port, const QString &file);

signals:
    // The capture has ended (its status is written).
    void finished();

private:
    void captureEnded(bool ran);
    static void writeStatus(int tagId, int status);

    BoundChildProcess *m_process = nullptr;
    QTimer m_timeLimit;
    int m_statusTagId = -1;
};

#endif
