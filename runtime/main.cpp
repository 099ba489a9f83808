// PanelRuntime: runs a project made by the configuration tool.
//
//   PanelRuntime [-d<c>] [-l<n>] [<project folder> [<project name>]]

#include "CommandLine.h"
#include "CrashDumpHandler.h"
#include "DamagedProject.h"
#include "HMIJobMonitorService.h"
#include "HMIMetaInfo.h"
#include "HMIStyle.h"
#include "LogTrendColumns.h"
#include "MainWindow.h"
#include "NetworkRetry.h"
#include "PanelDebug.h"
#include "PrinterServer.h"
#include "ProjectFolder.h"
#include "ResourceFileValidator.h"
#include "RuntimePictures.h"
#include "RuntimeIni.h"
#include "RuntimeLogs.h"
#include "SignalQuitter.h"
#include "SoftKeypadSetup.h"
#include "InputContext.h"
#include "StartupSettings.h"
#include "TcpTransServer.h"
#include "UtilsHelper.h"
#include "VelApplication.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFont>
#include <QFontInfo>
#include <QHostAddress>
#include <QIcon>
#include <QTextCodec>
#include <QTime>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Read from the binary by the supervisor's version check.
const char kVersionTag[] = "<hmi version data>1.4.0.76-5</hmi version data>";

// The handler is installed only if setDumpPath() accepts the folder.
void installCrashHandler()
{
    CrashDumpHandler &handler = CrashDumpHandler::instance();
    if (handler.setDumpPath(UtilsHelper::boardPath(QStringLiteral("/logs/crashes/PanelRuntime"))))
        handler.install();
}

void setApplicationFont(QApplication &app)
{
    QFont font(QStringLiteral("Droid Sans Fallback"));
    // QFontInfo names the family Qt really matched, so where the wanted font is not installed its
    // substitute is set by name. This needs the application object to exist.
    const QString family = QFontInfo(font).family();
    const QString dataFolder = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
    if (!QDir(dataFolder).exists())
        QDir().mkpath(dataFolder);
    font.setFamily(family);
    // A size in pixels stays the same whatever DPI the screen reports.
    font.setPixelSize(16);
    app.setFont(font);
}

} // namespace

