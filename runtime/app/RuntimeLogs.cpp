/*
 * Prepares the log files, then routes Qt's messages. setUp() gives each logger its file,
 * installMessageHandler() picks the capture logger, and from then on the handler offers each
 * message to the stream server or writes it to the file. setUp() belongs first, since it sets the
 * paths the loggers write to.
 */
#include "RuntimeLogs.h"

#include "HMIMetaInfo.h"
#include "LogerFactory.h"
#include "TcpTransServer.h"
#include "TLoger.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdlib>

namespace {

// Atomic because Qt calls the handler in whichever thread logs a message.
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
    // Append mode creates a missing file and keeps the content of an existing one; the file must
    // exist before its permissions can be set.
    touch.open(QIODevice::WriteOnly | QIODevice::Append);
    touch.close();
    QFile::setPermissions(file, kFilePermissions);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // The whole text goes to the stream: Qt 5 appends no separator of its
    // own. A server that could not listen leaves the file in use, as do the
    // server's own thread and messages it refuses (too long, empty).
    bool streamed = false;
    if (HMIMetaInfo::tcpLog() && !TcpTransServer::isServerThread()) {
        const QByteArray bytes = text.toLocal8Bit();
        streamed = TcpTransServer::log(RuntimeLogs::streamTypeOf(type), bytes.constData(), bytes.size());
    }
    if (!streamed)
        RuntimeLogs::writeToFile(type, text);
    // Comes last, so that a fatal text has been handed on before the process ends.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString RuntimeLogs::setUp(const QString &programPath)
{
    const QString folder = LogerFactory::pathFromAppName(programPath);
    QDir().mkpath(folder);
    // Set explicitly, since the process umask can narrow the mode of a newly made folder.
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
    // Stored before the handler goes in, so the first message it receives already finds the chosen
    // logger.
    g_capture = capture;
    LogerFactory::setLogerLevel(capture, logLevel);
    return qInstallMessageHandler(logMessageHandler);
}

void RuntimeLogs::writeToFile(QtMsgType type, const QString &text)
{
    // Passing the text as an argument of "%s" keeps percent signs in a message from being read as
    // format specifiers.
    LogerFactory::log(g_capture.load(), levelOf(type), "%s", text.toLocal8Bit().constData());
}

// Runs opposite to levelOf(): a fatal message is 3 here and 0 there, a debug message 0 here and 3
// there.
int RuntimeLogs::streamTypeOf(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg:
        return 1;
    case QtCriticalMsg:
        return 2;
    case QtFatalMsg:
        return 3;
    default:
        return 0;
    }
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
