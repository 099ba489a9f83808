// A Brisk multi-item read over a socat pseudo-terminal: the one list frame of
// 20 one-word tags and 9 single bits (the most items one list takes: 8 bytes
// an item within 240) read again and again through the panel's road
// (ProtocolBrisk through the block-frame engine, on COM1 as the polling
// thread drives it) beside a bare loop that writes the same frame, reads
// each answer to its length with poll(2) and checks and takes it as a sound
// master must (CRC, station, the items echoed), against the same double
// (tests/support/g5m_brisk_double.py), in alternating slices of each turn. Figures:
// frames/s and CPU per frame of each, and the medians of the per-turn ratios.
//
//   bench_brisk_list [seconds per turn] [turns]
#include "AbstractCmd.h"
#include "BareLoopSeries.h"
#include "BenchDeviceManager.h"
#include "BareSerialLoop.h"
#include "CMDContainer.h"
#include "ComPhyDevice.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "DataChecker.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolBrisk.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "ZLinkCmd.h"

#include <QCoreApplication>

#include <cstring>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalCpu = 1.25;
constexpr double GoalRate = 0.9;
constexpr int Words = 20;
constexpr int Bits = 9;

int fail(const QString &what)
{
    std::fprintf(stderr, "bench_brisk_list: %s\n", qPrintable(what));
    return 2;
}

// The panel's road: ProtocolBrisk on COM1 with the list's tags.
class BriskRoad
{
public:
    ~BriskRoad() { close(); }

    bool open(QString *error)
    {
        m_transport.setProperty("baudRate", 115200);
        m_transport.setProperty("parity", QStringLiteral("none"));
        m_transport.setProperty("timeout", 500);
        m_device.setPhysicalDevice(&m_transport);
        m_device.setProperty("stationNum", 1);
        m_device.setProperty("timeout", 500);
        m_device.setProperty("resendCounts", 0);
        m_device.setProperty("commDelay", 0);
        m_device.setProperty("responseDelay", 0);
        m_driver.setRegistry(&m_manager);
        m_driver.setRunFlag(true);
        m_manager.addDriver(&m_driver);
        m_connection.attach(&m_driver, &m_device, "PLC", "Velantra BriskCom", QByteArray());
        m_manager.addConnection(&m_connection);
        m_manager.indexConnections();
        for (int i = 0; i < Words + Bits; ++i) {
            auto tag = std::make_unique<UDRuntime::TagNode>();
            tag->id = i + 1;
            tag->connectionId = 1;
            const bool word = i < Words;
            tag->dataType = word ? TagType_UInt16 : TagType_Bit;
            tag->count = 1;
            tag->area = word ? 37 : 32;
            tag->address = word ? i * 10 : i;
            tag->cycleTime = 0;
            tag->arrayCount = 1;
            tag->indexTagId = -1;
            tag->initData(tag->byteSize());
            m_manager.addTag(tag.get());
            m_list.push_back(tag.get());
            m_tags.push_back(std::move(tag));
        }
        UDRuntime::CmdMakeInfo info;
        info.device = &m_device;
        info.operationType = CmdOP_Read;
        info.tags = m_list.data();
        info.tagCount = int(m_list.size());
        if (!m_device.makeCmd(info, m_plan, false) || m_plan.size() != 1 || m_plan.first()->cmdCount() != 1
            || !dynamic_cast<ZLinkCmd *>(m_plan.first()->cmdAt(0))) {
            *error = QStringLiteral("the tags did not plan as one list");
            return false;
        }
        for (UDRuntime::CMDContainer *c : qAsConst(m_plan))
            c->setConnection(&m_connection);
        if (!m_transport.open()) {
            *error = QStringLiteral("COM1 did not open");
            return false;
        }
        return true;
    }

    const UDRuntime::AbstractCmd &frame() const { return *m_plan.first()->cmdAt(0); }
    QByteArray value(int tag) const { return m_tags[size_t(tag)]->readDataCopy(); }

    ExchangeTurn run(double seconds)
    {
        UDRuntime::CMDContainer &list = *m_plan.first();
        return ExchangeTurn::runFor(seconds, [&] { return m_device.handleCmd(list); });
    }

