#include "PRO_HMIServer.h"
#include "InstalledProjectSteps.h"

#include "DlgLoader.h"
#include "FirmwareUpdate.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "MainWidget.h"
#include "MessageDlg.h"
#include "NetServerDriver.h"
#include "PanelDebug.h"
#include "PanelAutostartMetaDate.h"
#include "PanelTimeZone.h"
#include "PanelScreen.h"
#include "PendingProjects.h"
#include "PowerDownCheck.h"
#include "ProjectUpdate.h"
#include "RuntimeRestart.h"
#include "RuntimeSettings.h"
#include "SecurityPage.h"
#include "ServerAutoRun.h"
#include "TransferEvent.h"
#include "TransferPasswords.h"
#include "UartDriver.h"
#include "UploadArchive.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kLinkFrameBytes = 61440;

// A port from the environment (tests, a second panel on one machine); 0
// takes any free port.
quint16 portFrom(const char *variable, quint16 fallback)
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(variable, &ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : fallback;
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('/');
}

QString versionText(const LongVersionInfo &v)
{
    return UtilsHelper::newVersionToString(v, true);
}

// A box of the update server on the panel's screen, above everything there
// (the runtime's picture and the loader included). It is a window of its
// own, centred: as a child of the main widget it would be shown in the main
// widget's place, which is hidden while the runtime shows.
//
// Sized here, not by adjustSize(): that takes the height the wrapped text
// needs at the box's natural width, then narrows the box to two thirds of
// the platform's screen (not the panel's), and the text's last lines fall
// out of the box. Here the width is chosen first, within the panel's
// screen, and the height is the one the text needs at that width.
QSize sizeOnPanel(QDialog *box, const QSize &room)
{
    box->ensurePolished();
    const QLayout *layout = box->layout();
    const auto heightAt = [box, layout](int width) {
        return layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : box->sizeHint().height();
    };
    const int least = qMin(box->minimumSizeHint().width(), room.width());
    int width = qBound(least, box->sizeHint().width(), qMax(least, room.width() * 2 / 3));
    int height = heightAt(width);
    // Too tall for the screen: as wide as the screen, so it needs fewer lines.
    if (height > room.height()) {
        width = room.width();
        height = heightAt(width);
    }
    return QSize(width, qMin(height, room.height()));
}

void placeOnPanel(QDialog *box)
{
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        if (QGraphicsProxyWidget *proxy = screen->embed(box))
            proxy->setZValue(PanelScreen::kSupervisorLayer + 2);
        const QSize room = screen->logicalSize();
        box->resize(sizeOnPanel(box, room));
        box->move((room.width() - box->width()) / 2, (room.height() - box->height()) / 2);
    }
    box->raise();
}

} // namespace

std::function<void(int)> PRO_HMIServer::s_exit = [](int code) { std::exit(code); };

void PRO_HMIServer::setExitFunction(std::function<void(int)> exitFunction)
{
    s_exit = exitFunction ? std::move(exitFunction) : [](int code) { std::exit(code); };
}

