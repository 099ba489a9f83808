// The maker's TCP drivers end to end: a polling thread (CommDriver) runs its
// connection (CommConnection), whose device talks to the libmodbus slave of
// the tests (modbus_test_server, whose serving loop also answers the maker's
// list codes and own codes). Every row presets the slave, waits for the tag,
// writes it and reads back what the slave holds; then the lists' requests,
// the errors and a slave that goes and comes back.
#include "BlockFrameLinkStand.h"
#include "ErrorToString.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PolledTag.h"
#include "ProtocolBrisk.h"
#include "ProtocolBx300Tcp.h"
#include "ProtocolBx300ZLinkTcp.h"
#include "ProtocolCX350ZLinkTcp.h"
#include "ProtocolCX405ZLinkTcp.h"
#include "ProtocolG3MTcp.h"
#include "ProtocolG3MZLinkTcp.h"
#include "ProtocolG5MZLink.h"
#include "ProtocolG5MZLinkTcp.h"
#include "ProtocolMonitorG5M.h"
#include "ProtocolBx300.h"
#include "ProtocolSv250.h"
#include "ProtocolVdSeries.h"
#include "ProtocolZLinkG1M.h"
#include "ProtocolZLinkG2M.h"
#include "ProtocolZLinkG3M.h"
#include "ShortVersionInfo.h"
#include "TagNode.h"

#include <QtTest>

#include <memory>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Turns a row's model key into a new device on ConnectionId. The last return has no test of its
// own: it serves "bx300link", but any key not listed above it gets the same device, so a new model
// needs its own line. The caller owns the result; linkSetup() hands it straight to setup.device.
UDRuntime::BlockFrameDevice *makeDevice(const QByteArray &model)
{
    if (model == "g3m") return new ProtocolG3MTcp(ConnectionId);
    if (model == "g3mlink") return new ProtocolG3MZLinkTcp(ConnectionId);
    if (model == "g5mlink") return new ProtocolG5MZLinkTcp(ConnectionId);
    if (model == "cx405") return new ProtocolCX405ZLinkTcp(ConnectionId);
    if (model == "cx350") return new ProtocolCX350ZLinkTcp(ConnectionId);
    if (model == "bx300") return new ProtocolBx300Tcp(ConnectionId);
    if (model == "g5mtcp") return new ProtocolMonitorG5M(ConnectionId);
    if (model == "brisk") return new ProtocolBrisk(ConnectionId);
    if (model == "g1mlink") return new ProtocolZLinkG1M(ConnectionId);
    if (model == "g2mlink") return new ProtocolZLinkG2M(ConnectionId);
    if (model == "g3mserial") return new ProtocolZLinkG3M(ConnectionId);
    if (model == "g5mserial") return new ProtocolG5MZLink(ConnectionId);
    if (model == "bx300rtu") return new ProtocolBx300(ConnectionId);
    if (model == "sv250") return new ProtocolSv250(ConnectionId);
    if (model == "vd") return new ProtocolVdSeries(ConnectionId);
    return new ProtocolBx300ZLinkTcp(ConnectionId);
}

// A second cyclic tag at the start of each model's main word area, so that
// the link models build a list.
int companionArea(const QByteArray &model)
{
    // The prefix takes in "g3m", "g3mlink" and "g3mserial"; the two other link models of this
    // group have to be named.
    if (model.startsWith("g3m") || model == "g1mlink" || model == "g2mlink") return 41;
    if (model == "g5mlink" || model == "g5mtcp" || model == "brisk" || model == "g5mserial") return 37;
    if (model == "sv250" || model == "vd") return 46;
    if (model.startsWith("cx")) return 33;
    // What is left is "bx300", "bx300rtu" and "bx300link".
    return 34;
}

// The models served by modbus_test_server in its --rtu mode. Brisk also runs on a serial line but
// is not listed, because it has a double of its own, which linkSetup() picks before asking here.
bool serialModel(const QByteArray &model)
{
    return model == "g1mlink" || model == "g2mlink" || model == "g3mserial" || model == "g5mserial" || model == "bx300rtu"
           || model == "sv250" || model == "vd";
}

