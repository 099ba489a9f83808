/*
 * Receives the events posted from other threads and carries them out in the GUI thread. event()
 * sorts them: transfers go to handleTransfer(), a crash becomes a message, and a restart either
 * runs in handleRestart() or has its type kept in m_deferred. releaseDeferred() posts the kept
 * types again, called when a restart ends or when the loader signals idle. The constructor starts
 * the pull thread last, and the destructor ends the threads before deleting what they use.
 */
#include "PRO_HMIServer.h"

#include "DlgLoader.h"
#include "HMILoader.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "MainWidget.h"
#include "MessageDlg.h"
#include "PullRuntimeThread.h"
#include "NetServerDriver.h"
#include "ServerAutoRun.h"
#include "TransferEvent.h"
#include "UartDriver.h"
#include "SupervisorEvents.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QWidget>

PRO_HMIServer::PRO_HMIServer(QWidget *mainWidget)
    : QObject(mainWidget), m_loader(new DlgLoader(mainWidget))
{
    SupervisorEvents::registerAll();
    // Centred on the panel's screen, above the main widget: it shows while
    // the runtime is stopped for a transfer.
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        // One layer below the boxes that placeOnPanel() embeds, so a question covers the loader.
        if (QGraphicsProxyWidget *proxy = screen->embed(m_loader))
            proxy->setZValue(PanelScreen::kSupervisorLayer + 1);
        const QSize room = screen->logicalSize();
        m_loader->move((room.width() - m_loader->width()) / 2, (room.height() - m_loader->height()) / 2);
    }
    if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
        connect(loader, &HMILoader::idle, this, &PRO_HMIServer::releaseDeferred);
    // Last, because events may arrive from here on: the event types, m_loader and the idle
    // connection must already be in place.
    PullRuntimeThread::instance()->startPulling();
}

PRO_HMIServer::~PRO_HMIServer()
{
    // The pull thread posts here and reads the loader: it ends first.
    PullRuntimeThread::setClean();
    // The links' threads use the drivers: they end before the drivers go.
    stopLinkServers();
    ServerAutoRun::setFuncAccessRefused({});
    // Deleted here because the drivers are members, destroyed only after this body, and the
    // servers hold plain pointers to them. Entries stay null if start() never ran.
    for (ServerAutoRun *&server : m_servers) {
        delete server;
        server = nullptr;
    }
    delete m_accessQuestion;
    delete m_loader;
}

void PRO_HMIServer::setGzmod(int value)
{
    UpdateServerState::setGzmod(value);
}

// With the runtime stopped the dialog stays up; transferEnded() hides it then.
void PRO_HMIServer::hideLoader()
{
    const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    if (!loader || !loader->isRunning())
        return;
    PanelAutostartMetaDate::log(1, "get autorun message ,hide dlgLoader");
    m_loader->hide();
}

bool PRO_HMIServer::isRestartEvent(int type) const
{
    return type == SupervisorEvents::plainRestart() || type == SupervisorEvents::cleaningRestart()
        || type == SupervisorEvents::heartbeatTimeout();
}

bool PRO_HMIServer::event(QEvent *event)
{
    const int type = event->type();
    if (type == TransferEvent::transferEvent) {
        handleTransfer(static_cast<TransferEvent *>(event));
        return QObject::event(event);
    }
    if (isRestartEvent(type)) {
        const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
        // m_handling covers a restart begun here, isBusy() a stop or start begun elsewhere, such
        // as by a transfer. The type alone is kept, since Qt deletes the event after delivery.
        if (m_handling || (loader && loader->isBusy()))
            m_deferred.append(type);
        else
            handleRestart(type);
        return true;
    }
    if (type == SupervisorEvents::runtimeCrashed()) {
        PanelAutostartMetaDate::log(0, "PanelRuntime trouble! Please retry download project");
        // Queued, so the message is shown after this handler has returned.
        if (MainWidget *widget = PanelAutostartMetaDate::mainWidget())
            QMetaObject::invokeMethod(widget, "slot_showMessage", Qt::QueuedConnection,
                                      Q_ARG(QString, MainWidget::runtimeTroubleText()));
        return true;
    }
    return QObject::event(event);
}

void PRO_HMIServer::handleRestart(int type)
{
    HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    if (!loader)
        return;
    m_handling = true;
    if (type == SupervisorEvents::heartbeatTimeout())
        PanelAutostartMetaDate::log(0, "heartbeat timeout, restart PanelRuntime![cpu:%d,mem:%d]",
                                    UtilsHelper::cpuUsage(), UtilsHelper::memoryUsage(false));
    loader->stop();
    // Only this type uses up the clear flags: with logs true and retain data false it calls
    // start(true, false), then resets both so the next restart clears nothing. The other types
    // leave the flags as they are.
    if (type == SupervisorEvents::cleaningRestart()) {
        loader->start(UpdateServerState::clearLogs(), UpdateServerState::clearRetainData());
        UpdateServerState::setUpdateClearFlags(false, false);
    } else {
        loader->start(false, false);
    }
    // Lowered first, or releaseDeferred() would return at once.
    m_handling = false;
    releaseDeferred();
}

void PRO_HMIServer::releaseDeferred()
{
    if (m_handling || m_deferred.isEmpty())
        return;
    const HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    if (loader && loader->isBusy())
        return;
    // Posted again: each is handled after what kept it waiting.
    const QList<int> deferred = m_deferred;
    // With two types waiting, both are posted; if the second is delivered while the first restart
    // waits, event() puts it into the emptied list and the end of the first releases it again.
    m_deferred.clear();
    for (int type : deferred)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(type)));
}