void PRO_HMIServer::start()
{
    // 1, 2: the folders.
    const QString tmp = withSeparator(RuntimeSettings::getValue("/path/tmp").toString());
    const QString temp = withSeparator(RuntimeSettings::getValue("/path/temp").toString());
    const QString project = withSeparator(RuntimeSettings::getValue("/path/project").toString());
    QString firmware = RuntimeSettings::getValue("/path/firmware").toString();
    const QString logs = RuntimeSettings::getValue("/path/logs").toString();
    const bool disableUpload = RuntimeSettings::getValue("/password/disableUpload").toBool();
    UtilsHelper::removeDir(temp);
    if (firmware.endsWith(QLatin1Char('/')) || firmware.endsWith(QLatin1Char('\\')))
        firmware.chop(1);
    UtilsHelper::removeDir(firmware + QStringLiteral(".update"));
    for (const QString &folder : { temp, project, logs, tmp })
        QDir().mkpath(UtilsHelper::boardPath(folder));
    // 3: the link's folders.
    ServerAutoRun::setPath(ServerAutoRun::PathTmp, tmp);
    ServerAutoRun::setPath(ServerAutoRun::PathTemp, temp);
    ServerAutoRun::setPath(ServerAutoRun::PathProject, project);
    ServerAutoRun::setPath(ServerAutoRun::PathFirmware, withSeparator(firmware));
    ServerAutoRun::setPath(ServerAutoRun::PathLogs, QStringLiteral("/logs"));
    ServerAutoRun::setPath(ServerAutoRun::PathHistory, QStringLiteral("/history"));
    // 4: what HELLO tells.
    ServerAutoRun::setDevInfo(QString(), RuntimeSettings::modelName(HMIMetaInfo::deviceType()), QString(), QString(),
                              { versionText(PanelAutostartMetaDate::autostartVersion()),
                                versionText(PanelAutostartMetaDate::runtimeVersion()),
                                versionText(PanelAutostartMetaDate::systemVersion()) });
    // 5: passwords, read anew whenever the security page stores one.
    loadTransferPasswords();
    SecurityPage::setTransferPasswordsReload([] { loadTransferPasswords(); });
    ServerAutoRun::setDisableUpLoad(disableUpload);
    // 6: callbacks, run in this (the GUI) thread.
    ServerAutoRun::setFuncCheckFile([] {
        return UploadArchive(RuntimeSettings::getValue("/path/tmp").toString(),
                             RuntimeSettings::getValue("/path/project").toString())
            .prepare(UpdateServerState::uploadSubstitution());
    });
    ServerAutoRun::setFuncUpLoadSettingCheck([](bool substitute) {
        UpdateServerState::setUploadSubstitution(substitute);
        return UploadArchive(RuntimeSettings::getValue("/path/tmp").toString(),
                             RuntimeSettings::getValue("/path/project").toString())
            .prepare(substitute);
    });
    ServerAutoRun::setFuncUploadCheck([] {
        return UtilsHelper::getDirSize(QStringLiteral("/home/velantra/default")) < UtilsHelper::memoryFree() * 1024;
    });
    ServerAutoRun::setFuncstopRuntime([] {
        UpdateServerState::setGzmod(1);
        cancelRuntimeRestart();
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
    });
    ServerAutoRun::setFuncstartRuntime([] { restartRuntime(); });
    ServerAutoRun::setFuncConfirmAccess(
        [this](const QString &peer, int user, const ServerAutoRun::AccessAnswer &answer) { askAccess(peer, user, answer); });
    // Told later, through the event loop: the server may be gone by then.
    ServerAutoRun::setFuncAccessRefused([self = QPointer<PRO_HMIServer>(this)](const QString &peer, int user,
                                                                              const QString &reason) {
        if (self)
            self->accessNotAsked(peer, user, reason);
    });
    // 7: the serial link.
    m_uart = std::make_unique<UartDriver>(UartDriver::getPortName(0));
    m_uart->setTimeout(3000);
    if (!m_uart->open())
        PANEL_DEBUG << "PRO_HMIServer" << "start" << 384 << "open uart failed. port name: " << UartDriver::getPortName(0);
    m_servers[0] = new ServerAutoRun(this, kLinkFrameBytes);
    m_servers[0]->setDriver(m_uart.get());
    // 8: TCP.
    m_tcp = std::make_unique<NetServerDriver>();
    m_tcp->config(portFrom("PANEL_PCLINK_TCP_PORT", 5000), 1, -1, 10000, NetGlobal::TCP, nullptr);
    if (!m_tcp->open())
        PANEL_DEBUG << "PRO_HMIServer" << "start" << 397 << "open tcp net for autorun port failed.";
    m_servers[1] = new ServerAutoRun(this, kLinkFrameBytes);
    m_servers[1]->setDriver(m_tcp.get());
    // 9: UDP discovery.
    m_udp = std::make_unique<NetServerDriver>();
    m_udp->config(portFrom("PANEL_PCLINK_UDP_PORT", 5001), 1, -1, 10000, NetGlobal::UDP, nullptr);
    m_servers[2] = new ServerAutoRun(this, kLinkFrameBytes);
    m_servers[2]->setDriver(m_udp.get());
    // 10: start them.
    for (ServerAutoRun *server : m_servers)
        server->start();
    if (m_tcp->isOpen())
        PanelAutostartMetaDate::log(1, "PC link on TCP port %u", unsigned(m_servers[1]->localPort()));
    if (m_udp->isOpen())
        PanelAutostartMetaDate::log(1, "PC link discovery on UDP port %u", unsigned(m_servers[2]->localPort()));
    // A data partition the power-down protection left broken.
    PowerDownCheck::run(qobject_cast<QWidget *>(parent()));
    // 12: projects parked by an earlier update.
    ProjectUpdate update;
    update.setHooks(updateHooks());
    const auto remakeUpload = [] {
        UploadArchive(RuntimeSettings::getValue("/path/tmp").toString(), RuntimeSettings::getValue("/path/project").toString())
            .prepare(UpdateServerState::uploadSubstitution());
    };
    int parked = ProjectUpdate::Missing;
    {
        // The start waits for the check and swap of a project parked in the
        // RAM file system: the operator is told why.
        std::unique_ptr<MessageDlg> notice;
        if (parent() && PendingProjects::ramProjectParked()) {
            notice = std::make_unique<MessageDlg>();
            notice->setObjectName(QStringLiteral("updatingProjectNotice"));
            notice->setMessage(tr("Updating project..."), MessageDlg::NoButtons);
            placeOnPanel(notice.get());
            notice->show();
            // Drawn now: the update holds this thread until it ends.
            QCoreApplication::processEvents();
            if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen())
                screen->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        parked = PendingProjects::applyPendingProject(update, remakeUpload);
    }
    const int parkedFromNetwork = PendingProjects::applyPendingNetworkProject(update, remakeUpload);
    // A project installed now may stand the other way than the one before:
    // the panel turns with it, and a touch that cannot turn is calibrated anew.
    const auto installed = [](int result) { return result == ProjectUpdate::Ok || result == ProjectUpdate::MergeFailed; };
    if (installed(parked) || installed(parkedFromNetwork))
        turnForNewProject();
}

