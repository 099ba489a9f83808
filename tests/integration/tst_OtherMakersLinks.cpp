// The drivers of other makers' controllers against their double
// (tests/support/thirdparty_double.py) through CommDriver and CommConnection:
// Keyence KV and FA-M3 on a socat pseudo-terminal and loopback TCP, Mewtocol
// both ways, FATEK, AI bus and Master-K on the pseudo-terminal. Every row
// reads what the double holds and writes what the double then shows; faults
// reach the tag and the connection as errors with the last value kept, and
// the link recovers by itself.
#include "BlockFrameLinkStand.h"
#include "ErrorToString.h"
#include "PanelRootDir.h"
#include "ProtocolAIBus.h"
#include "ProtocolFATEK.h"
#include "ProtocolKeyence.h"
#include "ProtocolKeyenceTcp.h"
#include "ProtocolLGMasterKDirect.h"
#include "ProtocolPanasonic.h"
#include "ProtocolPanasonicEthernet.h"
#include "ProtocolYOKOGAWA_FAM3.h"
#include "ProtocolYOKOGAWA_FAM3_Tcp.h"
#include "TagNode.h"

#include <QtTest>

#include <memory>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// The caller takes ownership of the returned driver; linkSetup hands it straight to a smart
// pointer. Names are compared whole, so a new model needs a line of its own here.
UDRuntime::BlockFrameDevice *makeDevice(const QByteArray &model)
{
    if (model == "keyence") return new ProtocolKeyence(ConnectionId);
    if (model == "keyence-tcp") return new ProtocolKeyenceTcp(ConnectionId);
    if (model == "mewtocol") return new ProtocolPanasonic(ConnectionId);
    if (model == "mewtocol-tcp") return new ProtocolPanasonicEthernet(ConnectionId);
    if (model == "fatek") return new ProtocolFATEK(ConnectionId);
    if (model == "aibus") return new ProtocolAIBus(ConnectionId);
    if (model == "masterk") return new ProtocolLGMasterKDirect(ConnectionId);
    if (model == "fam3-tcp") return new ProtocolYOKOGAWA_FAM3_Tcp(ConnectionId);
    // Any name not matched above ends here, which is how both "fam3" and "fam3-cpu2" get the
    // serial driver. A misspelled model would get it too, without a message.
    return new ProtocolYOKOGAWA_FAM3(ConnectionId);
}

// Turns one model name into everything the stand needs: the kind of link, the double's command
// line, the driver and its properties. Both ends come from the same name, so a row cannot pair a
// driver with the wrong double.
BlockFrameLinkSetup linkSetup(const QByteArray &model)
{
    BlockFrameLinkSetup setup;
    // The "-tcp" ending alone picks the transport, so a new TCP model has to follow that naming or
    // it is set up as serial.
    setup.serial = !model.endsWith("-tcp");
    // "fam3-cpu2": the serial FA-M3 at CPU 2, from the connection's "CpuNo.".
    const bool cpu2 = model == "fam3-cpu2";
    // The double is told "fam3" for both CPU variants; the CPU number follows as a separate
    // argument below. Every other model name reaches the double unchanged.
    setup.peerArguments = QStringList{ QStringLiteral(PANEL_THIRDPARTY_DOUBLE),
                                       cpu2 ? QStringLiteral("fam3") : QString::fromLatin1(model) };
    // "%1" is passed on as it stands, because the place where the two ends meet is not known in
    // this function.
    if (setup.serial)
        setup.peerArguments << QStringLiteral("%1");
    else
        setup.peerArguments << QStringLiteral("--tcp") << QStringLiteral("%1");
    setup.device.reset(makeDevice(model));
    setup.deviceProperties.insert(QStringLiteral("stationNum"), 1);
    // Both ends must be told the same CPU number: the double through its argument, the driver
    // through its property.
    if (cpu2) {
        setup.peerArguments << QStringLiteral("cpu=2");
        setup.deviceProperties.insert(QStringLiteral("CpuNo."), 2);
    }
    setup.protocol = "OtherMakers";
    return setup;
}

// The word every model's error rows poll: area, address, and how the double sets it.
struct WordPlace
{
    // The area and address are in the driver's numbering, while the command below uses the
    // double's own names. The two have to mean the same word.
    int area;
    int address;
    // QString::arg fills the value in as decimal, so 0x1234 on "set D 100 %1" becomes "set D 100
    // 4660".
    const char *set;   // "%1" the value
};