// Chooses the peer for a model in three steps: the G5M and Brisk double, the slave in --rtu mode,
// or the slave in --tcp mode. The key given to makeDevice() must agree with the branch taken here,
// or the device and its peer would speak over different kinds of link.
BlockFrameLinkSetup linkSetup(const QByteArray &model)
{
    BlockFrameLinkSetup setup;
    if (model == "g5mtcp" || model == "brisk") {
        // The G5M and Brisk double; Brisk on a pseudo-terminal.
        setup.serial = model == "brisk";
        // Here the double's path is the first argument and peerProgram stays unset, while the
        // modbus_test_server branches set peerProgram and pass options only.
        setup.peerArguments = QStringList{ QStringLiteral(PANEL_G5M_BRISK_DOUBLE),
                                           setup.serial ? QStringLiteral("brisk") : QStringLiteral("tcp"),
                                           QStringLiteral("%1") };
    } else if (serialModel(model)) {
        // The serial slave frames the line itself and answers the list codes.
        setup.serial = true;
        setup.peerProgram = PeerProcess::testProgram(QStringLiteral("modbus_test_server"));
        // The header option differs for g5mserial alone: it gets 2, the other serial models get 0.
        setup.peerArguments = QStringList{ QStringLiteral("--rtu"), QStringLiteral("%1"), QStringLiteral("--link-header"),
                                           model == "g5mserial" ? QStringLiteral("2") : QStringLiteral("0") };
    } else {
        setup.peerProgram = PeerProcess::testProgram(QStringLiteral("modbus_test_server"));
        setup.peerArguments = QStringList{ QStringLiteral("--tcp"), QStringLiteral("%1") };
    }
    // The setup takes ownership of the new device.
    setup.device.reset(makeDevice(model));
    // All models start at station 1; stationChangeDefinesAgain() relies on this when it moves the
    // device to station 2.
    setup.deviceProperties.insert(QStringLiteral("stationNum"), 1);
    setup.protocol = "Velantra";
    return setup;
}

} // namespace

// Each test opens a stand of its own, so presets, faults and station changes do not carry over
// from one row to the next. Only the panel root directory and the project version are shared, both
// set in initTestCase(). QtTest pairs a test with its rows by the _data suffix.
class tst_MakerLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // The project version is set through a static call and would outlast this object, so the
    // default one is put back after the last test.
    void cleanupTestCase() { HMIMetaInfo::setProjectVersion(ShortVersionInfo()); }
    void roundTrips_data();
    void roundTrips();
    void listsAreDefinedOnceThenRead_data();
    void listsAreDefinedOnceThenRead();
    void stationChangeDefinesAgain();
    void errors_data();
    void errors();
    void vanishedSlaveIsReportedOnceAndValuesReturn();

private:
    // Opens the stand without starting it: the tests preset the slave and add their tags first,
    // then call start(), so that the first polls already find both.
    std::unique_ptr<BlockFrameLinkStand> startStand(const QByteArray &model)
    {
        return BlockFrameLinkStand::open(*m_root, linkSetup(model));
    }
    // The requests' function codes the slave saw since the last time.
    static QStringList requests(BlockFrameLinkStand &stand)
    {
        // Drops the leading "ok" and splits the rest: "ok 60 61" becomes "60" and "61", and a bare
        // "ok" becomes an empty list. As asking also begins a new count, the tests call this once
        // and ignore the result to open a fresh window.
        return stand.ask(QStringLiteral("requests")).mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // Created once and lent to the stands, which are locals of the test functions and so are gone
    // before it.
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_MakerLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    // A failure here makes QtTest skip all the tests, so they can use m_root without checking it.
    QVERIFY(m_root->isValid());
    // The Bx300 rows follow the newer address rule.
    HMIMetaInfo::setProjectVersion(VERSION_0_9_0_2);
}

