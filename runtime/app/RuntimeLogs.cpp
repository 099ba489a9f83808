#include "RuntimeLogs.h"

#include "LogerFactory.h"
#include "TLoger.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> g_capture { 2 };

constexpr QFileDevice::Permissions kFolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

void openLog(int logger, const QString &file)
{
    LogerFactory::setLogerPath(logger, file);
    QFile touch(file);
    touch.open(QIODevice::WriteOnly | QIODevice::Append);
    touch.close();
    QFile::setPermissions(file, kFilePermissions);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // While the debug-log server is not built, "tcpLog" keeps the files.
    LogerFactory::log(g_capture.load(), RuntimeLogs::levelOf(type), "%s", text.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString RuntimeLogs::setUp(const QString &programPath)
{
    const QString folder = LogerFactory::pathFromAppName(programPath);
    QDir().mkpath(folder);
    QFile::setPermissions(folder, kFolderPermissions);
    const QString debugFile = folder + QStringLiteral("/PanelRuntime.txt");
    for (int capture : { 2, 4, 6 })
        openLog(capture, debugFile);
    for (int capture : { 4, 6 }) {
        if (TLoger *loger = LogerFactory::loger(capture))
            loger->setEchoMod(1);
    }
    openLog(kUserLogger, folder + QStringLiteral("/RuntimeUser.txt"));
    openLog(kIotLogger, folder + QStringLiteral("/HMI_2_IOTMsg.txt"));
    LogerFactory::initDefaultLevelName();
    return folder;
}

QtMessageHandler RuntimeLogs::installMessageHandler(int capture, int logLevel)
{
    g_capture = capture;
    LogerFactory::setLogerLevel(capture, logLevel);
    return qInstallMessageHandler(logMessageHandler);
}

int RuntimeLogs::levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return 3;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 1;
    case QtFatalMsg:
    default:
        return 0;
    }
}
