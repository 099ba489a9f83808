#ifndef RUNTIMELOGS_H
#define RUNTIMELOGS_H

#include <QString>
#include <QtGlobal>

// The runtime program's log files, in the folder LogerFactory gives for the
// program: logger 1 "RuntimeUser.txt" (operator and system events), logger 5
// "HMI_2_IOTMsg.txt" (IoT module messages), and the captured debug output
// "PanelRuntime.txt" under the logger of each capture value (2 the file;
// 4 and 6 the file and standard error). The folder is made 0755, the files
// 0644. With "tcpLog" on, the captured debug output goes to the debug-log
// server (TcpTransServer) instead of the file.
class RuntimeLogs
{
public:
    RuntimeLogs() = delete;

    static constexpr int kUserLogger = 1;
    static constexpr int kIotLogger = 5;

    // Returns the log folder.
    static QString setUp(const QString &programPath);
    // Sends Qt's messages to the capture logger at `logLevel`; returns the
    // handler it replaced.
    static QtMessageHandler installMessageHandler(int capture, int logLevel);

    // The logger level of a message type: debug and info 3, warning 2,
    // critical 1, fatal 0.
    static int levelOf(QtMsgType type);
    // A message into the debug log file, whether or not "tcpLog" streams the
    // others (the debug-log server's own messages go here).
    static void writeToFile(QtMsgType type, const QString &text);
    // The debug-log stream's type of a message: 0 debug (info too), 1
    // warning, 2 critical, 3 fatal.
    static int streamTypeOf(QtMsgType type);
};

#endif
