/*
 * Runs the serial printer's jobs away from the GUI thread. The setters store one job's mode, data
 * and status tag while the thread is idle, startPrint() starts it, and run() reads them without a
 * lock, prints through the driver and reports through the tag and jobFailed. While a job runs the
 * setters change nothing, which keeps the job's data steady.
 */
#include "PrintDriverThread.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "PrintDriver.h"
#include "RuntimeIni.h"

namespace {

PrintDriverThread *g_thread = nullptr;
// A thread that did not stop within its bound is left to the process's end
// (deleting a running thread would crash it); kept here, not lost.
PrintDriverThread *g_abandoned = nullptr;
constexpr int kStarted = 2;
constexpr int kDone = 4;
constexpr int kFailed = 12;

} // namespace

PrintDriverThread *PrintDriverThread::instance()
{
    if (!g_thread)
        g_thread = new PrintDriverThread;
    return g_thread;
}

void PrintDriverThread::releaseInstance()
{
    PrintDriverThread *thread = g_thread;
    g_thread = nullptr;
    if (!thread)
        return;
    // The stop must come before the wait: a text job's pause can last 60 s, far beyond the 3 s
    // allowed here.
    if (thread->m_driver)
        thread->m_driver->stopJob();
    if (!thread->wait(kStopWaitMs)) {
        PANEL_WARNING << "the serial printer's job did not stop within" << kStopWaitMs << "ms: left to the end";
        g_abandoned = thread;
        return;
    }
    delete thread;
}

PrintDriverThread::PrintDriverThread()
{
    const auto ini = RuntimeIni::open(HMIMetaInfo::projectPath());
    // Without a driver, because printing is off or the code names no model, the setters for text,
    // bitmap and geometry do nothing and run() ends with NotEnabled.
    if (ini->value(QStringLiteral("PrintSettings/Enable"), false).toBool())
        m_driver = PrintDriver::create(ini->value(QStringLiteral("PrintSettings/Device"), 0).toInt());
}

PrintDriverThread::~PrintDriverThread()
{
    // Stopped by releaseInstance(): every write and read of the port is
    // bounded, and a stopped job neither waits nor sends any more.
    if (m_driver)
        m_driver->stopJob();
    wait();
}

void PrintDriverThread::setMode(int mode)
{
    if (!isRunning())
        m_mode = mode;
}

void PrintDriverThread::setText(const QString &text)
{
    if (m_driver && !isRunning())
        m_driver->setText(text);
}

void PrintDriverThread::setBitmap(const QByteArray &bmp)
{
    if (m_driver && !isRunning())
        m_driver->setBitmap(bmp);
}

void PrintDriverThread::setBitmapGeometry(int width, int height, int x, int y)
{
    if (m_driver && !isRunning())
        m_driver->setBitmapGeometry(width, height, x, y);
}

void PrintDriverThread::setParameterFromTag(int tagId)
{
    if (isRunning())
        return;
    m_waitMs = kLeastWaitMs;
    HMIService *service = HMIService::getHMIService();
    // A tag value of 100 gives 300 and one of 90000 gives 60000.
    if (tagId > 0 && service)
        m_waitMs = qBound(kLeastWaitMs, service->tagValue(tagId).toInt(), kMaxWaitMs);
}

void PrintDriverThread::setStatusTagId(int tagId)
{
    if (!isRunning())
        m_statusTagId = tagId;
}

void PrintDriverThread::startPrint()
{
    if (!isRunning())
        start();
}

void PrintDriverThread::writeStatus(int code) const
{
    HMIService *service = HMIService::getHMIService();
    if (m_statusTagId > 0 && service)
        service->setTagValue(m_statusTagId, QVariant(code), 0, 0, false, true, 0, false);
}

void PrintDriverThread::run()
{
    if (!m_driver) {
        writeStatus(kFailed);
        emit jobFailed(NotEnabled, QString(), QString());
        return;
    }
    writeStatus(kStarted);
    // The settings are taken anew for every job, while the model stays the one chosen at
    // construction.
    m_driver->loadSettings();
    // Clears the last job's failure, which the test after printing would otherwise read.
    m_driver->beginJob();
    bool printed = false;
    if (m_mode == 0)
        printed = m_driver->printBitmap();
    else if (m_mode == 1)
        printed = m_driver->printText(m_waitMs);
    // A stopped job still writes 12 here; only its message is held back.
    writeStatus(printed ? kDone : kFailed);
    // A job stopped at the program's end is no news to anyone.
    if (!printed && m_driver->failure() != PrintDriver::Failure::Stopped)
        emit jobFailed(int(m_driver->failure()), m_driver->portText(), m_driver->failureDetail());
}
