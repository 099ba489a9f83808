#ifndef PROTOCOLTESTFIXTURE_H
#define PROTOCOLTESTFIXTURE_H

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CommunicationDevice.h"
#include "ErrorToString.h"
#include "FrameBytes.h"
#include "RecordingDeviceManager.h"
#include "ScriptedLine.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

// What the protocol device tests share: a device manager installed for the
// whole test program and, for each test function, a scripted line, the
// device under test on it and the tags it plans. A test class derives from
// it next to QObject and calls it from initTestCase(), cleanupTestCase(),
// init() and cleanup(). The checks below share the steps the tests repeat:
// a planned frame, a read, a refused answer, a write and the Modbus areas.
template <class Device = UDRuntime::CommunicationDevice, class Manager = RecordingDeviceManager>
class ProtocolTestFixture
{
protected:
    // Device settings in the order the device manager gives them.
    using Settings = std::vector<std::pair<const char *, QVariant>>;

    void installManager()
    {
        m_manager = std::make_unique<Manager>();
        UD::UnifiedDevices::setUd(m_manager.get());
    }

    void removeManager()
    {
        UD::UnifiedDevices::setUd(nullptr);
        m_manager.reset();
    }

    // A fresh line and, when one is given, the device on it with `settings`.
    void startTest(std::unique_ptr<Device> device = {}, const Settings &settings = {})
    {
        m_line = std::make_unique<ScriptedLine>();
        m_device = std::move(device);
        if (m_device)
            setUp(*m_device, settings);
        m_manager->clearRecords();
    }

    // The plan goes back before its device goes, the tags after it; every
    // container handed out must have come back.
    void endTest()
    {
        m_stand.releasePlan();
        m_device.reset();
        m_stand.tags.clear();
        m_line.reset();
        QCOMPARE(m_manager->containersInUse(), 0);
    }

    void setUp(UDRuntime::CommunicationDevice &device, const Settings &settings) const
    {
        for (const auto &setting : settings)
            device.setProperty(setting.first, setting.second);
        device.setPhysicalDevice(m_line.get());
    }

    // The Modbus area rows 32 to 41, and none either side, of `device`
    // (addresses from 0) and of `base1` (addresses from 1), asked for `tag`.
    static void expectModbusAreas(const UDRuntime::CommunicationDevice &device,
                                  const UDRuntime::CommunicationDevice &base1, UDRuntime::TagNode &tag)
    {
        const int unitSizes[] = { 0, 0, 0, 2, 2, 2, 2, 2, 0, 0 };
        for (int area = 31; area <= 42; ++area) {
            tag.area = area;
            AddrTypeInfo info;
            AddrTypeInfo info1;
            const bool known = area >= 32 && area <= 41;
            QCOMPARE(device.tagPhysicalInfo(&tag, CmdOP_Read, info), known);
            QCOMPARE(base1.tagPhysicalInfo(&tag, CmdOP_Write, info1), known);
            if (!known)
                continue;
            QCOMPARE(info.unitSize, unitSizes[area - 32]);
            QCOMPARE(info.elementCount, 65536);
            QCOMPARE(info.protocolStart, 0);
            QCOMPARE(info.hmiStart, 0);
            QCOMPARE(info1.unitSize, info.unitSize);
            QCOMPARE(info1.hmiStart, 1);
        }
    }

    // The columns a table of one-tag cases starts with: the model the test's
    // own start() takes, then the tag's area, address, type and count.
    static void addTagColumns()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
    }

    // The tag of the current row of such a table.
    UDRuntime::TagNode *addRowTag()
    {
        QFETCH(int, area);
        QFETCH(int, address);
        QFETCH(int, type);
        QFETCH(int, count);
        return m_stand.addTag(area, address, TagDataType(type), count);
    }

    // The container holds one frame, `request`, and waits for `ackLen` bytes.
    static void expectOneFrame(const UDRuntime::CMDContainer &c, const QByteArray &request, int ackLen)
    {
        QCOMPARE(c.cmdCount(), 1);
        QCOMPARE(frameBytes(c.cmdAt(0)).toHex(' '), request.toHex(' '));
        QCOMPARE(c.cmdAt(0)->ackLen(), ackLen);
    }

    // `answer` is taken: one request goes out, and `tag` holds `data` without
    // error (in the front of its buffer: a bit tag keeps a byte per bit).
    void expectRead(UDRuntime::CommunicationDevice &device, UDRuntime::CMDContainer &c, const QByteArray &answer,
                    const UDRuntime::TagNode &tag, const QByteArray &data)
    {
        m_line->queueAnswer(answer);
        QVERIFY(device.handleCmd(c));
        QCOMPARE(m_line->requests().size(), 1);
        QCOMPARE(tag.readError, UDRuntime::Error());
        QCOMPARE(tag.readDataCopy().left(data.size()).toHex(' '), data.toHex(' '));
    }

    // `answer` is refused: the exchange fails with `error` for the device
    // manager, and `tag` keeps the data it held.
    void expectRefused(UDRuntime::CommunicationDevice &device, UDRuntime::CMDContainer &c, const QByteArray &answer,
                       const UDRuntime::Error &error, const UDRuntime::TagNode &tag, const QByteArray &before)
    {
        m_line->queueAnswer(answer);
        QVERIFY(!device.handleCmd(c));
        QVERIFY(!m_manager->deviceErrors().isEmpty());
        QCOMPARE(m_manager->deviceErrors().first(), error);
        QCOMPARE(tag.readDataCopy().toHex(' '), before.toHex(' '));
    }

    // `tag` gets `value` to write over a stale error, and is planned: the one
    // container, or null.
    UDRuntime::CMDContainer *planWrite(UDRuntime::CommunicationDevice &device, UDRuntime::TagNode &tag,
                                       const QByteArray &value)
    {
        tag.writeError = UDRuntime::Error(1, 4);
        tag.setWriteData(value.constData(), value.size());
        return m_stand.planOne(device, CmdOP_Write, value);
    }

    // How a one-tag case plans its tag: a read, a write of the value, or a
    // write of the value into one bit of the tag.
    enum PlanOp { Read, Write, BitWrite };

    // `tag` planned as `op` asks (`bit` for a bit write): the one container, or null.
    UDRuntime::CMDContainer *planOp(int op, UDRuntime::TagNode *tag, int bit, const QByteArray &value)
    {
        if (op == Read)
            return m_stand.planOne(*m_device, CmdOP_Read);
        if (op == Write)
            return planWrite(*m_device, *tag, value);
        return m_stand.planBitWrite(*m_device, tag, bit, value);
    }

    // `answer` is taken: one request goes out and the stale error is cleared.
    void expectWritten(UDRuntime::CommunicationDevice &device, UDRuntime::CMDContainer &c, const QByteArray &answer,
                       const UDRuntime::TagNode &tag)
    {
        m_line->queueAnswer(answer);
        QVERIFY(device.handleCmd(c));
        QCOMPARE(m_line->requests().size(), 1);
        QCOMPARE(tag.writeError, UDRuntime::Error());
    }

    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<ScriptedLine> m_line;
    std::unique_ptr<Device> m_device;
    TagPlanStand m_stand;
};

#endif