// The prefix tests let the serial and TCP forms of a model share one place. Like makeDevice, the
// last line serves whatever is left, here the "fam3" names.
WordPlace wordPlace(const QByteArray &model)
{
    if (model.startsWith("keyence")) return { 37, 100, "set DM 100 %1" };
    if (model.startsWith("mewtocol")) return { 29, 100, "set DT 100 %1" };
    if (model == "fatek") return { 29, 100, "set D 100 %1" };
    if (model == "aibus") return { 34, 0, "set P 0 %1" };
    // The driver's address 0x12 is word 18 in the double's decimal command.
    if (model == "masterk") return { 39, 0x12, "set M 18 %1" };
    return { 37, 100, "set D 100 %1" };
}

} // namespace

// Each test opens a stand of its own through startStand, so a fault or a value set for one row
// does not carry over to the next. Only m_root is shared between them. The slots ending in _data
// fill the table that Qt Test runs the slot of the same name over, once for each row.
class tst_OtherMakersLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrips_data();
    void roundTrips();
    void readOnlyAreasAreNotWritten();
    void errors_data();
    void errors();
    void vanishedDoubleIsReportedOnceAndValuesReturn_data();
    void vanishedDoubleIsReportedOnceAndValuesReturn();

private:
    // Dereferences m_root, so initTestCase must have run. The callers check the returned pointer
    // before using it, and the stand goes away with that pointer at the end of the row.
    std::unique_ptr<BlockFrameLinkStand> startStand(const QByteArray &model)
    {
        return BlockFrameLinkStand::open(*m_root, linkSetup(model));
    }
    std::unique_ptr<PanelRootDir> m_root;
};

// Qt Test runs this before the other slots and skips them if it fails, so no test meets an empty
// m_root.
void tst_OtherMakersLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
}

