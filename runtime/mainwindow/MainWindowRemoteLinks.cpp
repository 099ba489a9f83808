// Remote-link system functions: each decodes its argument and hands one
// request to its link's thread, which does the work: MQTT, the remote
// database, mail and the traffic capture.
#include "MainWindow.h"

#include "ArgumentText.h"
#include "MQTTThread.h"
#include "PacketCapture.h"
#include "RemoteDBThread.h"
#include "SendEmailThread.h"

namespace {

// The numbers of the first `count` fields of a remote-link argument; only
// the last field read decides whether the whole converts.
bool leadingNumbers(const QString &text, int count, int *numbers, const int *fallbacks)
{
    const ArgumentText args(text);
    bool ok = false;
    for (int i = 0; i < count; ++i) {
        if (i < args.count())
            numbers[i] = args.field(i).toInt(&ok);
        else
            numbers[i] = fallbacks[i];
    }
    return ok;
}

} // namespace

void MainWindow::PublishTag(const QString &arguments)
{
    // Group id, then an optional all-tags flag (0: only the marked entries).
    int numbers[2] = { 0, 1 };
    const int fallbacks[2] = { -1, 1 };
    if (!leadingNumbers(arguments, 2, numbers, fallbacks) || !m_mqttThread)
        return;
    m_mqttThread->publish(numbers[0], numbers[1] != 0);
}

void MainWindow::AddPublishTag(const QString &arguments)
{
    int numbers[2] = { -1, -1 };
    const int fallbacks[2] = { -1, -1 };
    if (!leadingNumbers(arguments, 2, numbers, fallbacks) || !m_mqttThread)
        return;
    m_mqttThread->addPublisherTag(numbers[0], numbers[1]);
}

void MainWindow::JS_PublishTag(int publisherId, bool isPublisherAlltags)
{
    if (publisherId < 0)
        return;
    const QString text = QStringLiteral("%1,%2").arg(publisherId).arg(isPublisherAlltags ? 1 : 0);
    QMetaObject::invokeMethod(this, "PublishTag", Qt::QueuedConnection, Q_ARG(QString, text));
}

void MainWindow::JS_AddPublishTag(int publisherId, int publishTagId)
{
    if (publisherId < 0)
        return;
    AddPublishTag(QStringLiteral("%1,%2").arg(publisherId).arg(publishTagId));
}

void MainWindow::WriteTagValuetoRemoteDB(const QString &arguments)
{
    bool ok = false;
    const int id = arguments.toInt(&ok);
    if (ok && m_remoteDBThread)
        m_remoteDBThread->writeTask(id);
}

void MainWindow::ReadTagValuefromRemoteDB(const QString &arguments)
{
    bool ok = false;
    const int id = arguments.toInt(&ok);
    if (ok && m_remoteDBThread)
        m_remoteDBThread->readTask(id);
}

void MainWindow::SendMail(const QString &arguments)
{
    if (runOnGuiThread([this, arguments] { SendMail(arguments); }))
        return;
    if (!m_mailThread) {
        m_mailThread = new SendEmailThread(this);
        m_mailThread->start(QThread::LowPriority);
    }
    bool ok = false;
    const int id = arguments.toInt(&ok);
    if (ok)
        m_mailThread->addMail(id);
}

void MainWindow::JS_GetTCPData(int port, int timeout, int tagId)
{
    if (runOnGuiThread([=] { JS_GetTCPData(port, timeout, tagId); }))
        return;
    if (!m_packetCapture) {
        m_packetCapture = new PacketCapture(this);
        connect(m_packetCapture, &PacketCapture::finished, this, &MainWindow::slot_setGetTcpDataFlag);
    }
    m_packetCapture->start(port, timeout, tagId);
}

void MainWindow::slot_setGetTcpDataFlag()
{
    // The next capture is allowed once the running one has ended, which the
    // capture itself tells: nothing to give back here.
}
