#include "ComPortInfo.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "CommInterFace.h"
#include "ConnRecord.h"
#include "ConnectionStand.h"
#include "ReadInfo.h"
#include "TagAreaInfo.h"
#include "TagNode.h"
#include "WriteInfo.h"

#include <QtTest>

#include <memory>

namespace {

// The physical record sets up COM1 itself, apart from connection 1 that uses it. Ids 42 and 99 are
// absent on purpose of the tests below, which use them as unknown connections.
const char TwoConnections[] = R"({ "connections": { "records": [
    { "kind": "physical", "port": "COM1", "type": "SerialPort",
      "properties": [["baudRate", 19200], ["parity", "Even"], ["stopBits", 2], ["mode", "RS485"]] },
    { "id": 1, "name": "Line", "port": "COM1", "driver": "MODBUS", "properties": [["stationNum", 1]] },
    { "id": 2, "name": "Cell", "port": "Ethernet", "driver": "MODBUS TCP/IP" },
    { "id": 7, "name": "Spare", "port": "Ethernet", "driver": "MODBUS TCP/IP", "enabled": false } ] } })";

// Makes a tag outside the registry, owned by the test. The 2 bytes of data match one 16-bit
// element.
std::unique_ptr<UDRuntime::TagNode> makeTag(int id, int connectionId)
{
    auto tag = std::make_unique<UDRuntime::TagNode>();
    tag->id = id;
    tag->connectionId = connectionId;
    tag->dataType = TagType_UInt16;
    tag->count = 1;
    tag->area = 1;
    tag->initData(2);
    return tag;
}

} // namespace

class tst_CommInterFace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void guardedWriteOnOfflineConnectionIsRefused();
    void writeTagsAcrossConnectionsChangesNothing();
    void refusedReadGoesToReadError();
    void nullAndUnknownArguments();
    void connectionModeToggles();
    void stationNumberReachesDevice();
    void comPortConfigOfSharedPort();
    void connectionRecordCarriesState();
    void tagPhysicalInfoCopiesArea();
    void serialConnectionsStopAndStartByPort();

private:
    std::unique_ptr<ConnectionStand> m_stand;
    std::unique_ptr<CommInterFace> m_face;
};

void tst_CommInterFace::init()
{
    m_stand = std::make_unique<ConnectionStand>();
    QVERIFY(m_stand->load(ConnectionStand::parse(TwoConnections)));
    // The interface works on the stand's registry through a plain pointer, so the stand is made
    // first and cleanup() drops it last.
    m_face = std::make_unique<CommInterFace>(m_stand->registry.get());
}

void tst_CommInterFace::cleanup()
{
    m_face.reset();
    m_stand.reset();
}

void tst_CommInterFace::guardedWriteOnOfflineConnectionIsRefused()
{
    // Mode 1 takes the connection offline, which connectionMode() then reports as 4.
    m_face->setConnectionMode(2, 1);
    QCOMPARE(m_face->connectionMode(QStringLiteral("Cell")), 4);
    auto tag = makeTag(11, 2);
    tag->writeGuarded = 1;
    // Clears earlier reports, so the single one counted below must come from this write.
    m_stand->manager.clearRecords();
    const char data[2] = { 1, 2 };
    // 65538 is 0x10002, the same code that the tag's write error and tagWriteState() carry. A
    // refused guarded write therefore shows up in three places and in one report.
    QCOMPARE(m_face->writeTag(tag.get(), data, 2, WriteInfo()), 65538);
    QCOMPARE(tag->writeError, UDRuntime::Error(1, 0x10002));
    const auto reports = m_stand->manager.tagUpdates(11);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(int(reports.at(0).op), 101);
    QCOMPARE(m_face->tagWriteState(tag.get()), 0x10002);
}

