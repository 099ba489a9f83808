#ifndef TCPSERVER_H
#define TCPSERVER_H

#include "MessageFrameCodec.h"
#include "PanelTransferGlobal.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QLocalServer;
class QLocalSocket;

// The supervisor's end of the local channel: listens on the Unix-domain
// socket (owner-only, QLocalServer::UserAccessOption) and talks to one
// runtime program at a time; a newer connection replaces the older one.
// Peers that are neither this user nor root are refused; once the owner names
// the runtime's process (setRuntimePid), any other process is refused too, so
// a local program cannot take the runtime's place. A frame that is too large
// or undecodable closes that peer's link.
class PANELTRANSFER_EXPORT TcpServer : public QObject
{
    Q_OBJECT

public:
    static TcpServer *instance();
    static void setClean();

    explicit TcpServer(QObject *parent = nullptr);
    ~TcpServer() override;

    // Default path: PanelChannel::socketPath(). A stale socket file is removed first.
    bool listen(const QString &path = QString());
    QString errorString() const { return m_error; }
    QString socketPath() const { return m_path; }
    bool hasClient() const;
    // Only the process `pid` is taken as the runtime from now on (the one the
    // loader started); -1 lifts the restriction.
    void setRuntimePid(qint64 pid) { m_runtimePid = pid; }
    qint64 runtimePid() const { return m_runtimePid; }

    // To the connected runtime; false (and a diagnostic) when there is none.
    // From another thread the message is queued to this object's thread (the
    // result then only says it was queued).
    bool sendMessage(const QString &name, const QByteArray &payload);

signals:
    void received(const QString &name, const QByteArray &payload);
    void clientConnected();
    void clientDisconnected();
    // A peer was refused; `reason` names it (for the owner's log).
    void peerRefused(const QString &reason);

private slots:
    void onNewConnection();
    void onReadyRead();
    void onClientGone();

private:
    void closeClient(const QString &reason);

    QLocalServer *m_server;
    QPointer<QLocalSocket> m_client;
    MessageFrameCodec m_decoder;
    QString m_path;
    QString m_error;
    qint64 m_runtimePid = -1;
};

#endif