// A row goes both ways: `preset` is sent to the slave and must show up in the tag as `read`;
// `written` is then written to the tag, and the slave must answer `check` with `shown`. Tag bytes
// are low byte first: register 0x1234 reads as 34 12, and the written 78 56 is 0x5678, which the
// slave prints as 22136.
void tst_MakerLinks::roundTrips_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bitOffset");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");

    // Plain integers, because the column is an int; roundTrips() casts them back to TagDataType.
    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const int byte = TagType_UInt8;
    const QByteArray one("\x01", 1);
    // The explicit length matters: built from the literal alone, the array would end at the zero
    // byte and be empty.
    const QByteArray zero("\x00", 1);
    auto row = [&](const QByteArray &name, const char *model, int area, int address, int type, int bitOffset,
                   const char *preset, const QByteArray &read, const QByteArray &written, const char *check,
                   const char *shown) {
        QTest::newRow(name.constData()) << QByteArray(model) << area << address << type << bitOffset
                                        << QString(preset) << read << written << QString(check) << QString(shown);
    };
    for (const char *model : { "g3m", "g3mlink" }) {
        const QByteArray m(model);
        row(m + " D100", model, 41, 100, word, -1, "set hr 100 0x1234", hex("3412"), hex("7856"), "get hr 100 1",
            "ok 22136");
        // M5 lies at coil 64512 + 5 = 64517, outside the range of the word rows.
        row(m + " M5", model, 32, 5, bit, -1, "set co 64517 1", one, zero, "get co 64517 1", "ok 0");
        // A 32-bit value in two registers, low word first: 0x5678 then 0x1234 read as 78 56 34 12.
        // The written 44 33 22 11 comes back as 0x3344 = 13124 and 0x1122 = 4386.
        row(m + " counter C210", model, 43, 210, dword, -1, "set hr 63252 0x5678 0x1234", hex("78563412"),
            hex("44332211"), "get hr 63252 2", "ok 13124 4386");
        // Area 46 starts at register 12288, so address 7 is register 12295.
        row(m + " area 46", model, 46, 7, word, -1, "set hr 12295 0x1234", hex("3412"), hex("7856"),
            "get hr 12295 1", "ok 22136");
    }
    row("g5mlink D100", "g5mlink", 37, 100, word, -1, "set hr 100 0x1234", hex("3412"), hex("7856"),
        "get hr 100 1", "ok 22136");
    row("g5mlink M5", "g5mlink", 32, 5, bit, -1, "set co 64517 1", one, zero, "get co 64517 1", "ok 0");
    // The same start as area 46 of the G3M models: 12288 + 3 = 12291.
    row("g5mlink area 38", "g5mlink", 38, 3, word, -1, "set hr 12291 0x1234", hex("3412"), hex("7856"),
        "get hr 12291 1", "ok 22136");
    for (const char *model : { "cx405", "cx350" }) {
        const QByteArray m(model);
        row(m + " word 33", model, 33, 100, word, -1, "set hr 100 0x1234", hex("3412"), hex("7856"),
            "get hr 100 1", "ok 22136");
        // Address 65545 does not fit in 16 bits; the row expects it at register 9 of the slave's
        // separate b5hr table, not in the plain holding registers.
        row(m + " area 35", model, 35, 65536 + 9, word, -1, "set b5hr 9 0x1234", hex("3412"), hex("7856"),
            "get b5hr 9 1", "ok 22136");
        // A byte made of eight coils: byte 2000 starts at coil 2000 * 8 = 16000. Coils run from
        // the lowest bit up, so 1 0 1 0 0 0 0 1 is 0x85, and the written 0x5A comes back as 0 1 0
        // 1 1 0 1 0.
        row(m + " area 36 byte", model, 36, 2000, byte, -1, "set b5co 16000 1 0 1 0 0 0 0 1", hex("85"), hex("5A"),
            "get b5co 16000 8", "ok 0 1 0 1 1 0 1 0");
    }
    row("bx300 area 34", "bx300", 34, 7, word, -1, "set hr 7 0x1234", hex("3412"), hex("7856"), "get hr 7 1",
        "ok 22136");
    // The value is preset and checked in b3hr, a table apart from hr, so a driver that used the
    // ordinary holding registers would fail this row.
    row("bx300 area 35, own codes", "bx300", 35, 4, word, -1, "set b3hr 4 0x1234", hex("3412"), hex("7856"),
        "get b3hr 4 1", "ok 22136");
    // A word made of sixteen coils: word 3 starts at coil 3 * 16 = 48, lowest bit first. The
    // digits of 0x1234 therefore appear from the right: 4 as 0 0 1 0, 3 as 1 1 0 0, 2 as 0 1 0 0
    // and 1 as 1 0 0 0.
    row("bx300 area 41, sixteen coils", "bx300", 41, 3, word, -1, "set co 48 0 0 1 0 1 1 0 0 0 1 0 0 1 0 0 0",
        hex("3412"), hex("7856"), "get co 48 16", "ok 0 0 0 1 1 1 1 0 0 1 1 0 1 0 1 0");
    // Byte 10 starts at coil 10 * 8 = 80, in the slave's b2co table.
    row("bx300 area 37 byte, own codes", "bx300", 37, 10, byte, -1, "set b2co 80 1 0 1 0 0 0 0 1", hex("85"),
        hex("5A"), "get b2co 80 8", "ok 0 1 0 1 1 0 1 0");
    for (const char *model : { "g5mtcp", "brisk" }) {
        const QByteArray m(model);
        // This double addresses its memory by bits, words included: D10 is 4194304 + 10 * 16 =
        // 4194464.
        row(m + " D10", model, 37, 10, word, -1, "set w 4194464 0x1234", hex("3412"), hex("7856"),
            "get w 4194464", "ok 22136");
        // Area 38 has another base: 5242880 + 3 * 16 = 5242928.
        row(m + " area 38", model, 38, 3, word, -1, "set w 5242928 0x1234", hex("3412"), hex("7856"),
            "get w 5242928", "ok 22136");
        // Bit 5 behind the base 524288.
        row(m + " M5", model, 32, 5, bit, -1, "set b 524293 1", one, zero, "get b 524293", "ok 0");
        // Area 39 adds no base: the tag's address is the bit address itself.
        row(m + " area 39 absolute bit", model, 39, 123456, bit, -1, "set b 123456 1", one, zero, "get b 123456",
            "ok 0");
    }
    for (const char *model : { "g1mlink", "g3mserial" }) {
        const QByteArray m(model);
        row(m + " D100", model, 41, 100, word, -1, "set hr 100 0x1234", hex("3412"), hex("7856"), "get hr 100 1",
            "ok 22136");
        row(m + " M5", model, 32, 5, bit, -1, "set co 64517 1", one, zero, "get co 64517 1", "ok 0");
    }
    // A serial link answers a listed counter whole, in 4 bytes.
    for (const char *model : { "g1mlink", "g2mlink", "g3mserial" }) {
        const QByteArray m(model);
        row(m + " counter C210", model, 43, 210, dword, -1, "set hr 63252 0x5678 0x1234", hex("78563412"),
            hex("44332211"), "get hr 63252 2", "ok 13124 4386");
    }
    row("g3mserial area 46", "g3mserial", 46, 7, word, -1, "set hr 12295 0x1234", hex("3412"), hex("7856"),
        "get hr 12295 1", "ok 22136");
    row("g5mserial D100", "g5mserial", 37, 100, word, -1, "set hr 100 0x1234", hex("3412"), hex("7856"),
        "get hr 100 1", "ok 22136");
    row("g5mserial M5", "g5mserial", 32, 5, bit, -1, "set co 64517 1", one, zero, "get co 64517 1", "ok 0");
    row("bx300rtu area 34", "bx300rtu", 34, 7, word, -1, "set hr 7 0x1234", hex("3412"), hex("7856"), "get hr 7 1",
        "ok 22136");
    row("bx300rtu area 35, own codes", "bx300rtu", 35, 4, word, -1, "set b3hr 4 0x1234", hex("3412"), hex("7856"),
        "get b3hr 4 1", "ok 22136");
    row("bx300rtu area 37 byte, own codes", "bx300rtu", 37, 10, byte, -1, "set b2co 80 1 0 1 0 0 0 0 1", hex("85"),
        hex("5A"), "get b2co 80 8", "ok 0 1 0 1 1 0 1 0");
    row("sv250 area 44", "sv250", 44, 9, word, -1, "set hr 9 0x1234", hex("3412"), hex("7856"), "get hr 9 1",
        "ok 22136");
    // Areas 44 and 45 both reach holding register 9 for address 9, hence the same preset and check
    // in the two rows.
    row("sv250 area 45", "sv250", 45, 9, word, -1, "set hr 9 0x1234", hex("3412"), hex("7856"), "get hr 9 1",
        "ok 22136");
    row("vd area 46", "vd", 46, 300, word, -1, "set hr 300 0x1234", hex("3412"), hex("7856"), "get hr 300 1",
        "ok 22136");
    row("bx300link area 34", "bx300link", 34, 7, word, -1, "set hr 7 0x1234", hex("3412"), hex("7856"),
        "get hr 7 1", "ok 22136");
    // The one row with a bit offset: the address counts bytes, so bit 3 of byte 4 is coil 4 * 8 +
    // 3 = 35. The other rows pass -1.
    row("bx300link area 32 bit", "bx300link", 32, 4, bit, 3, "set co 35 1", one, zero, "get co 35 1", "ok 0");
}

