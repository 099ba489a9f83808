/*
 * Builds the supervisor in two halves, one before the QApplication exists and one after, and takes
 * it down again. beforeApplication() must run first, because the second half logs and hands on the
 * segment made there. Later objects receive earlier ones: the loader takes the screen's client
 * environment, the update server the main widget, the watchdog the server. So shutDown() deletes
 * the watchdog first and the screen after all of these.
 */
#include "AutostartProgram.h"

#include "CrashDumpHandler.h"
#include "DlgClickChecker.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "HMIStyle.h"
#include "LogerFactory.h"
#include "MainWidget.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "PointerCalibration.h"
#include "PullRuntimeThread.h"
#include "RuntimeSettings.h"
#include "SupervisorEvents.h"
#include "SupervisorPictures.h"
#include "SupervisorSegment.h"
#include "WatchDogThread.h"
#include "TLoger.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextCodec>
#include <QtCore/QTime>
#include <QtWidgets/QApplication>

#include <csignal>
#include <cstdio>

namespace {

const QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions kFileMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// The marker file decides which of two paths is tested; on either kind of board only the node
// numbered 1 counts as a mouse.
bool mouseDeviceExists()
{
    const bool t113 = QFile::exists(UtilsHelper::boardPath(QStringLiteral("/etc/HMI_T113")));
    return QFile::exists(UtilsHelper::boardPath(t113 ? QStringLiteral("/dev/input/mouse1")
                                                     : QStringLiteral("/dev/mouse1")));
}

} // namespace

AutostartProgram::AutostartProgram(const QString &programPath)
    : m_programPath(programPath)
{
    // The own INI lies beside the program; no application object exists yet.
    RuntimeSettings::setSystemSettingsFolder(QFileInfo(programPath).absolutePath());
}

AutostartProgram::~AutostartProgram()
{
    // After an explicit shutDown() the pointers are null and this second call returns at once;
    // without one, the teardown happens here.
    shutDown(0);
}

void AutostartProgram::beforeApplication()
{
    // 1. The project folder is known before anything reads a project key.
    QString project = RuntimeSettings::boardFolder("/path/project");
    fixPathSeparator(project, false);
    HMIMetaInfo::setProjectPath(project);
    RuntimeSettings::checkRuntimeIni();
    // 2.
    std::signal(SIGPIPE, SIG_IGN);
    // 3. setDumpPath keeps the three newest dumps.
    CrashDumpHandler &crashes = CrashDumpHandler::instance();
    if (crashes.setDumpPath(UtilsHelper::boardPath(QStringLiteral("/logs/crashes/PanelAutoStart"))))
        crashes.install();
    // 4.
    std::printf("%s", kVersionTag);
    // The tag has no line end, so a buffered stdout would hold it back without the flush.
    std::fflush(stdout);
    // The logger must exist before the display folder check, which logs, and before the segment,
    // which is given a pointer to it.
    setUpLogger();
    // The display's runtime folder, before the application looks for it.
    if (!PanelScreen::prepareRuntimeDirectory())
        PanelAutostartMetaDate::log(0, "display folder %s not safe: the display will not start",
                                    qPrintable(PanelScreen::runtimeDirectory()));
    // 5.
    m_segment = std::make_unique<SupervisorSegment>(m_logger.get());
}

void AutostartProgram::setUpLogger()
{
    LogerFactory::initDefaultLevelName();
    const QString folder = LogerFactory::pathFromAppName(m_programPath);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, kFolderMode);
    const QString file = folder + QStringLiteral("/PanelAutoStart.txt");
    m_logger = std::make_unique<TLoger>();
    m_logger->setFileName(file);
    if (!QFile::exists(file)) {
        QFile create(file);
        create.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    // The two masks share read and write for the owner and read for everybody else: 755 & 644 =
    // 644, so no execute bit is set.
    QFile::setPermissions(file, kFolderMode & kFileMode);
    // A plain pointer: m_logger keeps ownership, and shutDown() withdraws this one before
    // destroying the logger.
    PanelAutostartMetaDate::setLogger(m_logger.get());
}

void AutostartProgram::startDisplay()
{
    // 9. The display server: the screen with the compositor clients show in.
    m_screen = new PanelScreen(PanelScreen::platformScreenSize());
    PanelAutostartMetaDate::setPanelScreen(m_screen);
    // The pointer is blanked only when the setting is off and no mouse is found; either one keeps
    // it visible.
    if (!RuntimeSettings::getValue("CursorVisible").toBool() && !mouseDeviceExists())
        QApplication::setOverrideCursor(Qt::BlankCursor);
    m_screen->setRotation(HMILoader::readRotation());
    if (!m_screen->startCompositor())
        PanelAutostartMetaDate::log(0, "display server not started");
    TcpServer *channel = TcpServer::instance();
    if (!channel->listen())
        PanelAutostartMetaDate::log(0, "runtime channel not open: %s", qPrintable(channel->errorString()));
    QObject::connect(channel, &TcpServer::peerRefused, channel,
                     [](const QString &reason) { PanelAutostartMetaDate::log(0, "%s", qPrintable(reason)); });
}