void tst_CommInterFace::writeTagsAcrossConnectionsChangesNothing()
{
    // The two tags belong to different connections, so a batch for connection 1 has to be refused
    // as a whole: neither tag may be marked, not even the one that does belong to it.
    auto a = makeTag(21, 1);
    auto b = makeTag(22, 2);
    QCOMPARE(m_face->writeTags(1, { a.get(), b.get() }, WriteInfo()), -1);
    QCOMPARE(a->writeError, UDRuntime::Error());
    QCOMPARE(b->writeError, UDRuntime::Error());
    // An empty batch gives 2, unlike the -1 for a mixed batch or an unknown connection.
    QCOMPARE(m_face->writeTags(1, {}, WriteInfo()), 2);
    QCOMPARE(m_face->writeTags(42, { a.get() }, WriteInfo()), -1);
}

void tst_CommInterFace::refusedReadGoesToReadError()
{
    auto tag = makeTag(31, 7);   // connection 7 is disabled
    // Starts the write error from a known state, so the comparison after the read shows that the
    // refusal went to readError alone.
    tag->writeError = UDRuntime::Error(0, 0);
    QCOMPARE(m_face->readTag(tag.get(), ReadInfo()), -1);
    QCOMPARE(tag->readError, UDRuntime::Error(1, 0x1000A));
    QCOMPARE(tag->writeError, UDRuntime::Error());

    auto first = makeTag(32, 7);
    auto second = makeTag(33, 7);
    // In a batch the refusal is written to both tags, not just to the first.
    QCOMPARE(m_face->readTags(7, { first.get(), second.get() }, ReadInfo()), -1);
    QCOMPARE(first->readError, UDRuntime::Error(1, 0x1000A));
    QCOMPARE(second->readError, UDRuntime::Error(1, 0x1000A));
    // The tag made inline lives until the whole comparison has been evaluated, so its pointer is
    // valid during the call.
    QCOMPARE(m_face->readTags(7, { first.get(), makeTag(34, 2).get() }, ReadInfo()), -1);
}

void tst_CommInterFace::nullAndUnknownArguments()
{
    const char data[2] = { 0, 0 };
    // A null tag gives 2 for writes but -1 for a read, so callers cannot test for one common
    // failure value.
    QCOMPARE(m_face->writeTag(nullptr, data, 2, WriteInfo()), 2);
    QCOMPARE(m_face->readTag(nullptr, ReadInfo()), -1);
    QCOMPARE(m_face->writeTagBit(nullptr, 0, 1, data, 2, nullptr), 2);
    // A real tag whose connection does not exist. The plain write returns -1 and leaves the tag's
    // error untouched.
    auto orphan = makeTag(41, 99);
    QCOMPARE(m_face->writeTag(orphan.get(), data, 2, WriteInfo()), -1);
    QCOMPARE(orphan->writeError, UDRuntime::Error());
    WriteInfo info;
    // The bit write answers the same orphan with 0x10002 instead of -1, and info.op must read 102
    // afterwards although nothing was written.
    QCOMPARE(m_face->writeTagBit(orphan.get(), 3, 1, data, 2, &info), 65538);
    QCOMPARE(info.op, 102);
    QCOMPARE(m_face->connectionMode(QStringLiteral("nobody")), -1);
    QVERIFY(m_face->ipAddress(99).isEmpty());
    QCOMPARE(m_face->cancelUpdateReads(99), 0);
    QCOMPARE(m_face->freeProtocolWrite(99, data, 2), -1);
    char buffer[4];
    QCOMPARE(m_face->freeProtocolRead(99, buffer, 4, 1), -1);
    ConnRecord record;
    QVERIFY(!m_face->connectionRecord(99, &record));
}

void tst_CommInterFace::connectionModeToggles()
{
    CommConnection *connection = m_stand->registry->connection(2);
    const bool before = connection->isStopped();
    // Mode 2 flips the current state, so two calls lead back to the start. The test compares with
    // the state it found and does not assume one.
    m_face->setConnectionMode(2, 2);
    QCOMPARE(connection->isStopped(), !before);
    m_face->setConnectionMode(2, 2);
    QCOMPARE(connection->isStopped(), before);
    // A negative mode stops the connection and 0 runs it, whatever the state was before.
    m_face->setConnectionMode(2, -3);
    QVERIFY(connection->isStopped());
    m_face->setConnectionMode(2, 0);
    QVERIFY(!connection->isStopped());
}