// Runs one row in a fixed order: preset, tags, start, first value, write, check. The preset comes
// before the start so that the wait for the first value does not depend on a later change in the
// slave.
void tst_MakerLinks::roundTrips()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(int, bitOffset);
    QFETCH(QString, preset);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, written);
    QFETCH(QString, check);
    QFETCH(QString, shown);

    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, address, TagDataType(type), bitOffset);
    stand->addTag(2, companionArea(model), 0, TagType_UInt16);
    QVERIFY(stand->start());
    // The value and the absence of an error must hold at the same moment; on a timeout the message
    // shows the bytes the tag held and its error.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == read; }, WaitMs),
             qPrintable(QString::fromLatin1(t->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(t->readError)));
    QVERIFY(stand->write(t, written));
    // The slave itself is asked, not the tag, so a value that only changed on the panel's side
    // does not pass. The question is repeated until the time runs out, since the write may take a
    // few polls to arrive.
    QVERIFY2(TestDeviceManager::waitFor([&] { return stand->ask(check) == shown; }, WaitMs),
             qPrintable(stand->ask(check)));
}

// `defineEveryCycle` tells two kinds of link model apart: those that send the list definition,
// code 60, with each poll, and those that define the list once and then only read it, code 61.
void tst_MakerLinks::listsAreDefinedOnceThenRead_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("defineEveryCycle");
    QTest::newRow("g3mlink") << QByteArray("g3mlink") << true;
    QTest::newRow("g5mlink") << QByteArray("g5mlink") << true;
    QTest::newRow("cx405") << QByteArray("cx405") << false;
    QTest::newRow("bx300link") << QByteArray("bx300link") << false;
    QTest::newRow("g1mlink") << QByteArray("g1mlink") << false;
    QTest::newRow("g5mserial") << QByteArray("g5mserial") << true;
}

