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
// Peers that are neither this user nor root are refused; a frame that is too
// large or undecodable closes that peer's link.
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

    // To the connected runtime; false (and a diagnostic) when there is none.
    bool sendMessage(const QString &name, const QByteArray &payload);

signals:
    void received(const QString &name, const QByteArray &payload);
    void clientConnected();
    void clientDisconnected();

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
};

#endif
