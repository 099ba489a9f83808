// Modbus RTU exchange over a socat pty: frames per second of the panel's road
// (ProtocolModbusRtu through the block-frame engine, the serial transport and
// the connection's error handling) beside a bare libmodbus master doing the
// same reads over the same kind of pty against the same slave program, in the
// same run. The two take turns so that both see the same machine load.
//
//   bench_rtu_exchange [seconds per turn] [registers per read] [turns]
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProtocolModbusRtu.h"
#include "PtyPair.h"
#include "SerialRoad.h"
#include "TurnSeries.h"

#include <QCoreApplication>

#include <modbus/modbus.h>

#include <cstdlib>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalRatio = 0.95;
// CPU per frame of the panel against bare libmodbus.
constexpr double GoalCpuFactor = 1.25;
constexpr int Baud = 115200;
constexpr int FirstRegister = 100;

// The reference: libmodbus's own RTU master, reading the same registers.
class BareMaster
{
public:
    ~BareMaster()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }

    bool open(const QString& tty, int registers)
    {
        m_registers = registers;
        m_buffer.resize(size_t(registers));
        m_ctx = modbus_new_rtu(qPrintable(tty), Baud, 'N', 8, 1);
        if (!m_ctx)
            return false;
        modbus_set_slave(m_ctx, 1);
        modbus_set_response_timeout(m_ctx, 0, 500000);
        return modbus_connect(m_ctx) == 0;
    }

    ExchangeTurn run(double seconds)
    {
        return ExchangeTurn::runFor(seconds, [&] {
            return modbus_read_registers(m_ctx, FirstRegister, m_registers, m_buffer.data()) == m_registers;
        });
    }

    quint16 first() const { return m_buffer.empty() ? 0 : m_buffer.front(); }

private:
    modbus_t* m_ctx = nullptr;
    int m_registers = 0;
    std::vector<uint16_t> m_buffer;
};

int fail(const QString& what)
{
    std::fprintf(stderr, "bench_rtu_exchange: %s\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int registers = argc > 2 ? qBound(1, QByteArray(argv[2]).toInt(), 125) : 100;
    const int turns = argc > 3 ? qMax(1, QByteArray(argv[3]).toInt()) : 10;

    PanelRootDir root;
    PtyPair panelLine;
    PtyPair bareLine;
    if (!root.isValid() || !panelLine.start() || !bareLine.start())
        return fail(QStringLiteral("no pty pair: %1%2").arg(panelLine.errorString(), bareLine.errorString()));
    // The panel opens its serial port "COM1" by its board path.
    if (!root.link(QStringLiteral("/dev/ttyS1"), panelLine.first()))
        return fail(QStringLiteral("cannot link COM1"));

    ModbusTestServer panelServer;
    ModbusTestServer bareServer;
    const QString preset = ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, FirstRegister, {0xA55A});
    if (!panelServer.startRtu(panelLine.second(), Baud, 'N', 1, {preset})
        || !bareServer.startRtu(bareLine.second(), Baud, 'N', 1, {preset}))
        return fail(panelServer.errorString() + bareServer.errorString());

    SerialRoad panel(new ProtocolModbusRtu(1), "MODBUS");
    BareMaster bare;
    QString error;
    if (!panel.open(FirstRegister, registers, Baud, &error))
        return fail(error);
    if (!bare.open(bareLine.first(), registers))
        return fail(QStringLiteral("libmodbus master did not open %1").arg(bareLine.first()));

    // A short warm-up of both roads.
    panel.run(0.2);
    bare.run(0.2);
    if (panel.lastAnswer().left(2) != QByteArray("\x5A\xA5", 2) || bare.first() != 0xA55A)
        return fail(QStringLiteral("the answers do not carry the preset register"));

    std::printf("Modbus RTU over a socat pty, read of %d holding registers (%d-byte answer), %d turns of %.1f s\n",
                registers, 5 + 2 * registers, turns, seconds);
    // Short alternating turns: a busy machine slows both roads alike, and
    // the median of the per-turn ratios sees through the bursts.
    TurnSeries series;
    for (int i = 0; i < turns; ++i) {
        const ExchangeTurn p = panel.run(seconds);
        const ExchangeTurn b = bare.run(seconds);
        series.add(p, b);
        std::printf("turn %2d: panel %8.1f frames/s (%6.1f us CPU/frame)   libmodbus %8.1f frames/s (%6.1f us "
                    "CPU/frame)   ratio %.3f   load %.1f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(), series.lastRateRatio(),
                    loadAverageNow());
    }
    panel.close();

    const double ratio = series.rateRatio();
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "panel road (median)", series.panelRate(),
                series.panelCpu());
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "bare libmodbus (median)", series.referenceRate(),
                series.referenceCpu());
    std::printf("%-32s %10.3f   goal >= %.2f %s\n", "ratio (median of turns)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    const double bareMedianCpu = series.referenceCpu();
    const double cpuFactor = bareMedianCpu > 0 ? series.panelCpu() / bareMedianCpu : 0.0;
    std::printf("%-32s %10.3f   goal <= %.2f %s\n", "CPU per frame, panel / libmodbus", cpuFactor, GoalCpuFactor,
                cpuFactor > 0 && cpuFactor <= GoalCpuFactor ? "(met)" : "(MISSED)");
    if (series.failures())
        std::printf("failed exchanges: %ld\n", series.failures());
    printLoadAverage();
    return 0;
}