// Each row presets the double, names the bytes the tag must then read, the bytes to write, and the
// answer the double must give afterwards. Tag bytes are in hex with the lowest byte first, the
// double's answers in decimal: writing 78 56 means 0x5678, shown as "ok 22136".
void tst_OtherMakersLinks::roundTrips_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    // -1 means the address names the whole item, be it a word, a dword or a single contact; 0 and
    // up picks a bit inside the word at that address.
    QTest::addColumn<int>("bitOffset");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("shown");
    // 0 takes the value as the controller holds it, 1 swaps the bytes of a word, 2 swaps the words
    // of a dword.
    QTest::addColumn<int>("byteOrder");

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const QByteArray one("\x01", 1);
    // The explicit length is needed: without it the constructor would stop at the zero byte and
    // give an empty array.
    const QByteArray zero("\x00", 1);
    // The values are streamed in the order of the addColumn calls above, and both must change
    // together. Byte order comes last so that plain rows can leave it out.
    auto row = [&](const QByteArray &name, const char *model, int area, int address, int type, int bitOffset,
                   const char *preset, const QByteArray &read, const QByteArray &written, const char *check,
                   const char *shown, int byteOrder = 0) {
        QTest::newRow(name.constData()) << QByteArray(model) << area << address << type << bitOffset
                                        << QString(preset) << read << written << QString(check) << QString(shown)
                                        << byteOrder;
    };
    for (const char *model : { "keyence", "keyence-tcp" }) {
        const QByteArray m(model);
        row(m + " DM 100", model, 37, 100, word, -1, "set DM 100 0x1234", hex("3412"), hex("7856"), "get DM 100",
            "ok 22136");
        // 0x0108 has bits 8 and 3 set. Writing 0 to bit 3 must leave 0x0100, which is 256; any
        // other answer means the write disturbed its neighbours.
        row(m + " DM 5 bit 3 keeps the others", model, 37, 5, bit, 3, "set DM 5 0x0108", one, zero, "get DM 5",
            "ok 256");
        // Item 7 is a dword, so it lies in the double's words 14 and 15, low word first: 0x5678
        // and 0x1234 read as 0x12345678. Writing 0x11223344 leaves 0x3344 (13124) and then 0x1122
        // (4386).
        row(m + " TS 7", model, 47, 7, dword, -1, "set TS 14 0x5678 0x1234", hex("78563412"), hex("44332211"),
            "get TS 14 2", "ok 13124 4386");
    }
    row("keyence MR channel 12", "keyence", 32, 12, word, -1, "set MR 12 0x1234", hex("3412"), hex("7856"),
        "get MR 12", "ok 22136");
    // The double counts in decimal: 0x1A2 is 418 here, and 0x10 is 16 in the next row.
    row("keyence W 0x1A2", "keyence", 39, 0x1A2, word, -1, "set W 418 0x1234", hex("3412"), hex("7856"),
        "get W 418", "ok 22136");
    row("keyence B 0x10", "keyence", 36, 0x10, bit, -1, "setbit B 16 1", one, zero, "getbit B 16", "ok 0");
    row("keyence T 5 contact", "keyence", 46, 5, bit, -1, "setbit T 5 1", one, zero, "getbit T 5", "ok 0");
    for (const char *model : { "mewtocol", "mewtocol-tcp" }) {
        const QByteArray m(model);
        row(m + " DT 100", model, 29, 100, word, -1, "set DT 100 0x1234", hex("3412"), hex("7856"), "get DT 100",
            "ok 22136");
        // Only contact 3 of word 12 may change: 0x0108 becomes 0x0100, so the contact at bit 8
        // stays on.
        row(m + " R 12 bit 3 one contact", model, 22, 12, bit, 3, "set R 12 0x0108", one, zero, "get R 12",
            "ok 256");
    }
    row("mewtocol L contact 35", "mewtocol", 23, 35, bit, -1, "setbit L 35 1", one, zero, "getbit L 35", "ok 0");
    row("mewtocol K 3", "mewtocol", 28, 3, word, -1, "set K 3 0x1234", hex("3412"), hex("7856"), "get K 3",
        "ok 22136");
    row("fatek D100", "fatek", 29, 100, word, -1, "set D 100 0x1234", hex("3412"), hex("7856"), "get D 100",
        "ok 22136");
    row("fatek R5", "fatek", 28, 5, word, -1, "set R 5 0x1234", hex("3412"), hex("7856"), "get R 5", "ok 22136");
    row("fatek Y5", "fatek", 21, 5, bit, -1, "setbit Y 5 1", one, zero, "getbit Y 5", "ok 0");
    // Two words to an item again: address 10 is words 20 and 21 in the double.
    row("fatek DRT10", "fatek", 30, 10, dword, -1, "set DRT 20 0x5678 0x1234", hex("78563412"), hex("44332211"),
        "get DRT 20 2", "ok 13124 4386");
    row("aibus SV", "aibus", 34, 0, word, -1, "set P 0 0x1234", hex("3412"), hex("7856"), "get P 0", "ok 22136");
    row("aibus parameter 5", "aibus", 32, 5, word, -1, "set P 5 0x1234", hex("3412"), hex("7856"), "get P 5",
        "ok 22136");
    row("masterk area 39 at 0x12", "masterk", 39, 0x12, word, -1, "set M 18 0x1234", hex("3412"), hex("7856"),
        "get M 18", "ok 22136");
    // 23553 is 0x5C01, so address 1 of area 32 is expected 0x5C00 words into the double's memory,
    // whereas address 0x12 of area 39 is plainly word 18.
    row("masterk area 32 at 1", "masterk", 32, 1, word, -1, "set M 23553 0x1234", hex("3412"), hex("7856"),
        "get M 23553", "ok 22136");
    row("masterk bit 3 in one frame", "masterk", 39, 0x12, bit, 3, "set M 18 0x0108", one, zero, "get M 18",
        "ok 256");
    // The tag's byte order is how the controller holds the value: read out of
    // it and written into it once, whatever the type.
    row("masterk dword as held", "masterk", 39, 0x12, dword, -1, "set M 18 0x5678 0x1234", hex("78563412"),
        hex("44332211"), "get M 18 2", "ok 13124 4386");
    // The high word now comes first in the controller, yet the tag must still read 0x12345678. The
    // written 0x11223344 therefore shows as 4386 and then 13124.
    row("masterk dword, words swapped", "masterk", 39, 0x12, dword, -1, "set M 18 0x1234 0x5678", hex("78563412"),
        hex("44332211"), "get M 18 2", "ok 4386 13124", 2);
    // The held 0x1234 reaches the tag as bytes 12 34. Writing 78 56 must leave 0x7856 in the
    // controller, which is 30806.
    row("masterk word, bytes swapped", "masterk", 39, 0x12, word, -1, "set M 18 0x1234", hex("1234"), hex("7856"),
        "get M 18", "ok 30806", 1);
    // 1.5 is 0x3FC00000, held as 0x3FC0 and then 0. The written bytes are 0x40200000, or 2.5,
    // whose high word 0x4020 is 16416.
    row("masterk float 1.5, words swapped", "masterk", 39, 0x12, int(TagType_Float), -1, "set M 18 0x3FC0 0",
        hex("0000c03f"), hex("00002040"), "get M 18 2", "ok 16416 0", 2);
    for (const char *model : { "fam3", "fam3-tcp" }) {
        const QByteArray m(model);
        row(m + " D100", model, 37, 100, word, -1, "set D 100 0x1234", hex("3412"), hex("7856"), "get D 100",
            "ok 22136");
        row(m + " M17", model, 35, 17, bit, -1, "setbit M 17 1", one, zero, "getbit M 17", "ok 0");
    }
    row("fam3 CPU 2 D100", "fam3-cpu2", 37, 100, word, -1, "set D 100 0x1234", hex("3412"), hex("7856"),
        "get D 100", "ok 22136");
    row("fam3 D5 bit 3 keeps the others", "fam3", 37, 5, bit, 3, "set D 5 0x0108", one, zero, "get D 5", "ok 256");
    // Every driver here puts written values into the tag's byte order, so it
    // reads them back out of it: the controller holds what was written.
    const int bytesSwapped = 1;
    // These names stand for the same 1 and 2 that the rows above pass as bare numbers.
    const int wordsSwapped = 2;
    for (const char *model : { "keyence", "keyence-tcp" }) {
        const QByteArray m(model);
        row(m + " DM dword, words swapped", model, 37, 100, dword, -1, "set DM 100 0x1234 0x5678",
            hex("78563412"), hex("44332211"), "get DM 100 2", "ok 4386 13124", wordsSwapped);
    }
    row("keyence DM word, bytes swapped", "keyence", 37, 100, word, -1, "set DM 100 0x1234", hex("1234"),
        hex("7856"), "get DM 100", "ok 30806", bytesSwapped);
    row("keyence TS dword, words swapped", "keyence", 47, 7, dword, -1, "set TS 14 0x1234 0x5678", hex("78563412"),
        hex("44332211"), "get TS 14 2", "ok 4386 13124", wordsSwapped);
    for (const char *model : { "mewtocol", "mewtocol-tcp" }) {
        const QByteArray m(model);
        row(m + " DT dword, words swapped", model, 29, 100, dword, -1, "set DT 100 0x1234 0x5678", hex("78563412"),
            hex("44332211"), "get DT 100 2", "ok 4386 13124", wordsSwapped);
    }
    row("mewtocol DT word, bytes swapped", "mewtocol", 29, 100, word, -1, "set DT 100 0x1234", hex("1234"),
        hex("7856"), "get DT 100", "ok 30806", bytesSwapped);
    row("fatek D100 dword, words swapped", "fatek", 29, 100, dword, -1, "set D 100 0x1234 0x5678", hex("78563412"),
        hex("44332211"), "get D 100 2", "ok 4386 13124", wordsSwapped);
    row("fatek R5 word, bytes swapped", "fatek", 28, 5, word, -1, "set R 5 0x1234", hex("1234"), hex("7856"),
        "get R 5", "ok 30806", bytesSwapped);
    // The preset is the same as in the plain row for this item, but word 20 now counts as the high
    // one. The value is 0x56781234, so the tag reads 34 12 78 56.
    row("fatek DRT10, words swapped", "fatek", 30, 10, dword, -1, "set DRT 20 0x5678 0x1234", hex("34127856"),
        hex("44332211"), "get DRT 20 2", "ok 4386 13124", wordsSwapped);
    row("aibus parameter 5, bytes swapped", "aibus", 32, 5, word, -1, "set P 5 0x1234", hex("1234"), hex("7856"),
        "get P 5", "ok 30806", bytesSwapped);
    for (const char *model : { "fam3", "fam3-tcp" }) {
        const QByteArray m(model);
        row(m + " D100 dword, words swapped", model, 37, 100, dword, -1, "set D 100 0x1234 0x5678",
            hex("78563412"), hex("44332211"), "get D 100 2", "ok 4386 13124", wordsSwapped);
        row(m + " D100 word, bytes swapped", model, 37, 100, word, -1, "set D 100 0x1234", hex("1234"),
            hex("7856"), "get D 100", "ok 30806", bytesSwapped);
    }
}