void PRO_HMIServer::turnForNewProject()
{
    if (m_rotate)
        m_rotate(true);
    else if (auto *widget = qobject_cast<MainWidget *>(parent()))
        widget->applyRotation(true);
}

ProjectUpdate::Hooks PRO_HMIServer::updateHooks()
{
    ProjectUpdate::Hooks hooks;
    hooks.restartRuntime = [] { restartRuntime(); };
    hooks.stopRuntime = [] {
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
    };
    hooks.installed = [] { InstalledProjectSteps::run(PanelAutostartMetaDate::mainWidget()); };
    return hooks;
}

quint16 PRO_HMIServer::linkPort(int link) const
{
    return link >= 0 && link < 3 && m_servers[link] ? m_servers[link]->localPort() : 0;
}

void PRO_HMIServer::stopLinkServers()
{
    for (ServerAutoRun *server : m_servers) {
        if (server)
            server->stop();
    }
}

void PRO_HMIServer::quitSupervisor()
{
    HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
    // On A40i boards the runtime goes first, elsewhere the watchdog.
    if (HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType())) {
        if (loader)
            loader->stop();
        if (m_stopWatchdog)
            m_stopWatchdog();
    } else {
        if (m_stopWatchdog)
            m_stopWatchdog();
        if (loader)
            loader->stop();
    }
    stopLinkServers();
    s_exit(0);
}

namespace {

bool askOnPanel(const QString &text)
{
    MessageDlg question;
    question.setMessage(text, MessageDlg::Question);
    placeOnPanel(&question);
    return question.exec() == QDialog::Accepted;
}

} // namespace

