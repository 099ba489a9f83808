// Remote-link system functions: each decodes its argument and hands one
// request to its link's thread, which does the work. MQTT here; the remote
// database, mail and the traffic capture take their place beside them.
#include "MainWindow.h"

#include "ArgumentText.h"
#include "MQTTThread.h"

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
