#ifndef PROGRAMSENDER_H
#define PROGRAMSENDER_H

#include "Bx300FileFrame.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class NetClientDriver;

namespace gcode {

// The frames of one program download, sent on a worker thread: start (size
// and name), the file in blocks of 512, the end with the file's CRC-32 and
// the finish. Every answer must be a 16-byte reply with status 0; the first
// failure ends the transfer. A stop request ends it between frames and in
// the pauses.
class ProgramSender : public QObject
{
    Q_OBJECT

public:
    enum Result { Sent, ConnectFailed, WriteFailed, BadReply, Stopped };
    static constexpr int kBlockSize = 512;
    static constexpr int kReplyTimeoutMs = 5000;

    // The driver is configured and stays the caller's.
    explicit ProgramSender(NetClientDriver *driver, int pauseMs = 500);

    // Safe from any thread; wakes a pause at once.
    void requestStop();

public slots:
    void send(const QByteArray &file, const QByteArray &name);

signals:
    void progress(int value);
    void finished(int result);

private:
    Result run(const QByteArray &file, const QByteArray &name);
    Result exchange(int frameLength);
    Result readReply();
    bool pause();
    // The bar moves in whole percent: a value is sent on only when it changes.
    void report(int value);

    NetClientDriver *m_driver;
    const int m_pauseMs;
    std::atomic<bool> m_stop{ false };
    QMutex m_pauseLock;
    QWaitCondition m_pauseEnd;
    int m_progress = -1;
    uchar m_tx[Bx300FileFrame::kOverhead + 2 + kBlockSize];
    uchar m_rx[64];
};

} // namespace gcode

#endif
