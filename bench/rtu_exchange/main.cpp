// Modbus RTU exchange over a socat pty: frames per second of the panel's road
// (ProtocolModbusRtu through the block-frame engine, the serial transport and
// the connection's error handling) beside a bare libmodbus master doing the
// same reads over the same kind of pty against the same slave program, in the
// same run. The two take turns so that both see the same machine load.
//
//   bench_rtu_exchange [seconds per turn] [registers per read] [turns]
#include "ComPhyDevice.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProtocolModbusRtu.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <modbus/modbus.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 0.9;
constexpr int Baud = 115200;
constexpr int FirstRegister = 100;

struct Turn
{
    long frames = 0;
    long failures = 0;
    double seconds = 0;
    double cpuSeconds = 0;   // user and system time of the exchanging thread
    double rate() const { return seconds > 0 ? frames / seconds : 0; }
    double cpuMicrosPerFrame() const { return frames > 0 ? cpuSeconds * 1e6 / frames : 0; }
};

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs exchange() until the time is up, counting answered frames.
template <typename Exchange>
Turn runFor(double seconds, Exchange exchange)
{
    Turn turn;
    QElapsedTimer timer;
    const double cpu0 = threadCpuSeconds();
    timer.start();
    const qint64 limit = qint64(seconds * 1e9);
    while (timer.nsecsElapsed() < limit) {
        if (exchange())
            ++turn.frames;
        else
            ++turn.failures;
    }
    turn.seconds = double(timer.nsecsElapsed()) / 1e9;
    turn.cpuSeconds = threadCpuSeconds() - cpu0;
    return turn;
}

// The panel's side: one connection with one block of registers, run frame
// after frame through handleCmd as the polling thread would, without pauses.
class PanelRoad
{
public:
    bool open(int registers, QString* error)
    {
        m_transport = std::make_unique<ComPhyDevice>(1);
        m_transport->setProperty("baudRate", Baud);
        m_transport->setProperty("parity", QStringLiteral("none"));
        m_transport->setProperty("timeout", 500);
        m_device = std::make_unique<ProtocolModbusRtu>(1);
        m_device->setPhysicalDevice(m_transport.get());
        m_device->setProperty("stationNum", 1);
        m_device->setProperty("readCount", registers);
        m_device->setProperty("timeout", 500);
        m_device->setProperty("resendCounts", 0);
        // A pty has no line timing: no silent interval before or after a
        // frame for this run (the driver's own setter would put the line's
        // 3.5-character default in place of 0).
        m_device->UDRuntime::BlockFrameDevice::setProperty("commDelay", 0);
        m_device->UDRuntime::BlockFrameDevice::setProperty("responseDelay", 0);

        // The engine asks whether the connection's polling thread runs; this
        // bench drives the exchange itself, so the thread only carries the flag.
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, m_device.get(), "PLC", "MODBUS", QByteArray());
        m_manager.addConnection(&m_connection);

        m_tag.id = 1;
        m_tag.connectionId = 1;
        m_tag.dataType = TagType_Int16;
        m_tag.count = registers;
        m_tag.area = 36;   // holding registers
        m_tag.address = FirstRegister;
        m_tag.cycleTime = 0;
        m_tag.arrayCount = registers;
        m_tag.initData(m_tag.byteSize());
        m_manager.addTag(&m_tag);

        UDRuntime::TagNode* tags[] = {&m_tag};
        UDRuntime::CmdMakeInfo info;
        info.device = m_device.get();
        info.operationType = CmdOP_Read;
        info.tags = tags;
        info.tagCount = 1;
        if (!m_device->makeCmd(info, m_plan, false) || m_plan.size() != 1 || m_plan.first()->cmdCount() != 1) {
            *error = QStringLiteral("the block did not plan as one frame");
            return false;
        }
        m_plan.first()->setConnection(&m_connection);
        if (!m_transport->open()) {
            *error = QStringLiteral("COM1 did not open");
            return false;
        }
        return true;
    }

    Turn run(double seconds)
    {
        UDRuntime::CMDContainer& block = *m_plan.first();
        const Turn turn = runFor(seconds, [&] { return m_device->handleCmd(block); });
        m_manager.clearRecords();
        return turn;
    }

    QByteArray lastAnswer() const { return m_tag.readDataCopy(); }

    void close()
    {
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        if (m_transport)
            m_transport->close();
    }

private:
    TestDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    UDRuntime::TagNode m_tag;
    std::unique_ptr<ComPhyDevice> m_transport;
    std::unique_ptr<ProtocolModbusRtu> m_device;
    QVector<UDRuntime::CMDContainer*> m_plan;
};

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

    Turn run(double seconds)
    {
        return runFor(seconds, [&] {
            return modbus_read_registers(m_ctx, FirstRegister, m_registers, m_buffer.data()) == m_registers;
        });
    }

    quint16 first() const { return m_buffer.empty() ? 0 : m_buffer.front(); }

private:
    modbus_t* m_ctx = nullptr;
    int m_registers = 0;
    std::vector<uint16_t> m_buffer;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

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

    PanelRoad panel;
    BareMaster bare;
    QString error;
    if (!panel.open(registers, &error))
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
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    std::vector<double> ratios;
    std::vector<double> panelCpu;
    std::vector<double> bareCpu;
    long failures = 0;
    for (int i = 0; i < turns; ++i) {
        const Turn p = panel.run(seconds);
        const Turn b = bare.run(seconds);
        panelRates.push_back(p.rate());
        bareRates.push_back(b.rate());
        ratios.push_back(b.rate() > 0 ? p.rate() / b.rate() : 0.0);
        panelCpu.push_back(p.cpuMicrosPerFrame());
        bareCpu.push_back(b.cpuMicrosPerFrame());
        failures += p.failures + b.failures;
        std::printf("turn %2d: panel %8.1f frames/s (%6.1f us CPU/frame)   libmodbus %8.1f frames/s (%6.1f us "
                    "CPU/frame)   ratio %.3f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(), ratios.back());
    }
    panel.close();

    const double ratio = median(ratios);
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "panel road (median)", median(panelRates),
                median(panelCpu));
    std::printf("%-32s %10.1f frames/s %8.1f us CPU/frame\n", "bare libmodbus (median)", median(bareRates),
                median(bareCpu));
    std::printf("%-32s %10.3f   goal >= %.2f %s\n", "ratio (median of turns)", ratio, GoalRatio,
                ratio >= GoalRatio ? "(met)" : "(MISSED)");
    if (failures)
        std::printf("failed exchanges: %ld\n", failures);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("machine load average during the run: %.1f (on %d processors)\n", load[0], QThread::idealThreadCount());
    return 0;
}