void tst_CommInterFace::stationNumberReachesDevice()
{
    m_face->setStationNumber(1, 17);
    QCOMPARE(m_stand->registry->protocolDevice(1)->propertyValue("stationNum").toInt(), 17);
}

void tst_CommInterFace::comPortConfigOfSharedPort()
{
    ComPortInfo info;
    // Just the port set up by the physical record is found; 0 and 2 must return false.
    QVERIFY(!m_face->comPortConfig(2, &info));
    QVERIFY(!m_face->comPortConfig(0, &info));
    QVERIFY(m_face->comPortConfig(1, &info));
    QCOMPARE(info.baudRate, 19200);
    // The texts of the project arrive as numbers: "Even" as 2 and "RS485" as 1. The project gives
    // no dataBits, so the 8 is a default.
    QCOMPARE(int(info.parity), 2);
    QCOMPARE(int(info.stopBits), 2);
    QCOMPARE(int(info.mode), 1);
    QCOMPARE(int(info.dataBits), 8);
}

void tst_CommInterFace::connectionRecordCarriesState()
{
    // Taking the connection offline first gives the record an error and a state to carry.
    m_face->setConnectionMode(1, 1);
    ConnRecord record;
    QVERIFY(m_face->connectionRecord(1, &record));
    QCOMPARE(record.errorKind, 1);
    QCOMPARE(record.errorCode, 0x10008);
    // Both fields pack two values. The upper half here holds the state, 4 as connectionMode()
    // reports it, and the lower 16 bits below hold station 1 from the project.
    QCOMPARE(int(record.changedAndState >> 16), 4);
    QCOMPARE(int(record.stationAndErrorCount & 0xFFFF), 1);
}

void tst_CommInterFace::tagPhysicalInfoCopiesArea()
{
    auto tag = makeTag(51, 2);
    TagAreaInfo area;
    QVERIFY(m_face->tagPhysicalInfo(2, tag.get(), &area, true));
    // These are the figures CountedProtocolDevice fills in, so the call reached the device.
    // Connection 7 is disabled and must be refused although the tag is the same.
    QCOMPARE(area.hmiStart, 100);
    QCOMPARE(area.elementCount, 50);
    QCOMPARE(int(area.unitSize), 2);
    QVERIFY(!m_face->tagPhysicalInfo(7, tag.get(), &area, true));
}

void tst_CommInterFace::serialConnectionsStopAndStartByPort()
{
    CommConnection *line = m_stand->registry->connection(1);
    CommConnection *cell = m_stand->registry->connection(2);
    // The port is passed as the character '1', not as the number that setComPortOffline takes. A
    // second argument of 0 stops and 1 starts.
    QCOMPARE(m_face->stopOrStartConnections('1', 0), 1);
    QVERIFY(line->isStopped());
    QVERIFY(line->driver()->isSuspended());
    QVERIFY(!cell->isStopped());   // a TCP protocol is left alone
    QCOMPARE(m_face->stopOrStartConnections('1', 1), 1);
    QVERIFY(!line->isStopped());
    QVERIFY(!line->driver()->isSuspended());
    // The flag has the opposite sense here: 1 suspends the driver and 0 lets it run again.
    QCOMPARE(m_face->setComPortOffline(1, 1), 1);
    QVERIFY(line->driver()->isSuspended());
    QCOMPARE(m_face->setComPortOffline(1, 0), 1);
    QVERIFY(!line->driver()->isSuspended());
}

QTEST_GUILESS_MAIN(tst_CommInterFace)
#include "tst_CommInterFace.moc"
