/*
 * Runs a delayed second idle step and switches the saver on and off. startJob() stores which step
 * is due and slot_timeout() carries it out, through the owner for the backlight or through
 * switchSaverView() for the saver. The curves' view is created on first use, hidden on waking and
 * kept for the next time until deleteSaverView() drops it.
 */
#include "JobTimer.h"

#include "BacklightAndSaver.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "RuntimeSettings.h"
#include "SaverView.h"
#include "TcpServer.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kSupervisorSaver = -1;

void send(const char *name)
{
    TcpServer::instance()->sendMessage(QLatin1String(name), QByteArray());
}

// The panel's logical size comes first, then the primary screen's geometry, then a fixed 800 by
// 480.
QRect screenRect()
{
    if (const PanelScreen *panel = PanelAutostartMetaDate::panelScreen())
        return QRect(QPoint(0, 0), panel->logicalSize());
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 480);
}

} // namespace

JobTimer::JobTimer(BacklightAndSaver *saver) : m_saver(saver)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &JobTimer::slot_timeout);
}

JobTimer::~JobTimer() = default;

// Starting again replaces both the job and the time still running; 5 minutes at 60000 ms each make
// 300000 ms.
void JobTimer::startJob(int job, int minutes)
{
    m_job = job;
    m_timer->start(minutes * BacklightAndSaver::minuteMs());
}

void JobTimer::stopJob()
{
    m_timer->stop();
}

bool JobTimer::isJobPending() const
{
    return m_timer->isActive();
}

void JobTimer::slot_timeout()
{
    if (m_job == BacklightOff)
        m_saver->setBacklightOn(false);
    else if (m_job == ShowSaver)
        switchSaverView(false);
}

void JobTimer::switchSaverView(bool wake)
{
    m_awake = wake;
    const int onScreen = RuntimeSettings::getValue("ScreenSaver/OnScreenId").toInt();
    if (!wake) {
        if (onScreen == kSupervisorSaver) {
            if (!m_saverView) {
                m_saverView = std::make_unique<Supervisor::SaverView>(screenRect(), [this] { m_saver->wakeUp(); });
                // Above the clients on the supervisor's own screen, where there
                // is one, and only there: taken into the scene before it is ever
                // shown, it never maps a window of its own over that screen.
                if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen())
                    screen->embed(m_saverView.get());
            }
            m_saverView->showFullScreen();
            m_saverView->raise();
        }
        // Set once only, so repeated activations do not pile up override cursors.
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(Qt::BlankCursor);
        send("screenSaverActivated");
        return;
    }
    // The runtime's own saver is always reported as ended; the curves only if they were showing,
    // so a wake without them sends no message.
    bool report = onScreen != kSupervisorSaver;
    if (onScreen == kSupervisorSaver && m_saverView && m_saverView->isVisible()) {
        m_saverView->hide();
        report = true;
    }
    // Override cursors form a stack, and the loop empties it whole.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_saver->setBacklightOn(true);
    if (report)
        send("screenSaverDisabled");
}

void JobTimer::deleteSaverView()
{
    m_saverView.reset();
}
