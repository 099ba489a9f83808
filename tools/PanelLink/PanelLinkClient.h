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
// CLOCK. Every call answers the panel's result code, or -1 when the link
// failed (errorString).
class PanelLinkClient
{
public:
    explicit PanelLinkClient(BaseDriver *link);

    bool hello(QJsonObject *answer = nullptr);
    int logon(int user, const QString &password);
    int download(const QString &file, const QString &kind, const std::function<void(int)> &progress = {});
    int upload(const QString &target);
    // The plain files of the panel's "logs" or "history" folder: names and sizes.
    int fetchList(const QString &what, QList<QPair<QString, qint64>> *files);
    int fetch(const QString &what, const QString &name, const QString &target);
    int setClock(const QDateTime &localTime);
    QString errorString() const { return m_error; }

private:
    bool send(quint8 type, const QByteArray &payload);
    bool receive(PcLinkFrameCodec::Frame *frame, int timeoutMs);
    int result(QJsonObject *answer = nullptr, int timeoutMs = 60000);
    // The DATA frames up to END into `target`, checked against the head's size and CRC.
    int receiveFile(const QJsonObject &head, const QString &target);

    BaseDriver *m_link;
    PcLinkFrameCodec m_codec;
    QJsonObject m_hello;
    QString m_error;
};

#endif
