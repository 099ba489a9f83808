// A Brisk multi-item read over a socat pseudo-terminal: the one list frame of
// 20 one-word tags and 9 single bits (the most items one list takes: 8 bytes
// an item within 240) read again and again through the panel's road
// (ProtocolBrisk through the block-frame engine, on COM1 as the polling
// thread drives it) beside a bare loop that writes the same frame and reads
// each answer to its length with poll(2), against the same double
// (tests/support/g5m_brisk_double.py), in alternating turns. Figures:
// frames/s and CPU per frame of each, and the medians of the per-turn ratios.
//
//   bench_brisk_list [seconds per turn] [turns]
#include "AbstractCmd.h"
#include "BareLoopSeries.h"
#include "BareSerialLoop.h"
#include "CMDContainer.h"
#include "ComPhyDevice.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "ExchangeTurn.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProtocolBrisk.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "TestDeviceManager.h"
#include "ZLinkCmd.h"

#include <QCoreApplication>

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
        const ExchangeTurn turn = ExchangeTurn::runFor(seconds, [&] { return m_device.handleCmd(list); });
        m_manager.clearRecords();
        return turn;
    }

    void close()
    {
        m_manager.releaseContainers(m_plan);
        m_driver.setRunFlag(false);
        m_transport.close();
    }

private:
    TestDeviceManager m_manager;
    CommDriver m_driver;
    CommConnection m_connection;
    ComPhyDevice m_transport{ 1 };
    ProtocolBrisk m_device{ 1 };
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    std::vector<UDRuntime::TagNode *> m_list;
    QVector<UDRuntime::CMDContainer *> m_plan;
};

bool isAnswer(const char *answer, int size)
{
    return size > 2 && answer[0] == 1 && quint8(answer[1]) == 0x41;
}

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
    BareSerialLoop bare;
    if (!bare.open(pty.first(), QByteArray(reinterpret_cast<const char *>(list.sendData()), list.sendDataSize()),
                   list.ackLen()))
        return fail(QStringLiteral("the bare loop could not open the pty"));
    panel.run(0.2);
    bare.run(0.2, isAnswer);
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
