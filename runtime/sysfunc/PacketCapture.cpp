/*
 * Runs one capture at a time as a child process and reports its course in a status tag. start()
 * checks the request, wires the child's signals and arms the time limit; the time limit and
 * outside callers both end it through stop(), which only asks. The child's own end or failed start
 * then leads to captureEnded(), which clears m_process and so allows the next capture.
 */
#include "PacketCapture.h"

#include "BoundChildProcess.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QFileInfo>

#include <csignal>

PacketCapture::PacketCapture(QObject *parent)
    : QObject(parent)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &PacketCapture::stop);
}

PacketCapture::~PacketCapture()
{
    if (!m_process)
        return;
    // Cut first, so that a signal sent while the child is being deleted cannot reach
    // captureEnded() on a half-destroyed object.
    m_process->disconnect(this);
    delete m_process;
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
    // Packets go to the file as they come (-U): the capture is ended by a
    // signal, and a buffered tail would be lost.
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
    const QString tool = toolPath();
    const char *refused = nullptr;
    if (m_process)
        refused = "another capture runs";
    else if (port < 1 || port > 65535)
        refused = "the port is not 1-65535";
    else if (minutes < 1 || minutes > kMaxMinutes)
        refused = "the time is not 1-1440 minutes";
    else if (!QFileInfo(tool).isExecutable())
        refused = "the capture tool is missing";
    if (refused) {
        PANEL_DEBUG << "packet capture not started:" << refused;
        // Goes to the tag of this request; m_statusTagId is left alone because it belongs to the
        // capture that may be running.
        writeStatus(statusTagId, kFailed);
        return false;
    }
    m_statusTagId = statusTagId;
    m_process = new BoundChildProcess(QStringLiteral("packet-capture"), this);
    m_process->setMaxFileBytes(kMaxFileBytes);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // QProcess sends no finished() after FailedToStart, so this is the one error that must end the
    // capture here; after other errors finished() does it.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            captureEnded(false);
    });
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                // After a crash exit the code is the signal number. Reaching the size bound still
                // counts as a capture that ran, so the status becomes 4.
                if (status == QProcess::CrashExit && code == SIGXFSZ)
                    PANEL_DEBUG << "packet capture ended at its size bound of" << kMaxFileBytes << "bytes";
                captureEnded(true);
            });
    // Written before the start: a failure may be reported from within startBound(), and its 12
    // must not be overwritten by this 2.
    writeStatus(statusTagId, kRunning);
    // The longest time, 1440 minutes, is 86400000 ms and fits an int.
    m_timeLimit.start(minutes * 60000);
    m_process->startBound(tool, arguments(port, captureFile()));
    return true;
}

void PacketCapture::stop()
{
    // The tool writes what it holds and ends; the GUI thread does not wait for it.
    if (m_process)
        m_process->requestStop();
}

void PacketCapture::captureEnded(bool ran)
{
    m_timeLimit.stop();
    // Deleted later: this runs inside one of its signals.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    writeStatus(m_statusTagId, ran ? kDone : kFailed);
    emit finished();
}