namespace {

// What Yes gives each user, as the question asks it and as the log says it.
struct AccessWords {
    int user;
    const char *question;   // translated; %1 the peer
    const char *log;        // followed by the peer
};

const AccessWords kAccessWords[] = {
    { ServerAutoRun::UserLocal,
      QT_TRANSLATE_NOOP("PRO_HMIServer",
                        "Give %1 full access: download of projects and firmware, upload of the project, logs and "
                        "history, the serial tunnel, the factory test, stop and start of the runtime?"),
      "full access for " },
    { ServerAutoRun::UserUpload, QT_TRANSLATE_NOOP("PRO_HMIServer", "Send the project to %1?"), "upload to " },
    { ServerAutoRun::UserDownload,
      QT_TRANSLATE_NOOP("PRO_HMIServer",
                        "Accept a download from %1? It may also set the clock, use the serial tunnel, run the factory "
                        "test, stop and start the runtime."),
      "download from " },
    { ServerAutoRun::UserUploadHistory, QT_TRANSLATE_NOOP("PRO_HMIServer", "Send the logs and history to %1?"),
      "history upload to " },
};

// A user outside the table gets no right: its words are the widest, so
// that nothing is hidden behind them.
const AccessWords &accessWords(int user)
{
    for (const AccessWords &words : kAccessWords) {
        if (words.user == user)
            return words;
    }
    return kAccessWords[0];
}

} // namespace

void PRO_HMIServer::askAccess(const QString &peer, int user, const std::function<void(bool)> &answer)
{
    if (m_confirm) {
        answer(m_confirm(peer, user));
        return;
    }
    const QByteArray what = accessLogText(peer, user);
    // The link asks one question at a time; one still open answers no.
    if (m_accessQuestion) {
        PanelAutostartMetaDate::log(1, "%s not asked at the panel: another question is open", what.constData());
        answer(false);
        return;
    }
    PanelAutostartMetaDate::log(1, "%s asked at the panel", what.constData());
    auto *question = new MessageDlg;
    m_accessQuestion = question;
    question->setObjectName(QStringLiteral("accessQuestion"));
    question->setMessage(accessQuestionText(peer, user), MessageDlg::Question);
    question->setWindowModality(Qt::ApplicationModal);
    QTimer::singleShot(kConfirmWaitMs, question, &QDialog::reject);
    // Once: the time-out may still come after the operator's answer.
    connect(question, &QDialog::finished, question, [question, what, answer, answered = false](int result) mutable {
        if (answered)
            return;
        answered = true;
        const bool accepted = result == QDialog::Accepted;
        PanelAutostartMetaDate::log(1, "%s %s at the panel", what.constData(), accepted ? "accepted" : "refused");
        answer(accepted);
        question->deleteLater();
    });
    placeOnPanel(question);
    question->show();
}

void PRO_HMIServer::accessNotAsked(const QString &peer, int user, const QString &reason)
{
    PanelAutostartMetaDate::log(1, "%s not asked at the panel: %s", accessLogText(peer, user).constData(),
                                reason.toLatin1().constData());
}

QString PRO_HMIServer::accessQuestionText(const QString &peer, int user) const
{
    const QString who = peer == QLatin1String(ServerAutoRun::kSerialPeer) ? tr("the serial port") : peer;
    return tr(accessWords(user).question).arg(who);
}

QByteArray PRO_HMIServer::accessLogText(const QString &peer, int user)
{
    return accessWords(user).log + peer.toLatin1();
}

void PRO_HMIServer::setClockFromPcTool(const QDateTime &received)
{
    MainWidget::applyTimeZone();
    const QString zone = RuntimeSettings::getValue("TimeZoneEnable").toBool()
        ? RuntimeSettings::getValue("TimeZone").toString()
        : PanelTimeZone::fromTimezoneFile();
    QDateTime set = received.addSecs(UtilsHelper::zoneOffsetSeconds(zone));
    UtilsHelper::SetDateTime(set);
}