// Checks reading first and writing second on the same tag. The written value is looked up in the
// double and not in the tag, so a driver that merely remembered the value would not pass.
void tst_OtherMakersLinks::roundTrips()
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
    QFETCH(int, byteOrder);

    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    // The preset goes in before polling starts, so the first good read already finds it.
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, address, TagDataType(type), bitOffset);
    // Set before start() so that no poll runs with the default order.
    t->byteOrder = byteOrder;
    QVERIFY(stand->start());
    // Only as many bytes as the row expects are compared; anything after them in the tag's data is
    // ignored.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readDataCopy().left(read.size()) == read; }, WaitMs),
             qPrintable(t->readDataCopy().toHex() + ' ' + errorText(t->readError)));
    QCOMPARE(t->readError, Error());
    QVERIFY(stand->write(t, written));
    QVERIFY2(TestDeviceManager::waitFor([&] { return stand->ask(check) == shown; }, WaitMs),
             qPrintable(stand->ask(check) + ' ' + errorText(t->writeError)));
    // Waited for and not compared at once: the double can show the new value before the driver has
    // dealt with its answer.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->writeError == Error(); }, WaitMs),
             qPrintable(errorText(t->writeError)));
}

// Reads the area once to prove the link works, then tries a write and judges by two things: the
// frames the double saw and the value it still holds.
void tst_OtherMakersLinks::readOnlyAreasAreNotWritten()
{
    // The AI bus measured value takes no writes: nothing is sent for it.
    std::unique_ptr<BlockFrameLinkStand> stand = startStand("aibus");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set PV 0 0x1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, 33, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    QCOMPARE(stand->ask(QStringLiteral("requests")).left(2), QStringLiteral("ok"));
    // The result is left unchecked, since the test is decided by what went over the link.
    stand->write(t, hex("7856"));
    // That nothing was sent cannot be waited for as a condition, so a fixed pause gives an
    // unwanted write time to show up. Polling goes on meanwhile.
    QTest::qWait(300);
    // mid(3) drops the leading "ok " and leaves one piece of hex text for each request.
    const QStringList seen = stand->ask(QStringLiteral("requests")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Two characters make one byte, so characters 4 and 5 are the third byte of the frame, the one
    // holding the command.
    for (const QString &r : seen)
        QCOMPARE(r.mid(4, 2), QStringLiteral("52"));   // reads only
    // 4660 is 0x1234, the preset value, so the write changed nothing.
    QCOMPARE(stand->ask(QStringLiteral("get PV 0")), QStringLiteral("ok 4660"));
}

// Each row gives the fault command for the double and the two errors expected from it, on the
// connection and on the tag. A count of 100000 keeps the fault going through the whole check; rows
// with a small count or none describe a passing disturbance that must leave no error.
void tst_OtherMakersLinks::errors_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Error>("connectionError");
    QTest::addColumn<Error>("tagError");

    // Expected on the connection for the lasting faults of the "keyence" and "mewtocol" rows. The
    // lasting faults of the other models are expected on the tag alone.
    const Error usedUp(1, 0x10004);
    const Error none;
    QTest::newRow("keyence E answers") << QByteArray("keyence") << QStringLiteral("fault error 100000") << usedUp
                                       << Error(2, 21);
    QTest::newRow("keyence short") << QByteArray("keyence") << QStringLiteral("fault short 100000") << usedUp
                                   << Error(2, 3);
    // The one lasting fault here that shows on the connection but leaves the tag without an error
    // of its own.
    QTest::newRow("keyence silence") << QByteArray("keyence") << QStringLiteral("fault silence 100000") << usedUp
                                     << none;
    QTest::newRow("keyence split once") << QByteArray("keyence") << QStringLiteral("fault split") << none << none;
    QTest::newRow("keyence stray bytes once") << QByteArray("keyence") << QStringLiteral("fault stray") << none << none;
    QTest::newRow("keyence TCP split") << QByteArray("keyence-tcp") << QStringLiteral("fault split 3") << none << none;
    // The tag's code is the controller's error number read as hex: 0x42 is 66.
    QTest::newRow("mewtocol error 42") << QByteArray("mewtocol") << QStringLiteral("fault error 100000") << usedUp
                                       << Error(2, 66);
    QTest::newRow("mewtocol bad BCC") << QByteArray("mewtocol") << QStringLiteral("fault badsum 100000") << usedUp
                                      << Error(2, 3);
    QTest::newRow("mewtocol other station") << QByteArray("mewtocol") << QStringLiteral("fault station 100000")
                                            << usedUp << Error(2, 3);
    QTest::newRow("mewtocol TCP split") << QByteArray("mewtocol-tcp") << QStringLiteral("fault split 3") << none
                                        << none;
    QTest::newRow("fatek error flag") << QByteArray("fatek") << QStringLiteral("fault error 100000") << none
                                      << Error(2, -1);
    QTest::newRow("fatek bad sum") << QByteArray("fatek") << QStringLiteral("fault badsum 100000") << none
                                   << Error(2, -4);
    // An answer arriving in pieces has to be put together by the driver, so neither side may
    // report anything.
    QTest::newRow("fatek split") << QByteArray("fatek") << QStringLiteral("fault split 3") << none << none;
    QTest::newRow("aibus bad check") << QByteArray("aibus") << QStringLiteral("fault badsum 100000") << none
                                     << Error(2, -1);
    QTest::newRow("aibus split") << QByteArray("aibus") << QStringLiteral("fault split 3") << none << none;
    QTest::newRow("masterk NAK") << QByteArray("masterk") << QStringLiteral("fault nak 100000") << none
                                 << Error(2, -1);
    QTest::newRow("masterk bad sum") << QByteArray("masterk") << QStringLiteral("fault badsum 100000") << none
                                     << Error(2, -4);
    QTest::newRow("fam3 no OK") << QByteArray("fam3") << QStringLiteral("fault error 100000") << none << Error(2, -4);
    QTest::newRow("fam3 split") << QByteArray("fam3") << QStringLiteral("fault split 3") << none << none;
    QTest::newRow("fam3 TCP split") << QByteArray("fam3-tcp") << QStringLiteral("fault split 3") << none << none;
}

