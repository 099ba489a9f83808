#ifndef PANELLINKCLIENT_H
#define PANELLINKCLIENT_H

#include "PcLinkFrameCodec.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <functional>

class BaseDriver;

// The PC tool's end of the panel link: HELLO, AUTH with a proof of the
// password (never the password), PUT of an archive, GET of the project,
// CLOCK, FACTORY. Every call answers the panel's result code, or -1 when the link
// failed (errorString).
class PanelLinkClient
{
public:
    explicit PanelLinkClient(BaseDriver *link);

    bool hello(QJsonObject *answer = nullptr);
    int logon(int user, const QString &password);
    // END: the panel takes back the right given at the log-on (on a serial
    // line it would stay with the line for the next tool until it idles).
    int logOff();
    int download(const QString &file, const QString &kind, const std::function<void(int)> &progress = {});
    // Paces the DATA frames of a download to `bytesPerSecond` (0: as fast
    // as the link takes them), as over a slow line.
    void setRateLimit(qint64 bytesPerSecond) { m_rate = qMax<qint64>(0, bytesPerSecond); }
    int upload(const QString &target);
    // The plain files of the panel's "logs" or "history" folder: names and sizes.
    int fetchList(const QString &what, QList<QPair<QString, qint64>> *files);
    int fetch(const QString &what, const QString &name, const QString &target);
    int setClock(const QDateTime &localTime);
    // FACTORY: the panel's factory test.
    int factoryTest();
    // TUNNEL: the panel lends its serial port `port` (1..3) at `baud`, relayed
    // to a TCP port on 127.0.0.1 (`listenPort`, 0 any free one, told through
    // `listening` once it listens): the bytes of the one connection taken go
    // to the panel's port and the port's bytes come back. The connection's
    // end closes the tunnel (END) and gives the tunnel's result; the panel
    // may close it first (12 idle, 13 its port failed).
    int tunnel(int port, int baud, quint16 listenPort, const std::function<void(quint16)> &listening);
    QString errorString() const { return m_error; }

private:
    bool send(quint8 type, const QByteArray &payload);
    bool receive(PcLinkFrameCodec::Frame *frame, int timeoutMs);
    int result(QJsonObject *answer = nullptr, int timeoutMs = 60000);
    // The DATA frames up to END into `target`, checked against the head's size and CRC.
    int receiveFile(const QJsonObject &head, const QString &target);
    // After END: DATA still on its way is dropped up to the RESULT.
    int tunnelResult();

    BaseDriver *m_link;
    PcLinkFrameCodec m_codec;
    QJsonObject m_hello;
    QString m_error;
    qint64 m_rate = 0;
};

#endif