void PRO_HMIServer::handleTransfer(TransferEvent *event)
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (modal != m_loader)
            modal->close();
    }
    switch (event->subType()) {
    case TransferEvent::Progress:
        m_loader->setProgress(event->value());
        break;
    case TransferEvent::UploadBegin:
        m_loader->showLoader();
        break;
    case TransferEvent::UploadAbandoned:
        QFile::remove(UtilsHelper::boardPath(ServerAutoRun::path(ServerAutoRun::PathTmp) + QStringLiteral("project.zip")));
        restartRuntime();
        transferEnded(0);
        break;
    case TransferEvent::DownloadBegin:
        PANEL_DEBUG << "###start downloadbegin!!!###";
        UpdateServerState::setGzmod(1);
        m_loader->showLoader();
        cancelRuntimeRestart();
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
        break;
    case TransferEvent::DownloadEnd:
        PANEL_DEBUG << "###download is end!!!###";
        transferEnded(event->value());
        break;
    case TransferEvent::Update:
        handleUpdate(event->value());
        break;
    case TransferEvent::TransferEnd:
        transferEnded(event->value());
        break;
    case TransferEvent::Clock:
        setClockFromPcTool(event->dateTime());
        break;
    case TransferEvent::FactoryTest:
        PanelAutostartMetaDate::log(1, "GZ Test");
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
        if (QWidget *widget = PanelAutostartMetaDate::mainWidget())
            widget->hide();
        UpdateServerState::setGzmod(1);
        UtilsHelper::startGz();
        break;
    default:
        break;
    }
}

void PRO_HMIServer::transferEnded(int value)
{
    if (value != 0) {
        PANEL_DEBUG << "###is progressend!!!###";
        m_loader->setProgress(100);
    } else {
        PANEL_DEBUG << "###is progressend else!!!###";
        restartRuntime();
    }
    UpdateServerState::setGzmod(0);
    m_loader->hideLater();
}

void PRO_HMIServer::handleUpdate(int value)
{
    int result = ProjectUpdate::Ok;
    const QString tmp = UtilsHelper::boardPath(ServerAutoRun::path(ServerAutoRun::PathTmp));
    if (value == 1) {
        quint32 crc = 0;
        if (ServerAutoRun::isDowloadFileOk(&crc))
            RuntimeSettings::setValue("/update/crc_proj", QString::number(crc));
        ProjectUpdate update;
        update.setHooks(updateHooks());
        result = update.updateProject(QDir(tmp).filePath(QStringLiteral("project.zip")));
    } else if (value == 2) {
        result = updateFirmware(QDir(tmp).filePath(QStringLiteral("firmware.zip")));
    } else {
        result = 200;
    }
    ServerAutoRun::setUpdateResult(quint16(result));
    if (value == 1 && result == ProjectUpdate::Ok)
        MainWidget::applyNetworkSettingsReporting();
    // Not enough flash for a firmware: the board's restore frees it.
    if (value == 2 && result == ProjectUpdate::NoSpace && ask(tr("not enougth disk space, are you sure restore system to release space? ")))
        UtilsHelper::Restore();
}

int PRO_HMIServer::updateFirmware(const QString &archive)
{
    FirmwareUpdate::Hooks hooks;
    hooks.project = updateHooks();
    hooks.project.ask = [this](const QString &text) { return ask(text); };
    hooks.stopRuntime = [] {
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
    };
    hooks.stopWatchdog = m_stopWatchdog;
    hooks.stopLinks = [this] { stopLinkServers(); };
    hooks.exit = [](int code) { s_exit(code); };
    FirmwareUpdate update;
    update.setHooks(hooks);
    return update.updateFirmware(archive);
}

bool PRO_HMIServer::ask(const QString &text)
{
    if (m_ask)
        return m_ask(text);
    return askOnPanel(text);
}