// Goes through a good read, the fault and the recovery on one stand. Each stage uses another
// value, so a value left over from an earlier stage cannot pass for a fresh one.
void tst_OtherMakersLinks::errors()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, fault);
    QFETCH(Error, connectionError);
    QFETCH(Error, tagError);

    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    const WordPlace place = wordPlace(model);
    // Holds stand and place by reference, so it must not outlive this function.
    const auto setWord = [&](int value) { return stand->ask(QString::fromLatin1(place.set).arg(value)); };
    QCOMPARE(setWord(0x1234), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, place.area, place.address, TagType_UInt16);
    QVERIFY(stand->start());
    // The good read has to come before the fault; otherwise there would be no last value for the
    // tag to keep.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // The command that sets 0x5678 is handed over as text and not sent here, so the stand decides
    // when the double's value changes relative to the fault.
    stand->expectFault(t, fault, connectionError, tagError, QString::fromLatin1(place.set).arg(0x5678));
    // The link recovers by itself once the double answers well again.
    QCOMPARE(stand->ask(QStringLiteral("clear")), QStringLiteral("ok"));
    // 0x1111 differs from both 0x1234 and 0x5678, so reading it proves a new poll got through
    // after the fault was cleared.
    QCOMPARE(setWord(0x1111), QStringLiteral("ok"));
    // Value and error are tested in one condition, as recovery counts only when both are right at
    // the same moment.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("1111") && t->readError == Error(); },
                                        WaitMs),
             qPrintable(errorText(t->readError)));
}

// Covers both kinds of link, since a lost TCP peer and a lost serial peer show themselves to the
// driver in different ways.
void tst_OtherMakersLinks::vanishedDoubleIsReportedOnceAndValuesReturn_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::newRow("keyence TCP") << QByteArray("keyence-tcp");
    QTest::newRow("fam3 TCP") << QByteArray("fam3-tcp");
    QTest::newRow("mewtocol serial") << QByteArray("mewtocol");
}

// As in errors(), a good read comes first so that there is a working link and a known value to
// lose. The stand then gets the root directory and the command for a new value, 0x5678, which
// differs from the 0x1234 already read.
void tst_OtherMakersLinks::vanishedDoubleIsReportedOnceAndValuesReturn()
{
    QFETCH(QByteArray, model);
    std::unique_ptr<BlockFrameLinkStand> stand = startStand(model);
    QVERIFY(stand);
    const WordPlace place = wordPlace(model);
    QCOMPARE(stand->ask(QString::fromLatin1(place.set).arg(0x1234)), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, place.area, place.address, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    stand->expectLossReportedOnce(t, *m_root, QString::fromLatin1(place.set).arg(0x5678));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to stay
// below, because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_OtherMakersLinks)
#include "tst_OtherMakersLinks.moc"