void AutostartProgram::withApplication(QApplication &app)
{
    // The main widget starts hidden, so closing some other last window could otherwise end the
    // event loop.
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationVersion(QString::fromLatin1(kVersionTag));
    SupervisorEvents::registerAll();
    initSupervisorPictures();
    // 7.
    app.setStyle(new HMIStyle(false));
    QTextCodec::setCodecForLocale(UtilsHelper::getTextCodec("UTF-8"));
    // 8.
    qsrand(uint(QTime(0, 0).secsTo(QTime::currentTime())));
    startDisplay();
    // 10.
    QFile styleSheet(QStringLiteral(":/images/skin.css"));
    if (styleSheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    // 11.
    m_loader = new HMILoader;
    PanelAutostartMetaDate::setHmiLoader(m_loader);
    m_loader->setProgramFolder(QFileInfo(m_programPath).absolutePath());
    // Given before start() because a process gets its environment at launch. It comes from the
    // screen, so startDisplay() must have run.
    m_loader->setEnvironment(m_screen->clientEnvironment());
    // The channel takes as the runtime only the process started here.
    QObject::connect(m_loader, &HMILoader::runtimeStarted, TcpServer::instance(),
                     [](qint64 pid) { TcpServer::instance()->setRuntimePid(pid); });
    // The signal is connected first, so a runtimeStarted emitted from within start() is not
    // missed. A false result does not stop the start-up; step 16 shows the trouble text.
    m_startFailed = !m_loader->start(false, false);
    // 12.
    m_mainWidget = new MainWidget;
    m_screen->embed(m_mainWidget);
    m_mainWidget->hide();
    // Queued, so the code that emits quitting returns before exit() is called.
    QObject::connect(m_mainWidget, &MainWidget::quitting, &app,
                     [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    PanelAutostartMetaDate::setMainWidget(m_mainWidget);
    // A damaged project is not restarted: the operator is told at once.
    QObject::connect(m_loader, &HMILoader::projectRefused, m_mainWidget,
                     [widget = m_mainWidget] { widget->slot_showMessage(MainWidget::runtimeTroubleText()); });
    // 13.
    const bool calibrationValid = PointerCalibration::fileIsValid();
    // 14.
    m_longPress = DlgClickChecker::Waiting;
    // When the check is skipped, m_longPress stays Waiting: the settings panel is not opened
    // below, and only an invalid calibration file can still lead to calibration.
    if (!RuntimeSettings::getValue("isSkipEnterControlPanel").toBool()) {
        DlgClickChecker checker(m_mainWidget);
        m_screen->embed(&checker);
        PanelAutostartMetaDate::log(1, "long-press check open");
        m_longPress = checker.run(&app, m_timing.longPressMs, m_timing.totalMs);
        PanelAutostartMetaDate::log(1, "long-press check: %d", m_longPress);
    }
    // 15.
    if (m_longPress == DlgClickChecker::Calibration || !calibrationValid) {
        m_calibrated = true;
        UtilsHelper::calibrate(RuntimeSettings::getValue("CursorVisible").toBool());
    }
    // 16. (The settings panel's disk watch comes with the import page.)
    if (m_startFailed)   // an empty project folder: nothing will start until a download
        m_mainWidget->slot_showMessage(MainWidget::runtimeTroubleText());
    if (m_longPress == DlgClickChecker::SettingsPanel && m_mainWidget->isHidden())
        m_mainWidget->show();
    // Only the operator's request for the settings panel leaves the countdown running; Waiting and
    // Calibration both stop it.
    if (m_longPress != DlgClickChecker::SettingsPanel)
        m_mainWidget->stopLoginCountdown();
    if (m_mainWidget->isVisible())
        m_mainWidget->activateWindow();
    // 17.
    m_server = new PRO_HMIServer(m_mainWidget);
    PanelAutostartMetaDate::setProHmiServer(m_server);
    m_server->start();
    m_watchdog = new WatchDogThread(m_server, m_segment ? m_segment->id() : -1);
    m_watchdog->startWatching();
    // The lambda reads m_watchdog when it is called, not now, so once shutDown() has nulled the
    // pointer the call does nothing. It captures this, so the program object must outlive the
    // server; the main widget's callback below works alike.
    m_server->setWatchdogStop([this] {
        if (m_watchdog)
            m_watchdog->stopWatching();
    });
    m_mainWidget->setWatchdogStop([this] {
        if (m_watchdog)
            m_watchdog->stopWatching();
    });
}

int AutostartProgram::shutDown(int code)
{
    // Nothing was built yet, or the teardown already ran: a repeated call only hands the code
    // back.
    if (!m_logger && !m_server && !m_loader)
        return code;
    std::printf("app.exec out\r");
    std::fflush(stdout);
    // The watchdog posts to the server and reads the segment: it ends first,
    // closing the device so that the board is not reset while we finish.
    delete m_watchdog;
    // Nulled at once, because the stop callbacks held by the server and the main widget, both
    // still alive here, test it.
    m_watchdog = nullptr;
    // The pull thread posts to the server and asks the loader: it ends first.
    PullRuntimeThread::setClean();
    delete m_server;
    m_server = nullptr;
    PanelAutostartMetaDate::setProHmiServer(nullptr);
    delete m_loader;
    m_loader = nullptr;
    PanelAutostartMetaDate::setHmiLoader(nullptr);
    delete m_mainWidget;
    m_mainWidget = nullptr;
    PanelAutostartMetaDate::setMainWidget(nullptr);
    // Follows the loader, whose runtimeStarted handler calls TcpServer::instance().
    TcpServer::setClean();
    delete m_screen;
    m_screen = nullptr;
    PanelAutostartMetaDate::setPanelScreen(nullptr);
    // Withdrawn before the reset, so that the registry does not keep a pointer to a destroyed
    // logger.
    PanelAutostartMetaDate::setLogger(nullptr);
    m_logger.reset();
    m_segment.reset();
    PanelAutostartMetaDate::release();
    return code;
}
