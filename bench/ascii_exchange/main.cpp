// Modbus ASCII exchange over a socat pty: frames per second of the panel's
// road (ProtocolModbusAscii through the block-frame engine and the serial
// transport) beside pymodbus's own ASCII master doing the same reads, each
// against its own pymodbus slave on the same kind of pty, in the same run.
// The two take turns so that both see the same machine load; reads of 10 and
// of 100 holding registers.
//
//   bench_ascii_exchange [seconds per turn] [turns]
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolModbusAscii.h"
#include "PtyPair.h"
#include "SerialRoad.h"
#include "TurnSeries.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 1.0;
constexpr int Baud = 115200;
constexpr int FirstRegister = 100;

// pymodbus's Modbus ASCII master, in its own process, one turn per request.
class PymodbusMaster
{
public:
    bool open(const QString &tty, int registers, QString *error)
    {
        m_peer = std::make_unique<PeerProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{ PeerProcess::testProgram(QStringLiteral("pymodbus_ascii_client.py")), tty,
                         QString::number(registers), QString::number(FirstRegister) });
        if (m_peer->start(QStringLiteral("ready"), 20000))
            return true;
        *error = m_peer->errorString();
        return false;
    }

    ExchangeTurn run(double seconds)
    {
        ExchangeTurn turn;
        // "turn FRAMES FAILURES SECONDS CPU_SECONDS"
        const QStringList words = m_peer->request(QStringLiteral("run %1").arg(seconds), int(seconds * 1000) + 5000)
                                      .split(QLatin1Char(' '));
        if (words.size() != 5 || words.first() != QLatin1String("turn"))
            return turn;
        turn.frames = words.at(1).toLong();
        turn.failures = words.at(2).toLong();
        turn.seconds = words.at(3).toDouble();
        turn.cpuSeconds = words.at(4).toDouble();
        return turn;
    }

private:
    std::unique_ptr<PeerProcess> m_peer;
};

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_ascii_exchange: %s\n", qPrintable(what));
    return 2;
}

// Alternating turns of both roads for one read size; false when a road failed.
bool compare(int registers, double seconds, int turns)
{
    PanelRootDir root;
    PtyPair panelLine;
    PtyPair clientLine;
    if (!root.isValid() || !panelLine.start() || !clientLine.start()
        || !root.link(QStringLiteral("/dev/ttyS1"), panelLine.first())) {
        fail(QStringLiteral("no pty pair: %1%2").arg(panelLine.errorString(), clientLine.errorString()));
        return false;
    }
    ModbusTestServer panelServer;
    ModbusTestServer clientServer;
    const QStringList preset{ QStringLiteral("--set"), QStringLiteral("hr:%1=0xA55A").arg(FirstRegister) };
    if (!panelServer.startPymodbus(ModbusTestServer::Ascii, panelLine.second(), preset)
        || !clientServer.startPymodbus(ModbusTestServer::Ascii, clientLine.second(), preset)) {
        fail(panelServer.errorString() + clientServer.errorString());
        return false;
    }

    SerialRoad panel(new ProtocolModbusAscii(1), "MODBUS ASCII");
    PymodbusMaster reference;
    QString error;
    if (!panel.open(FirstRegister, registers, Baud, &error) || !reference.open(clientLine.first(), registers, &error)) {
        fail(error);
        return false;
    }
    // A short warm-up of both roads.
    panel.run(0.2);
    if (panel.lastAnswer().left(2) != QByteArray("\x5A\xA5", 2) || reference.run(0.2).frames == 0) {
        fail(QStringLiteral("the answers do not carry the preset register"));
        return false;
    }

    std::printf("\nModbus ASCII over a socat pty, read of %d holding registers (%d-character answer), %d turns of "
                "%.1f s\n",
                registers, 4 * registers + 11, turns, seconds);
    TurnSeries series;
    for (int i = 0; i < turns; ++i) {
        const ExchangeTurn p = panel.run(seconds);
        const ExchangeTurn r = reference.run(seconds);
        series.add(p, r);
        std::printf("turn %2d: panel %8.1f frames/s (%7.1f us CPU/frame)   pymodbus %8.1f frames/s (%7.1f us "
                    "CPU/frame)   ratio %.3f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), r.rate(), r.cpuMicrosPerFrame(), series.lastRateRatio());
    }
    panel.close();

    const double ratio = series.rateRatio();
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "panel road (median)", series.panelRate(),
                series.panelCpu());
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "pymodbus master (median)", series.referenceRate(),
                series.referenceCpu());
    std::printf("%-32s %10.3f   goal >= %.2f %s\n", "ratio (median of turns)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (series.failures())
        std::printf("failed exchanges: %ld\n", series.failures());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;
    for (const int registers : { 10, 100 }) {
        if (!compare(registers, seconds, turns))
            return 2;
    }
    printLoadAverage();
    return 0;
}
