// Time-server exchange: passes of NTPClient (request, checked answer, the
// panel's clock set through the recording runner) against a chronyd of its
// own on loopback, beside a bare loop that sends the same 48 bytes on a
// connected UDP socket and waits for the answer. Passes alternate (the client
// first on even passes); each turn prints both medians and their ratio with
// the load average, the goal is on the median of the turn ratios. Every
// clock set must lie within 1 s of the server's time in the panel's zone.
//
//   bench_ntp_exchange [turns] [passes per turn]
#include "CommandRunner.h"
#include "FreePort.h"
#include "BenchFigures.h"
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
#include "NTPClient.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double GoalRatio = 1.5;
constexpr int ZoneHours = 8;

std::unique_ptr<PeerProcess> startChronyd(const QTemporaryDir &folder, quint16 port)
{
    const QString chronyd = QStandardPaths::findExecutable(QStringLiteral("chronyd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (chronyd.isEmpty())
        return nullptr;
    QFile file(folder.filePath(QStringLiteral("chrony.conf")));
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // Its own time, on loopback only; no clock control, no command port, no pool.
    file.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                              "bindcmdaddress /\npidfile %2/chronyd.pid\n")
                   .arg(port)
                   .arg(folder.path())
                   .toLatin1());
    file.close();
    QStringList arguments{ QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("-f"), file.fileName() };
    if (::geteuid() == 0)
        arguments << QStringLiteral("-u") << QStringLiteral("root");
    auto server = std::make_unique<PeerProcess>(chronyd, arguments);
    return server->start(QString()) ? std::move(server) : nullptr;
}

// The reference: one request on a connected socket and its answer, 1 s bound.
class BareExchange
{
public:
    explicit BareExchange(quint16 port)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_socket, reinterpret_cast<const sockaddr *>(&server), sizeof server);
    }
    ~BareExchange() { ::close(m_socket); }

    bool pass(const QByteArray &request)
    {
        if (::send(m_socket, request.constData(), size_t(request.size()), 0) != request.size())
            return false;
        pollfd wait { m_socket, POLLIN, 0 };
        if (::poll(&wait, 1, 1000) != 1)
            return false;
        return ::recv(m_socket, m_answer, sizeof m_answer, 0) == 48;
    }

private:
    int m_socket = -1;
    char m_answer[64];
};

} // namespace

int main(int argc, char **argv)
{
    // The panel's processes run with TZ from the board's zone file (the
    // shell profile exports it): without it the C library looks at
    // /etc/localtime at every local-time conversion.
    qputenv("TZ", "UTC+08:00");
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int passes = argc > 2 ? std::max(1, atoi(argv[2])) : 40;
    QTemporaryDir folder;
    const quint16 port = freePort();
    const std::unique_ptr<PeerProcess> chronyd = startChronyd(folder, port);
    if (!chronyd) {
        std::printf("chronyd is not installed or did not start (scripts/deps.sh installs chrony)\n");
        return 1;
    }
    PanelRootDir root;
    PanelInstall install(root);
    RuntimeSettings::setSystemSettingsFolder(install.programFolder());
    HMIMetaInfo::setProjectPath(install.projectFolder());
    root.writeFile(QStringLiteral("/etc/timezone"), "export TZ='UTC+08:00'\n");
    RuntimeSettings::setValue("NTP/Enable", false);
    RuntimeSettings::setValue("NTP/ServerAdress", QStringLiteral("127.0.0.1"));
    RuntimeSettings::setValue("NTP/Cycle", 5);
    qputenv("PANEL_NTP_PORT", QByteArray::number(port));
    RecordingCommandRunner clock;
    CommandRunner::setInstance(&clock);

    NTPClient client;
    BareExchange bare(port);
    const QByteArray request = NTPClient::makeRequest(QDateTime::currentMSecsSinceEpoch());
    // chronyd may take a moment before it answers.
    QElapsedTimer warm;
    warm.start();
    while (!client.runOnePass() && warm.elapsed() < 10000)
        ::usleep(200000);

    std::printf("ntp_exchange: %d turns of %d passes, NTPClient against chronyd on loopback vs a bare UDP loop\n",
                turns, passes);
    std::vector<double> turnRatios;
    long failures = 0;
    long outsideSecond = 0;
    QElapsedTimer timer;
    for (int turn = 0; turn < turns; ++turn) {
        std::vector<double> panelUs, bareUs;
        for (int i = 0; i < passes; ++i) {
            const bool panelFirst = i % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool panel = (side == 0) == panelFirst;
                clock.clear();
                timer.start();
                const bool ok = panel ? client.runOnePass() : bare.pass(request);
                const double us = timer.nsecsElapsed() / 1000.0;
                if (!ok)
                    ++failures;
                (panel ? panelUs : bareUs).push_back(us);
                if (!panel || !ok)
                    continue;
                // The clock set: within 1 s of the server's time in the panel's zone.
                const QStringList set = clock.commandLines().filter(QStringLiteral("date -s"));
                const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(ZoneHours * 3600);
                const QDateTime wall = set.isEmpty() ? QDateTime()
                                                     : QDateTime::fromString(set.first().mid(8), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                if (!wall.isValid() || qAbs(QDateTime(wall.date(), wall.time(), Qt::UTC).secsTo(expected)) > 1)
                    ++outsideSecond;
            }
        }
        const double ratio = BenchFigures::median(bareUs) > 0 ? BenchFigures::median(panelUs) / BenchFigures::median(bareUs) : 0;
        turnRatios.push_back(ratio);
        std::printf("turn %d: NTPClient pass %.1f us, bare pass %.1f us (medians), ratio %.2f, load %.1f\n", turn + 1,
                    BenchFigures::median(panelUs), BenchFigures::median(bareUs), ratio, loadAverageNow());
    }
    const double ratio = BenchFigures::median(turnRatios);
    std::printf("median ratio %.2f; failed passes %ld; clock sets off by more than 1 s: %ld\n", ratio, failures,
                outsideSecond);
    printLoadAverage();
    const bool met = ratio > 0 && ratio <= GoalRatio && outsideSecond == 0 && failures == 0;
    std::printf("goal: NTPClient pass <= %.1fx bare, every clock set within 1 s: %s\n", GoalRatio, met ? "met" : "missed");
    CommandRunner::setInstance(nullptr);
    return 0;
}