int main(int argc, char *argv[])
{
    std::printf("%s", kVersionTag);
    // stdout is buffered when it goes to a pipe or file; the flush sends the tag out now and not
    // at exit.
    std::fflush(stdout);
    // Writing to a connection the peer has closed then returns an error and does not kill the
    // process. libcurl with CURLOPT_NOSIGNAL, as SmtpClient uses it, leaves this to the program.
    std::signal(SIGPIPE, SIG_IGN);
    LogTrendColumns::prepareProcess();
    installCrashHandler();
    QElapsedTimer loadTime;
    loadTime.start();
    RuntimeLogs::setUp(QString::fromLocal8Bit(argv[0]));
    const CommandLine commandLine(argc, argv);
    if (commandLine.installsMessageHandler())
        RuntimeLogs::installMessageHandler(commandLine.debugCapture(), commandLine.logLevel());

    // QApplication keeps a reference to argc and the argv pointers for its whole life. These three
    // locals therefore stand before `app`, which makes them end after it, and must not be changed
    // later. The loop takes references because data() of a copy would dangle.
    QList<QByteArray> arguments = commandLine.filteredArguments();
    std::vector<char *> filteredArgv;
    for (QByteArray &argument : arguments)
        filteredArgv.push_back(argument.data());
    // argv ends in a null pointer that argc does not count: three arguments give four pointers and
    // filteredArgc 3.
    filteredArgv.push_back(nullptr);
    int filteredArgc = int(arguments.size());
    // Environment variables that Qt reads at start-up have an effect only if set before the
    // application object is made.
    SoftKeypad::prepareEnvironment(SoftKeypad::programFolder());
    VelApplication app(filteredArgc, filteredArgv.data());

    // Hands over the system's codec before the next line replaces it with UTF-8; swapped, the
    // original would be lost.
    HMIMetaInfo::setDefaultCodecForLocale(QTextCodec::codecForLocale());
    QTextCodec::setCodecForLocale(UtilsHelper::getTextCodec("UTF-8"));
    // The seed is the seconds since midnight: 01:00:05 gives 3605. Two starts at the same second
    // of the day draw the same numbers.
    qsrand(uint(QTime(0, 0).secsTo(QTime::currentTime())));

    const QString folder = commandLine.projectFolder(QCoreApplication::applicationDirPath());
    if (!ProjectFolder::check(folder))
        return ProjectFolder::kMissingExitCode;
    // A damaged resource file would make every ":/" lookup read out of
    // bounds: refused before anything of the project is registered.
    const QString resource = folder + QStringLiteral("/runtime.bin");
    QString refusal;
    // A missing file is let through here; only one that exists and fails the check ends the start.
    if (QFile::exists(resource) && !ResourceFileValidator::checkFile(resource, &refusal)) {
        PANEL_WARNING << "project resource refused:" << resource << refusal;
        DamagedProject::notify();
        return DamagedProject::kExitCode;
    }
    const QString name = commandLine.projectName();
    // Comes before the file is opened below, so the settings are read from the repaired ini.
    UtilsHelper::checkAndRepairRuntimeIniFile(folder);
    StartupSettings settings;
    {
        const auto ini = RuntimeIni::open(folder);
        settings = StartupSettings::apply(*ini);
        NetworkRetry::apply(*ini);
    }
    if (settings.tcpLog) {
        // The address must be set before instance() first creates the server. An empty setting
        // keeps the default silently; text that does not parse, such as a host name, keeps it with
        // a warning in the log.
        const QHostAddress address(settings.tcpLogAddress);
        if (!address.isNull())
            TcpTransServer::setListenAddress(address);
        else if (!settings.tcpLogAddress.isEmpty())
            RuntimeLogs::writeToFile(QtWarningMsg, QStringLiteral("tcpLogAddress %1 is no address: 127.0.0.1 kept")
                                                       .arg(settings.tcpLogAddress));
        TcpTransServer::instance();
    }

    QCoreApplication::addLibraryPath(folder);
    // Closing the last window does not end the event loop; the program runs until it is told to
    // quit.
    app.setQuitOnLastWindowClosed(false);
    // Needed before anything reads the project path: SendEmailThread, for one, builds its CA path
    // from it in its constructor.
    HMIMetaInfo::setProjectPath(folder);
    HMIMetaInfo::setProjectName(name);
    app.setStyle(new HMIStyle(settings.drawFocus));
    initRuntimePictures();
    app.setWindowIcon(QIcon(QStringLiteral(":/images/item_system.png")));
    setApplicationFont(app);

    // Before the main window: a stop asked for while the project starts
    // still ends in the orderly teardown.
    SignalQuitter quitter;
    // On the heap, so that it can be deleted below at a chosen point, while the application still
    // exists.
    auto *window = new MainWindow(folder, name, settings.startScreen, settings.adaptiveResolution,
                                  settings.softInputMethod);
    window->show();
    // Qt can queue a signal argument of this type between threads only once the type is registered
    // under this name.
    qRegisterMetaType<PRINTER_STATUS>("PRINTER_STATUS");
    QObject::connect(PrinterServer::instance(), &PrinterServer::printerStatusChanged, window,
                     &MainWindow::slot_printerStatusChanged);
    PANEL_DEBUG << QStringLiteral("the PanelRuntime load %1 spend %2ms").arg(name).arg(loadTime.elapsed());
    HMIJobMonitorService::instance()->startService();

    int code = 0;
    // `code` stays 0 when a quit request came during the start: exec() is skipped, since a quit()
    // made before it would have no effect and the loop would run on.
    if (window->projectDamaged())
        code = DamagedProject::kExitCode;
    else if (!quitter.hasQuitRequest())
        code = app.exec();
    const int deviceType = HMIMetaInfo::deviceType();
    delete window;
    TcpTransServer::release();
    // The keyboard's panels go with the application, not after it.
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    // _exit() skips destructors and exit handlers and does not flush stdio, hence the fflush()
    // before it. Other boards, and these when a reboot is asked for, return normally and destroy
    // `quitter` and `app`.
    if (HMIMetaInfo::isA40iDeviceType(deviceType) && !app.reboot()) {
        // These boards are powered off right after: no sync, no power-off of our own.
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}
