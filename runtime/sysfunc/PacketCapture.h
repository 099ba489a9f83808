#ifndef PACKETCAPTURE_H
#define PACKETCAPTURE_H

#include <QObject>
#include <QString>

#include <atomic>

// The capture of one TCP port's traffic into "<project>/tcpData.cap" by the
// board's capture tool ("/home/velantra/tcpdump"), run by argument vector
// through the command runner on a worker of its own and ended there when
// its time is up. One capture at a time: a flag taken atomically when one
// starts and given back when it has ended.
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

    explicit PacketCapture(QObject *parent = nullptr);

    // Starts a capture (status written from here); false, with 12 written,
    // when it cannot start. `statusTagId` -1: none.
    bool start(int port, int minutes, int statusTagId);
    bool isAllowed() const { return m_allowed; }
    // Gives the flag back, unless a capture still runs.
    void allow();

    static QString toolPath();
    static QString captureFile();
    // The tool's arguments for a capture of `port` into `file`.
    static QStringList arguments(int port, const QString &file);

signals:
    // The capture has ended (its status is written).
    void finished();

private:
    void captureEnded(int statusTagId, bool ran);
    static void writeStatus(int tagId, int status);

    std::atomic_bool m_allowed{ true };
    std::atomic_bool m_running{ false };
};

#endif