    void close()
    {
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        m_transport.close();
    }

private:
    // As the runtime's manager: results go to the connection, none is kept.
    BenchDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    ComPhyDevice m_transport{ 1 };
    ProtocolBrisk m_device{ 1 };
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    std::vector<UDRuntime::TagNode *> m_list;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

quint32 le32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The bare loop's judgement, as any sound master takes a list answer: the
// station and function of the request, a good CRC, the request's item count,
// every item echoing its request and its data inside the answer, which is
// then taken out into the values.
class BriskAnswer
{
public:
    explicit BriskAnswer(const QByteArray &request) : m_request(request) {}

    bool operator()(const char *bytes, int size)
    {
        const auto *answer = reinterpret_cast<const unsigned char *>(bytes);
        const auto *request = reinterpret_cast<const unsigned char *>(m_request.constData());
        if (size < 8 || answer[0] != request[0] || answer[1] != 0x41)
            return false;
        if (DataChecker::crc16(answer, unsigned(size - 2)) != (answer[size - 2] | answer[size - 1] << 8))
            return false;
        const quint32 items = le32(answer + 2);
        if (items != le32(request + 2) || m_request.size() < int(8 * (items + 1)))
            return false;
        const int end = size - 2;
        int pos = 6;
        int taken = 0;
        for (quint32 i = 0; i < items; ++i) {
            if (pos + 8 > end || std::memcmp(answer + pos, request + 6 + 8 * i, 8) != 0)
                return false;
            const quint32 bits = le32(answer + pos + 4);
            const int data = bits == 1 ? 1 : int(bits / 8);
            pos += 8;
            if (bits == 0 || pos + data > end || taken + data > int(sizeof m_values))
                return false;
            std::memcpy(m_values + taken, answer + pos, size_t(data));
            pos += data;
            taken += data;
        }
        return pos == end;
    }

private:
    const QByteArray m_request;
    unsigned char m_values[256] = {};
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? qMax(0.1, QByteArray(argv[1]).toDouble()) : 0.5;
    const int turns = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 10;

    PanelRootDir root;
    PtyPair pty;
    if (!root.isValid() || !pty.start() || !root.link(QStringLiteral("/dev/ttyS1"), pty.first()))
        return fail(QStringLiteral("no pty: ") + pty.errorString());
    PeerProcess brisk(QStringLiteral("/usr/bin/python3"),
                      QStringList{ QStringLiteral(PANEL_G5M_BRISK_DOUBLE), QStringLiteral("brisk"), pty.second() });
    if (!brisk.start())
        return fail(brisk.errorString());
    brisk.request(QStringLiteral("set w 4194304 0xa55a"));

    BriskRoad panel;
    QString error;
    if (!panel.open(&error))
        return fail(error);
    const UDRuntime::AbstractCmd &list = panel.frame();
    const QByteArray request(reinterpret_cast<const char *>(list.sendData()), list.sendDataSize());
    BriskAnswer answer(request);
    const auto isAnswer = [&answer](const char *bytes, int size) { return answer(bytes, size); };
    BareSerialLoop bare;
    if (!bare.open(pty.first(), request, list.ackLen()))
        return fail(QStringLiteral("the bare loop could not open the pty"));
    panel.run(0.2);
    if (bare.run(0.2, isAnswer).frames == 0)
        return fail(QStringLiteral("the bare loop takes no answer"));
    if (panel.value(0) != QByteArray("\x5A\xA5", 2))
        return fail(QStringLiteral("the panel's road does not read the preset word"));

    std::printf("Brisk list of %d words and %d bits (%d-byte frame, %d-byte answer) on a socat pty, %d turns of %.1f s\n",
                Words, Bits, list.sendDataSize(), list.ackLen(), turns, seconds);
    BareLoopSeries series(GoalRate, GoalCpu);
    series.run(panel, bare, isAnswer, seconds, turns);
    panel.close();
    series.printMedians();
    printLoadAverage();
    brisk.writeLine(QStringLiteral("quit"));
    return 0;
}
