#ifndef TCPCLIENT_H
#define TCPCLIENT_H

#include "MessageFrameCodec.h"
#include "PanelTransferGlobal.h"

#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalSocket>

// The runtime program's end of the local channel to the supervisor: a
// Unix-domain socket (PanelChannel::socketPath()). It connects itself and
// tries again every second while the supervisor is not there; connected() is
// emitted on every (re)connection. Messages sent while the link is down wait
// in order (at most kMaxPending; beyond that the oldest is dropped with a
// diagnostic) and go out as soon as it is up. A peer that is neither this
// user nor root, or a frame that is too large or undecodable, closes the link.
//
// Lives in the thread that created it (the GUI thread); sendMessage may be
// called from any.
class PANELTRANSFER_EXPORT TcpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPending = 256;
    static constexpr int kRetryMs = 1000;

    // The process-wide client, created (and connecting) on first use.
    static TcpClient *instance();
    // Deletes it; the next instance() makes a new one.
    static void setClean();

    // A client of its own on `path` (tests).
    explicit TcpClient(const QString &path, QObject *parent = nullptr);
    ~TcpClient() override;

    // From any thread: another thread's messages are handed to this one's
    // and go out in the order that thread sent them.
    void sendMessage(const QString &name, const QByteArray &payload);
    bool isConnected() const;
    int pendingCount() const { return m_pending.size(); }
    QString socketPath() const { return m_path; }

signals:
    void received(const QString &name, const QByteArray &payload);
    void connected();

private slots:
    void tryConnect();
    void onConnected();
    void onDisconnected();
    void onReadyRead();

private:
    void dropLink(const QString &reason);
    void deliver(const QByteArray &frame);
    void queue(const QByteArray &frame);

    QString m_path;
    QLocalSocket m_socket;
    QTimer m_retry;
    MessageFrameCodec m_decoder;
    QQueue<QByteArray> m_pending;
    bool m_trusted = false;
};

#endif
