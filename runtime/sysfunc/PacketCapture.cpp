#include "PacketCapture.h"

#include "CommandRunner.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QFileInfo>
#include <QThread>

#include <memory>

PacketCapture::PacketCapture(QObject *parent)
    : QObject(parent)
{
}

QString PacketCapture::toolPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/velantra/tcpdump"));
}

QString PacketCapture::captureFile()
{
    return HMIMetaInfo::projectPath() + QStringLiteral("/tcpData.cap");
}

QStringList PacketCapture::arguments(int port, const QString &file)
{
    // Packets go to the file as they come (-U): the capture is killed at its
    // end, and a buffered tail would be lost.
    return { QStringLiteral("-U"), QStringLiteral("port"), QString::number(port), QStringLiteral("-w"), file };
}

void PacketCapture::writeStatus(int tagId, int status)
{
    HMIService *service = HMIService::getHMIService();
    if (tagId != -1 && service)
        service->setTagValue(tagId, status, 0, 0, false, true, 0, false);
}

bool PacketCapture::start(int port, int minutes, int statusTagId)
{
    bool expected = true;
    if (!m_allowed.compare_exchange_strong(expected, false)) {
        writeStatus(statusTagId, kFailed);
        return false;
    }
    const QString tool = toolPath();
    const char *refused = nullptr;
    if (port < 1 || port > 65535)
        refused = "the port is not 1-65535";
    else if (minutes < 1 || minutes > kMaxMinutes)
        refused = "the time is not 1-1440 minutes";
    else if (!QFileInfo(tool).isExecutable())
        refused = "the capture tool is missing";
    if (refused) {
        PANEL_DEBUG << "packet capture not started:" << refused;
        m_allowed = true;
        writeStatus(statusTagId, kFailed);
        return false;
    }
    m_running = true;
    writeStatus(statusTagId, kRunning);
    const QStringList args = arguments(port, captureFile());
    const int durationMs = minutes * 60000;
    auto started = std::make_shared<std::atomic_bool>(false);
    QThread *worker = QThread::create([tool, args, durationMs, started] {
        *started = CommandRunner::instance()->run(tool, args, durationMs).started;
    });
    // The worker outlives a window torn down before the capture ends; it
    // then reports to no one.
    worker->moveToThread(thread());
    connect(worker, &QThread::finished, this, [this, statusTagId, started] { captureEnded(statusTagId, *started); });
    // Freed only once joined: finished() is said while its thread still runs
    // Qt's last steps on it (a join at that point is a short one).
    connect(worker, &QThread::finished, worker, [worker] {
        worker->wait();
        worker->deleteLater();
    });
    worker->start(QThread::LowPriority);
    return true;
}

void PacketCapture::captureEnded(int statusTagId, bool ran)
{
    m_running = false;
    writeStatus(statusTagId, ran ? kDone : kFailed);
    emit finished();
}

void PacketCapture::allow()
{
    if (!m_running)
        m_allowed = true;
}
