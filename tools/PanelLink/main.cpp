// PanelLink: sends a project or firmware archive to a panel, takes its
// project back, sets its clock.
//
//   PanelLink (--tcp HOST[:PORT] | --serial TTY) [--user N] COMMAND
//     download ARCHIVE [--firmware] [--rate KIB] | upload TARGET | clock [yyyy-MM-dd hh:mm:ss] | hello
//     | fetch logs|history [NAME TARGET] | tunnel COM [--baud N] [--listen PORT] | factory
//
// The password is read from PANEL_LINK_PASSWORD (never from the command
// line, where other users could read it). Prints "result CODE [text]".
#include "NetClientDriver.h"
#include "PanelLinkClient.h"
#include "UartDriver.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QScopeGuard>

#include <cstdio>
#include <memory>

namespace {

// The exit status only tells success from failure, so the panel's own code survives only in the
// printed line: a code of 12 prints "result 12 ..." and exits with 1. Flushing hands the line to a
// reader on a pipe at once.
int report(int code, const QString &text)
{
    std::printf("result %d %s\n", code, qPrintable(text));
    std::fflush(stdout);
    return code == 0 ? 0 : 1;
}

} // namespace

// Exactly one command runs per call: the options pick a driver, the link is opened, and every
// command but hello logs on before it is dispatched. The exit status is 0 for success, 1 for a
// failed link or a non-zero result, and 2 when the usage text is shown.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends projects and firmware to a panel and takes the project back."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("tcp"), QStringLiteral("Panel address (port 5000 unless given)."), QStringLiteral("host[:port]") });
    parser.addOption({ QStringLiteral("serial"), QStringLiteral("Serial port to the panel."), QStringLiteral("tty") });
    parser.addOption({ QStringLiteral("user"), QStringLiteral("0 local, 1 upload, 2 download (default), 3 history."),
                       QStringLiteral("n"), QStringLiteral("2") });
    parser.addOption({ QStringLiteral("firmware"), QStringLiteral("The archive is firmware.") });
    parser.addOption({ QStringLiteral("rate"), QStringLiteral("Paces a download to this many KiB/s (0: no limit)."),
                       QStringLiteral("kib"), QStringLiteral("0") });
    parser.addOption({ QStringLiteral("baud"), QStringLiteral("The lent port's speed (tunnel)."), QStringLiteral("n"),
                       QStringLiteral("9600") });
    parser.addOption({ QStringLiteral("listen"), QStringLiteral("Local TCP port of the tunnel (0: any free one)."),
                       QStringLiteral("port"), QStringLiteral("0") });
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("download ARCHIVE | upload TARGET | clock [TIME] | hello | fetch | tunnel COM | factory"));
    parser.process(app);
    // The command word itself is args[0], so the size tests further down count it too: size 2
    // means the command and one operand.
    const QStringList args = parser.positionalArguments();
    // showHelp() ends the process with status 2, so the code below can rely on args.first().
    if (args.isEmpty())
        parser.showHelp(2);

    std::unique_ptr<BaseDriver> link;
    // --tcp is tested first and wins if --serial is given as well.
    if (parser.isSet(QStringLiteral("tcp"))) {
        const QString target = parser.value(QStringLiteral("tcp"));
        const QString host = target.section(QLatin1Char(':'), 0, 0);
        const int port = target.contains(QLatin1Char(':')) ? target.section(QLatin1Char(':'), 1).toInt() : 5000;
        auto net = std::make_unique<NetClientDriver>();
        net->config(quint16(port), host.toLatin1().constData(), 5000, 1000, NetGlobal::TCP);
        link = std::move(net);
    } else if (parser.isSet(QStringLiteral("serial"))) {
        auto uart = std::make_unique<UartDriver>(parser.value(QStringLiteral("serial")).toLocal8Bit().constData());
        UartDriver::tagConfigInfo cfg;
        // This is the speed of the link to the panel itself. --baud is a different setting: it
        // goes to the panel with the tunnel command, for the port being lent.
        cfg.baudRate = 115200;
        cfg.timeout = 1000;
        uart->config(&cfg);
        link = std::move(uart);
    } else {
        // Without either option there is no driver to use; the process ends here, so link is never
        // null below.
        parser.showHelp(2);
    }
    link->setTimeout(1000);
    if (!link->open())
        return report(-1, QStringLiteral("cannot open the link"));

    // The client gets a plain pointer while link stays the owner. Locals are destroyed in reverse
    // order, so on a return the log-off guard runs first, while client and driver still exist. The
    // result line has already been printed by then.
    PanelLinkClient client(link.get());
    const QString command = args.first();
    // hello is handled before the log-on, so it needs no password. On success it prints the
    // panel's answer as one line of JSON in place of a result line.
    if (command == QLatin1String("hello")) {
        QJsonObject answer;
        if (!client.hello(&answer))
            return report(-1, client.errorString());
        std::printf("%s\n", QJsonDocument(answer).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    // A log-on that fails returns before the guard below exists, so no log-off is sent for a right
    // that was never given. The fixed text is used only when the client left no text of its own.
    const int logon = client.logon(parser.value(QStringLiteral("user")).toInt(), qEnvironmentVariable("PANEL_LINK_PASSWORD"));
    if (logon != 0)
        return report(logon, client.errorString().isEmpty() ? QStringLiteral("logon refused") : client.errorString());
    // Whatever the command's way out, the right goes back with it.
    const auto logOff = qScopeGuard([&client] { client.logOff(); });
    if (command == QLatin1String("download") && args.size() == 2) {
        const QString kind = parser.isSet(QStringLiteral("firmware")) ? QStringLiteral("firmware") : QStringLiteral("project");
        // The option is in KiB/s and the client counts bytes: 64 becomes 65536. The default 0, and
        // text that is not a number, give 0 and so no pacing.
        client.setRateLimit(parser.value(QStringLiteral("rate")).toLongLong() * 1024);
        const int code = client.download(args.at(1), kind);
        return report(code, client.errorString());
    }
    if (command == QLatin1String("upload") && args.size() == 2)
        return report(client.upload(args.at(1)), client.errorString());
    // The number of operands picks the form of fetch: a folder alone lists its files, a folder
    // with name and target copies one file.
    if (command == QLatin1String("fetch") && args.size() == 2) {
        QList<QPair<QString, qint64>> files;
        const int code = client.fetchList(args.at(1), &files);
        // Whatever entries were received are printed before the result line, so the last line
        // still tells whether the list is complete.
        for (const auto &file : qAsConst(files))
            std::printf("file %s %lld\n", qPrintable(file.first), file.second);
        return report(code, client.errorString());
    }
    if (command == QLatin1String("fetch") && args.size() == 4)
        return report(client.fetch(args.at(1), args.at(2), args.at(3)), client.errorString());
    if (command == QLatin1String("tunnel") && args.size() == 2) {
        // This call blocks until the tunnel ends, so the port is told through the callback while
        // it runs. With --listen 0 that line is the only way to learn which port was taken, hence
        // the flush.
        const int code = client.tunnel(args.at(1).toInt(), parser.value(QStringLiteral("baud")).toInt(),
                                       quint16(parser.value(QStringLiteral("listen")).toUInt()), [](quint16 port) {
                                           std::printf("tunnel 127.0.0.1 %u\n", unsigned(port));
                                           std::fflush(stdout);
                                       });
        return report(code, client.errorString());
    }
    if (command == QLatin1String("factory") && args.size() == 1)
        return report(client.factoryTest(), client.errorString());
    if (command == QLatin1String("clock")) {
        // The shell passes date and time as two arguments unless they are quoted; joining them
        // with a space accepts both forms. With no time given, the PC's current local time is
        // used.
        const QDateTime when = args.size() > 1
            ? QDateTime::fromString(args.mid(1).join(QLatin1Char(' ')), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            : QDateTime::currentDateTime();
        return report(client.setClock(when), client.errorString());
    }
    parser.showHelp(2);
}