// Watches the function codes that reach the slave in a window of time. The tag at address 100 and
// the one at address 0 are too far apart to be neighbours, and together they give the link model
// its list.
void tst_MakerLinks::listsAreDefinedOnceThenRead()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, defineEveryCycle);
    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    const int area = companionArea(model);
    // Address 100 of every model's main word area is holding register 100.
    QCOMPARE(stand->ask(QStringLiteral("set hr 100 0x1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, 100, TagType_UInt16);
    stand->addTag(2, area, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    QTest::qWait(300);
    // Throws away the requests of the start, among them the first definition, so that the next
    // window holds steady polling only.
    requests(*stand);
    QTest::qWait(300);
    QStringList seen = requests(*stand);
    // Without a minimum, the loop below would pass on an empty list when polling had stopped.
    QVERIFY(seen.size() >= 3);
    // Every poll is one list request: the definition (G3M, G5M) or the read.
    for (const QString &f : qAsConst(seen))
        QCOMPARE(f, defineEveryCycle ? QStringLiteral("60") : QStringLiteral("61"));
    // For these models a definition is the normal poll, so code 60 could not show that a list was
    // defined again.
    if (defineEveryCycle)
        return;
    // An answer of another list number: the list is defined again, then read.
    QCOMPARE(stand->ask(QStringLiteral("seq")), QStringLiteral("ok"));
    QTest::qWait(300);
    seen = requests(*stand);
    // The window opened at the previous call and may begin with ordinary reads, so the test looks
    // for a 60 anywhere and for a 61 at the end, once polling has settled again.
    QVERIFY2(seen.contains(QStringLiteral("60")), qPrintable(seen.join(' ')));
    QCOMPARE(seen.last(), QStringLiteral("61"));
    QCOMPARE(t->readDataCopy(), hex("3412"));
}

// A new station holds none of the lists defined at the old one: the first
// poll after the change defines the list there, then reads it.
void tst_MakerLinks::stationChangeDefinesAgain()
{
    std::unique_ptr<BlockFrameLinkStand> stand = startStand("g1mlink");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set hr 100 0x1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, 41, 100, TagType_UInt16);
    stand->addTag(2, 41, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // Both stations answer, so that no failed exchange defines the list again.
    QCOMPARE(stand->ask(QStringLiteral("stations 1 2")), QStringLiteral("ok"));
    QTest::qWait(300);
    requests(*stand);
    QTest::qWait(300);
    // The baseline: with the station unchanged, the list is only read. A 60 in this window would
    // make the count after the change meaningless.
    QStringList seen = requests(*stand);
    QVERIFY(!seen.isEmpty());
    QVERIFY2(!seen.contains(QStringLiteral("60")), qPrintable(seen.join(' ')));

    UDRuntime::CommunicationDevice *device = stand->connection().device();
    // The property is changed through the driver, because the device is in use by the polling
    // thread while the test runs.
    QVERIFY(stand->connection().driver()->execute([device] { device->setProperty("stationNum", 2); }));
    QTest::qWait(300);
    seen = requests(*stand);
    // Exactly one definition: none would mean that the new station was asked for a list it does
    // not hold, and more than one that the list was not kept after it was defined.
    QVERIFY2(seen.count(QStringLiteral("60")) == 1, qPrintable(seen.join(' ')));
    QCOMPARE(seen.last(), QStringLiteral("61"));
    // The polls go to station 2 now.
    QCOMPARE(stand->ask(QStringLiteral("stations 2")), QStringLiteral("ok"));
    QCOMPARE(stand->ask(QStringLiteral("set hr 100 0x5678")), QStringLiteral("ok"));
    // Station 1 no longer answers and the register has a new value, so these bytes can only come
    // from polls addressed to station 2.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("7856"); }, WaitMs));
    QCOMPARE(t->readError, Error());
}

// A row names a fault for the slave and the errors expected on the connection and on the tag. Two
// empty errors mean that the fault must pass without an error being shown. Commands for the G5M
// and Brisk double begin with "fault", those for modbus_test_server do not.
void tst_MakerLinks::errors_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Error>("connectionError");
    QTest::addColumn<Error>("tagError");
    // The first number after "exception" comes back as the second part of the tag's error: 4 gives
    // Error(2, 4), and 2 in the next row gives Error(2, 2). The connection itself stays without
    // error.
    QTest::newRow("list refused") << QByteArray("cx405") << QStringLiteral("exception 4 8") << Error()
                                  << Error(2, 4);
    QTest::newRow("block refused") << QByteArray("g3m") << QStringLiteral("exception 2 4") << Error() << Error(2, 2);
    QTest::newRow("late list answer") << QByteArray("cx405") << QStringLiteral("late") << Error() << Error();
    QTest::newRow("silent once") << QByteArray("g3mlink") << QStringLiteral("silence") << Error() << Error();
    QTest::newRow("list counts") << QByteArray("cx405") << QStringLiteral("counts") << Error() << Error();
    QTest::newRow("serial list, bad CRC") << QByteArray("g1mlink") << QStringLiteral("badcrc") << Error() << Error();
    QTest::newRow("serial list refused") << QByteArray("g3mserial") << QStringLiteral("exception 4 8") << Error()
                                         << Error(2, 4);
    QTest::newRow("G5M short answer") << QByteArray("g5mtcp") << QStringLiteral("fault short") << Error() << Error();
    QTest::newRow("G5M split answer") << QByteArray("g5mtcp") << QStringLiteral("fault split") << Error() << Error();
    QTest::newRow("G5M echo") << QByteArray("g5mtcp") << QStringLiteral("fault echo") << Error() << Error();
    QTest::newRow("Brisk CRC") << QByteArray("brisk") << QStringLiteral("fault crc") << Error() << Error();
    QTest::newRow("Brisk item count") << QByteArray("brisk") << QStringLiteral("fault itemcount") << Error()
                                      << Error();
    QTest::newRow("Brisk echo") << QByteArray("brisk") << QStringLiteral("fault echo") << Error() << Error();
}

// Brings the link to a good value first, then injects the fault, then checks that a fresh value
// still arrives.
void tst_MakerLinks::errors()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, fault);
    QFETCH(Error, connectionError);
    QFETCH(Error, tagError);
    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    const int area = companionArea(model);
    // Word 100 of the main word area: holding register 100, or bit address 4194304 + 1600.
    const bool bitMemory = model == "g5mtcp" || model == "brisk";
    // Hides the two ways of addressing word 100, so that the steps below are the same for both
    // kinds of peer. The value goes out in decimal.
    const auto setWord = [&](int value) {
        return stand->ask(bitMemory ? QStringLiteral("set w 4195904 %1").arg(value)
                                    : QStringLiteral("set hr 100 %1").arg(value));
    };
    QCOMPARE(setWord(0x1234), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, 100, TagType_UInt16);
    stand->addTag(2, area, 0, TagType_UInt16);
    QVERIFY(stand->start());
    // The fault is asked for only once polling works, so that it does not hit the start of the
    // connection.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // The last argument sets the word to 0x5678 (22136), unlike the 0x1234 read so far, so an old
    // value left in the tag can be told from a new one.
    stand->expectFault(t, fault, connectionError, tagError,
                       bitMemory ? QStringLiteral("set w 4195904 22136") : QStringLiteral("set hr 100 0x5678"));
    // The link recovers by itself.
    QCOMPARE(setWord(0x1111), QStringLiteral("ok"));
    // 0x1111 differs from both earlier values, so seeing it without an error proves a poll that
    // succeeded after the fault.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("1111") && t->readError == Error(); },
                                        WaitMs),
             qPrintable(errorText(t->readError)));
}

void tst_MakerLinks::vanishedSlaveIsReportedOnceAndValuesReturn()
{
    std::unique_ptr<BlockFrameLinkStand> stand = startStand("cx405");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set hr 100 0x1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, 33, 100, TagType_UInt16);
    stand->addTag(2, 33, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // The command passed here gives register 100 a value other than the 0x1234 already shown, so
    // that a stale tag cannot be taken for a value that returned.
    stand->expectLossReportedOnce(t, *m_root, QStringLiteral("set hr 100 0x5678"));
}

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_MakerLinks)
#include "tst_MakerLinks.moc"
