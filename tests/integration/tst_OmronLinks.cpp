// The Omron drivers end to end: a polling thread (CommDriver) runs its
// connection (CommConnection), whose device talks to
// tests/support/omron_test_double.py: FINS over UDP and TCP on 127.0.0.1,
// Host Link FINS and C-mode on a socat pseudo-terminal. Every row presets the
// double, waits for the tag, writes it and reads back what the double holds.
#include "BlockFrameLinkStand.h"
#include "ErrorToString.h"
#include "PanelRootDir.h"
#include "PolledTag.h"
#include "ProtocolOmronFINS.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "ProtocolOmronHostlink.h"
#include "ProtocolOmronNtlink.h"
#include "RequirePeer.h"
#include "TagNode.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

using UDRuntime::Error;
using UDRuntime::TagNode;


namespace {

// Decides between the pseudo-terminal and the network; a name not listed here counts as a network
// model.
bool serialModel(const QByteArray &model)
{
    return model == "serial" || model == "hostlink" || model == "ntlink";
}

// Returns a new device that the caller must own; linkSetup puts it straight into setup.device. A
// name that matches nothing gives the UDP device, so a misspelt model would quietly test UDP.
UDRuntime::BlockFrameDevice *makeDevice(const QByteArray &model)
{
    if (model == "serial") return new ProtocolOmronFINS(ConnectionId);
    if (model == "hostlink") return new ProtocolOmronHostlink(ConnectionId);
    if (model == "ntlink") return new ProtocolOmronNtlink(ConnectionId);
    if (model == "tcp") return new ProtocolOmronFINSTcp(ConnectionId);
    return new ProtocolOmronFINSUdp(ConnectionId);
}

// Describes one link: how the double is started, which device talks to it and with which
// properties. The "%1" argument is passed on unfilled, since the tty or port is not known here.
BlockFrameLinkSetup linkSetup(const QByteArray &model)
{
    BlockFrameLinkSetup setup;
    setup.serial = serialModel(model);
    setup.peerArguments = model == "ntlink"
        ? QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("ntlink"), QStringLiteral("%1"),
                       QStringLiteral("10"), QStringLiteral("D2") }
        : setup.serial
        ? QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("serial"), QStringLiteral("%1"),
                       QStringLiteral("1") }
        : QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("net"), QStringLiteral("%1") };
    setup.device.reset(makeDevice(model));
    // The station must match the one the peer serves; NT Link rows use 2, the other models 1.
    setup.deviceProperties.insert(QStringLiteral("stationNum"), model == "ntlink" ? 2 : 1);
    setup.deviceProperties.insert(QStringLiteral("IP_Address"), QStringLiteral("127.0.0.1"));
    // UDP gets 3 and every other model 2, the serial ones included.
    setup.netDevType = model == "udp" ? 3 : 2;
    setup.protocol = "Omron";
    return setup;
}

} // namespace

using OmronStand = BlockFrameLinkStand;

// Each row opens a fresh stand with its own double, so presets, faults and logs do not leak
// between rows; only the panel root is shared. The usual order is preset, addTag, start, then wait
// for the tag.
class tst_OmronLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrips_data();
    void roundTrips();
    void scatteredWordsComeInOneMultipleItemRead();
    void flagWritesArriveForcedAndModeAsMode_data();
    void flagWritesArriveForcedAndModeAsMode();
    void errors_data();
    void errors();
    void closedTcpPeerIsReportedOnceAndValuesReturn();
    void ntlinkWordTagsComeInOneList();
    void omronFinsAgreesWithThePanel_data();
    void omronFinsAgreesWithThePanel();
    void mutedPeerIsReportedOnceAndValuesReturn_data();
    void mutedPeerIsReportedOnceAndValuesReturn();

private:
    std::unique_ptr<OmronStand> startStand(const QByteArray &model);
    static QString omronFins(const QByteArray &model, int port, const QStringList &arguments);
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_OmronLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
}

// Can return null when the stand does not come up, so the tests check the pointer before they use
// it.
std::unique_ptr<OmronStand> tst_OmronLinks::startStand(const QByteArray &model)
{
    return BlockFrameLinkStand::open(*m_root, linkSetup(model));
}

// Preset, check and shown are in the double's notation, with words as big-endian hex; read and
// written are the tag's bytes with the low byte first. Thus "1234" is read as 34 12, and writing
// 78 56 shows as "5678".
void tst_OmronLinks::roundTrips_data()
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

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const QByteArray one("\x01", 1);
    // The length is given explicitly because a C string starting with a zero byte would count as
    // empty.
    auto zero = [] { return QByteArray("\x00", 1); };
    // Converts the plain literals to the exact column types. The values must be streamed in the
    // order of the addColumn calls, as Qt Test checks each type against its column.
    auto row = [&](const char *name, const char *model, int area, int address, int type, int bitOffset,
                   const char *preset, const QByteArray &read, const QByteArray &written, const char *check,
                   const char *shown) {
        QTest::newRow(name) << QByteArray(model) << area << address << type << bitOffset << QString(preset) << read
                            << written << QString(check) << QString(shown);
    };
    // The same nine rows run over all three FINS transports, giving 27. They differ in the framing
    // while areas and memory codes stay the same.
    for (const char *model : { "udp", "tcp", "serial" }) {
        const QByteArray m(model);
        // Makes names such as "udp CIO". The temporary lives until the row call ends, long enough
        // because newRow keeps its own copy of the name.
        auto name = [&](const char *what) { return QByteArray(m + " " + what); };
        row(name("CIO"), model, 32, 10, word, -1, "set b0 10 1234", hex("3412"), hex("7856"), "get b0 10 1", "ok 5678");
        row(name("WR"), model, 33, 3, word, -1, "set b1 3 1234", hex("3412"), hex("7856"), "get b1 3 1", "ok 5678");
        row(name("HR"), model, 34, 7, word, -1, "set b2 7 1234", hex("3412"), hex("7856"), "get b2 7 1", "ok 5678");
        // Two words from address 100, the lower one first: 1234 5678 arrives as 34 12 78 56.
        // Writing 44 33 22 11 gives the words 3344 and 1122.
        row(name("DM dword"), model, 35, 100, dword, -1, "set 82 100 12345678", hex("34127856"), hex("44332211"),
            "get 82 100 2", "ok 33441122");
        row(name("AR"), model, 36, 5, word, -1, "set b3 5 1234", hex("3412"), hex("7856"), "get b3 5 1", "ok 5678");
        row(name("timer PV"), model, 37, 2, word, -1, "set 89 2 0010", hex("1000"), hex("2000"), "get 89 2 1",
            "ok 0020");
        // Counters share memory code 89 with the timers but start at 0x8000, so counter 2 is word
        // 32768 + 2 = 32770.
        row(name("counter PV"), model, 38, 2, word, -1, "set 89 32770 0010", hex("1000"), hex("2000"),
            "get 89 32770 1", "ok 0020");
        // The bank is part of the memory code: area 52 is expected at code a3.
        row(name("EM bank 3"), model, 52, 9, word, -1, "set a3 9 1234", hex("3412"), hex("7856"), "get a3 9 1",
            "ok 5678");
        // Bit 3 of 8001 is 0 at first. Setting it must give 8009; a driver that wrote the bit as a
        // whole word would lose bits 0 and 15.
        row(name("DM bit keeps the others"), model, 35, 4, bit, 3, "set 82 4 8001", zero(), one, "get 82 4 1",
            "ok 8009");
    }
    // Host Link numbers its areas differently from the FINS devices: here DM is 41 and 36 is IR,
    // where FINS has AR at 36.
    row("Host Link DM", "hostlink", 41, 1234, word, -1, "set 82 1234 1234", hex("3412"), hex("7856"),
        "get 82 1234 1", "ok 5678");
    row("Host Link IR", "hostlink", 36, 10, word, -1, "set b0 10 1234", hex("3412"), hex("7856"), "get b0 10 1",
        "ok 5678");
    row("Host Link HR", "hostlink", 37, 3, word, -1, "set b2 3 1234", hex("3412"), hex("7856"), "get b2 3 1",
        "ok 5678");
    // The double keeps LR under its own code 1b0, so it cannot be confused with IR at b0.
    row("Host Link LR", "hostlink", 38, 3, word, -1, "set 1b0 3 1234", hex("3412"), hex("7856"), "get 1b0 3 1",
        "ok 5678");
    row("Host Link AR", "hostlink", 39, 3, word, -1, "set b3 3 1234", hex("3412"), hex("7856"), "get b3 3 1",
        "ok 5678");
    row("Host Link PV", "hostlink", 40, 3, word, -1, "set 89 3 1234", hex("3412"), hex("7856"), "get 89 3 1",
        "ok 5678");
    // NT Link words live at the controller's 24-bit addresses (code 0 of the double).
    row("NT Link IR", "ntlink", 36, 1, word, -1, "set 0 50153 1234", hex("3412"), hex("7856"), "get 0 50153 1",
        "ok 5678");
    // The double's address is the start of the area plus the tag's address: HR starts at 55296, so
    // word 2 is 55298. In the same way IR starts at 50152, LR at 47168 and AR at 56832.
    row("NT Link HR", "ntlink", 37, 2, word, -1, "set 0 55298 1234", hex("3412"), hex("7856"), "get 0 55298 1",
        "ok 5678");
    row("NT Link LR", "ntlink", 38, 3, word, -1, "set 0 47171 1234", hex("3412"), hex("7856"), "get 0 47171 1",
        "ok 5678");
    row("NT Link AR", "ntlink", 39, 4, word, -1, "set 0 56836 1234", hex("3412"), hex("7856"), "get 0 56836 1",
        "ok 5678");
    row("NT Link area 40", "ntlink", 40, 5, word, -1, "set 0 57349 1234", hex("3412"), hex("7856"),
        "get 0 57349 1", "ok 5678");
    // DM starts at 65536, so 0x20 becomes 65536 + 32 = 65568. This no longer fits in 16 bits, so
    // the row also covers the upper address byte.
    row("NT Link DM dword", "ntlink", 41, 0x20, dword, -1, "set 0 65568 12345678", hex("34127856"),
        hex("44332211"), "get 0 65568 2", "ok 33441122");
    row("NT Link area 42", "ntlink", 42, 6, word, -1, "set 0 49158 1234", hex("3412"), hex("7856"),
        "get 0 49158 1", "ok 5678");
    row("NT Link timers", "ntlink", 43, 7, word, -1, "set 0 61447 0010", hex("1000"), hex("2000"), "get 0 61447 1",
        "ok 0020");
    // The same merge as in the FINS rows, at 65536 + 4: 8001 with bit 3 set becomes 8009.
    row("NT Link DM bit keeps the others", "ntlink", 41, 4, bit, 3, "set 0 65540 8001", zero(), one,
        "get 0 65540 1", "ok 8009");
}

// One value goes each way: the preset must reach the tag, then the written bytes must reach the
// double. Reading both ends in different notations catches a swapped byte order that a plain echo
// would hide.
void tst_OmronLinks::roundTrips()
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

    std::unique_ptr<OmronStand> stand = startStand(model);
    QVERIFY(stand);
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, address, TagDataType(type), bitOffset);
    QVERIFY(stand->start());
    // Both conditions are needed, as matching bytes alone would not show that the read ended
    // without error. On failure the message gives the bytes and the error text.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == read; }, WaitMs),
             qPrintable(QString::fromLatin1(t->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(t->readError)));
    QVERIFY(stand->write(t, written));
    // The write is sent by the polling thread, so the double is asked again and again until the
    // new value shows.
    QVERIFY2(TestDeviceManager::waitFor([&] { return stand->ask(check) == shown; }, WaitMs),
             qPrintable(stand->ask(check)));
}

// Four tags in three areas, none of them next to another area's words, must be fetched with one
// frame instead of one read per area.
void tst_OmronLinks::scatteredWordsComeInOneMultipleItemRead()
{
    std::unique_ptr<OmronStand> stand = startStand("serial");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set 82 500 1234")), QStringLiteral("ok"));
    QCOMPARE(stand->ask(QStringLiteral("set b0 20 56781122")), QStringLiteral("ok"));
    // 0008 has only bit 3 set, so the same word serves the word tag as 08 00 and the bit tag as 1.
    QCOMPARE(stand->ask(QStringLiteral("set b2 9 0008")), QStringLiteral("ok"));
    TagNode *dm = stand->addTag(1, 35, 500, TagType_UInt16);
    TagNode *pair = stand->addTag(2, 32, 20, TagType_UInt32);
    TagNode *hr = stand->addTag(3, 34, 9, TagType_UInt16);
    TagNode *bit = stand->addTag(4, 34, 9, TagType_Bit, 3);
    QVERIFY(stand->start());
    QVERIFY2(TestDeviceManager::waitFor([&] {
                 return dm->readDataCopy() == hex("3412") && pair->readDataCopy() == hex("78562211")
                        && hr->readDataCopy() == hex("0800") && bit->readDataCopy().left(1) == hex("01");
             }, WaitMs),
             qPrintable(QString::fromLatin1(pair->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(pair->readError)));
    // The answer is "ok" followed by the frames in hex, separated by blanks; mid(3) drops the "ok
    // ".
    const QStringList log = stand->ask(QStringLiteral("log")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!log.isEmpty());
    // One multiple-item frame a cycle carries every word the tags need.
    const QString frame = log.last();
    // The first 20 digits are the 10-byte FINS header and 0104 is the multiple memory area read
    // command, which makes 24 digits before the items.
    QVERIFY2(frame.startsWith(QStringLiteral("8000020000000000fc000104")), qPrintable(frame));
    // An item takes 8 digits, so five items give at most 64. This leaves room for one repeated
    // word, as two tags share HR 9, but not for a padded range.
    QVERIFY2(frame.size() <= 24 + 8 * 5, qPrintable(frame));
    // An item is the memory code, the word address and a bit number of 00: 8201f400 is code 82,
    // word 0x01F4 = 500. The 32-bit tag needs two items, words 0x14 and 0x15.
    for (const char *item : { "8201f400", "b0001400", "b0001500", "b2000900" })
        QVERIFY2(frame.contains(QLatin1String(item)), item);
}

void tst_OmronLinks::flagWritesArriveForcedAndModeAsMode_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::newRow("udp") << QByteArray("udp");
    QTest::newRow("serial") << QByteArray("serial");
}

// Covers areas whose writes are not plain memory writes: a flag, the mode, and an area that cannot
// be written. The mode and the refused tag are passed false and are only written here, so just the
// flag is waited for as a read.
void tst_OmronLinks::flagWritesArriveForcedAndModeAsMode()
{
    QFETCH(QByteArray, model);
    std::unique_ptr<OmronStand> stand = startStand(model);
    QVERIFY(stand);
    TagNode *flag = stand->addTag(1, 40, 6, TagType_Bit);
    TagNode *mode = stand->addTag(2, 48, 0, TagType_UInt16, -1, false);
    TagNode *refused = stand->addTag(3, 75, 0, TagType_UInt16, -1, false);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return flag->readError == Error(); }, WaitMs));
    QVERIFY(stand->write(flag, QByteArray("\x01", 1)));
    QVERIFY(TestDeviceManager::waitFor([&] { return stand->ask(QStringLiteral("flag 6")) == "ok 1 1"; }, WaitMs));
    QVERIFY(stand->write(mode, hex("0200")));
    // The mode shows in the same order as the tag's bytes, 02 00, whereas a word tag would show
    // them swapped as 0002.
    QVERIFY(TestDeviceManager::waitFor([&] { return stand->ask(QStringLiteral("mode")) == "ok 0200"; }, WaitMs));
    // Area 75 has no frame: no word write reaches the controller.
    stand->write(refused, hex("0100"));
    // A frame that must not come gives nothing to wait for, so a fixed pause lets a wrong one
    // arrive before the log is read.
    QTest::qWait(300);
    const QStringList log = stand->ask(QStringLiteral("log")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Digits 20 to 23 are the command after the header, and 0102 is the memory area write. The
    // flag and mode writes must not use it either, so the whole log is checked.
    for (const QString &frame : log)
        QVERIFY2(frame.mid(20, 4) != QLatin1String("0102"), qPrintable(frame));
}

// The rows separate two outcomes. An answer that carries an end code is still an answer: the tag
// gets the error and the connection stays up. Answers that do not fit the request, or silence, use
// up the retries and bring the connection down.
void tst_OmronLinks::errors_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Error>("connectionError");   // {0, 0}: the connection stays up
    QTest::addColumn<Error>("tagError");

    // The connection error shared by the rows in which no usable answer arrives.
    const Error usedUp(1, Error::RetriesUsedUp);
    // The large number keeps the fault in force through all retries; with a small one a later
    // attempt could succeed and hide the error.
    QTest::newRow("UDP listed end code") << QByteArray("udp") << 35 << "fault endcode 100000" << Error()
                                         << Error(2, 0x1103);
    QTest::newRow("TCP unlisted end code") << QByteArray("tcp") << 35 << "fault unlisted 100000" << Error()
                                           << Error(2, 0x0F0F);
    // Flag bits in the end code without an error code must not be taken for a failure, so both
    // errors stay clear.
    QTest::newRow("UDP flag bits alone") << QByteArray("udp") << 35 << "fault flags 100000" << Error() << Error();
    // The SID ties an answer to its request; one with another SID must not be accepted even if the
    // rest of it is well formed.
    QTest::newRow("UDP wrong SID") << QByteArray("udp") << 35 << "fault sid 100000" << usedUp << Error(2, 17);
    QTest::newRow("TCP wrong command") << QByteArray("tcp") << 35 << "fault command 100000" << usedUp
                                       << Error(2, 17);
    QTest::newRow("serial bad FCS") << QByteArray("serial") << 35 << "fault badfcs 100000" << usedUp
                                    << Error(2, 17);
    QTest::newRow("serial wrong unit") << QByteArray("serial") << 35 << "fault unit 100000" << usedUp
                                       << Error(2, 17);
    QTest::newRow("serial short") << QByteArray("serial") << 35 << "fault short 100000" << usedUp << Error(2, 17);
    // Host Link has error numbers of its own: a bad check sum gives 3, where the FINS frames on
    // the serial line give 17.
    QTest::newRow("Host Link bad sum") << QByteArray("hostlink") << 41 << "fault badfcs 100000" << usedUp
                                       << Error(2, 3);
    QTest::newRow("Host Link refusal") << QByteArray("hostlink") << 41 << "fault endcode 100000" << Error()
                                       << Error(2, 2);
    // A lost datagram or a missed answer on the line is worth a retry: silence uses them up.
    QTest::newRow("UDP silence") << QByteArray("udp") << 35 << "fault silence 100000" << usedUp << Error();
    QTest::newRow("serial silence") << QByteArray("serial") << 35 << "fault silence 100000" << usedUp << Error();
    // TCP keeps no message borders, so an answer in pieces has to be put together and must cause
    // no error.
    QTest::newRow("TCP split answer") << QByteArray("tcp") << 35 << "fault split 100000" << Error() << Error();
}

// The tag is first read without a fault, so an error seen later comes from the fault and not from
// a link that never worked.
void tst_OmronLinks::errors()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(QString, fault);
    QFETCH(Error, connectionError);
    QFETCH(Error, tagError);

    std::unique_ptr<OmronStand> stand = startStand(model);
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set 82 0 1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == hex("3412"); },
                                       WaitMs));
    // The last argument sets a value other than the 1234 already in the tag, so old bytes cannot
    // pass for a fresh read.
    stand->expectFault(t, fault, connectionError, tagError, QStringLiteral("set 82 0 5678"));
}

// TCP has its own loss test, because here the peer goes away for real instead of staying silent.
void tst_OmronLinks::closedTcpPeerIsReportedOnceAndValuesReturn()
{
    std::unique_ptr<OmronStand> stand = startStand("tcp");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set 82 0 1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, 35, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // The tag already holds 34 12; the preset passed here differs, so its arrival shows a new read
    // and not the bytes kept from before.
    stand->expectLossReportedOnce(t, *m_root, QStringLiteral("set 82 0 5678"));
}

// Checks how word tags are collected: dm, ir and the bit in ir's word share one list, while the
// 32-bit tag takes another path.
void tst_OmronLinks::ntlinkWordTagsComeInOneList()
{
    std::unique_ptr<OmronStand> stand = startStand("ntlink");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set 0 65568 1234")), QStringLiteral("ok"));
    // IR 8 is at 50152 + 8 = 50160. The preset has bit 3 set, which the word tag and the bit tag
    // both read.
    QCOMPARE(stand->ask(QStringLiteral("set 0 50160 0008")), QStringLiteral("ok"));
    TagNode *dm = stand->addTag(1, 41, 0x20, TagType_UInt16);
    TagNode *ir = stand->addTag(2, 36, 8, TagType_UInt16);
    TagNode *bit = stand->addTag(3, 36, 8, TagType_Bit, 3);
    // Its words get no preset, so the wait looks at its read error and not at its bytes.
    TagNode *pair = stand->addTag(4, 41, 0x30, TagType_UInt32);
    QVERIFY(stand->start());
    QVERIFY2(TestDeviceManager::waitFor([&] {
                 return dm->readDataCopy() == hex("3412") && ir->readDataCopy() == hex("0800")
                        && bit->readDataCopy().left(1) == hex("01") && pair->readError == Error();
             }, WaitMs),
             qPrintable(errorText(dm->readError)));
    // A change after the first read proves that the list is read again and not just answered once.
    QCOMPARE(stand->ask(QStringLiteral("set 0 65568 5678")), QStringLiteral("ok"));
    QVERIFY(TestDeviceManager::waitFor([&] { return dm->readDataCopy() == hex("7856"); }, WaitMs));
    // Defined once, then only read; the 32-bit tag is read as a block.
    const QStringList log = stand->ask(QStringLiteral("log")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Exactly one c0 although several cycles have passed; defining the list anew in each cycle
    // would raise the count. At least two c1 are needed, one for each value of dm.
    QCOMPARE(log.count(QStringLiteral("c0")), 1);
    QVERIFY(log.count(QStringLiteral("c1")) >= 2);
    QVERIFY(log.contains(QStringLiteral("c3")));
}

// Runs the independent client to its end and returns its first line starting with "ok" or "error".
// The method's own failures come back as "error" text too, so a QCOMPARE in the caller shows the
// reason.
QString tst_OmronLinks::omronFins(const QByteArray &model, int port, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets node find the omron-fins module although the client script is not in the directory that
    // holds node_modules.
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(PANEL_FINSPEER_DIR "/node_modules"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("node"), QStringList{ QStringLiteral("--no-deprecation"),
                                                       QStringLiteral(PANEL_FINS_CLIENT), QString::fromLatin1(model),
                                                       QString::number(port) }
                                              + arguments);
    // Also false when node could not be started. A process still running after 20 s is killed when
    // the QProcess is destroyed on return.
    if (!process.waitForFinished(20000))
        return QStringLiteral("error omron-fins did not finish");
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Other output, such as messages printed before the result, is passed over.
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("ok")) || line.startsWith(QLatin1String("error")))
            return line.trimmed();
    }
    return QStringLiteral("error no result");
}

void tst_OmronLinks::omronFinsAgreesWithThePanel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::newRow("udp") << QByteArray("udp");
    QTest::newRow("tcp") << QByteArray("tcp");
}

// Uses a second FINS implementation as a witness, since the double and the driver could share the
// same wrong idea of the protocol. Both clients talk to the same double at the same time.
void tst_OmronLinks::omronFinsAgreesWithThePanel()
{
    QFETCH(QByteArray, model);
    // The check comes before the stand is opened, because the test makes no sense without the npm
    // package.
    PANEL_REQUIRE_PEER(QFileInfo::exists(QStringLiteral(PANEL_FINSPEER_DIR "/node_modules/omron-fins/lib/index.js")),
                       QStringLiteral("omron-fins"),
                       npmPackage(QStringLiteral("omron-fins"), QStringLiteral("fins_peers"),
                                  QStringLiteral(PANEL_FINSPEER_DIR)));
    std::unique_ptr<OmronStand> stand = startStand(model);
    QVERIFY(stand);
    TagNode *mine = stand->addTag(1, 35, 200, TagType_UInt16);
    TagNode *theirs = stand->addTag(2, 35, 210, TagType_UInt16);
    QVERIFY(stand->start());
    const int port = stand->port();

    // The panel's write, read by omron-fins; omron-fins's write, read by the panel.
    QVERIFY(stand->write(mine, hex("3412")));
    // Waits for the cleared write error and for the double's word, so omron-fins does not read
    // D200 before the panel's write is there.
    QVERIFY(TestDeviceManager::waitFor([&] { return mine->writeError == Error()
                                                    && stand->ask(QStringLiteral("get 82 200 1")) == "ok 1234"; },
                                       WaitMs));
    QCOMPARE(omronFins(model, port, { QStringLiteral("read"), QStringLiteral("D200"), QStringLiteral("1") }),
             QStringLiteral("ok 1234"));
    QCOMPARE(omronFins(model, port, { QStringLiteral("write"), QStringLiteral("D210"), QStringLiteral("beef") }),
             QStringLiteral("ok"));
    // D210 is polled by the panel, so the word beef written by the other client must turn up as
    // the bytes EF BE.
    QVERIFY(TestDeviceManager::waitFor([&] { return theirs->readDataCopy() == hex("efbe"); }, WaitMs));

    // Its multiple-item read of the words the double holds: the layout the
    // serial multiple-item read trusts (code, then the word).
    QCOMPARE(stand->ask(QStringLiteral("set b0 5 0a0b")), QStringLiteral("ok"));
    QCOMPARE(omronFins(model, port, { QStringLiteral("multi"), QStringLiteral("D200"), QStringLiteral("CIO5") }),
             QStringLiteral("ok 1234 0a0b"));

    // Its read command carries the very bytes of the panel's (after the
    // header). Its frames come from its own node: 0x21 on UDP, the node the
    // handshake gives it on TCP.
    QCOMPARE(stand->ask(QStringLiteral("node 0x33")), QStringLiteral("ok"));
    QCOMPARE(omronFins(model, port, { QStringLiteral("read"), QStringLiteral("D210"), QStringLiteral("1") }),
             QStringLiteral("ok beef"));
    const QStringList log = stand->ask(QStringLiteral("log")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString theirRead;
    bool panelSent = false;
    for (const QString &frame : log) {
        // Digits 14 and 15 are the source node in the header, which tells whose frame it is. Later
        // matches overwrite earlier ones, so the result is the last request of omron-fins, the
        // D210 read just made, without its header.
        if (frame.mid(14, 2) == QLatin1String("21") || frame.mid(14, 2) == QLatin1String("33"))
            theirRead = frame.mid(20);
    }
    // The panel starts polling before omron-fins first connects, so the first frame in the log
    // gives the panel's node. A match needs that node and an equal command part.
    for (const QString &frame : log)
        panelSent = panelSent || (frame.mid(14, 2) == log.first().mid(14, 2) && frame.mid(20) == theirRead);
    // 0101 is the memory area read, 82 the DM code, 00d2 word 210, then bit 00 and a count of one
    // word.
    QCOMPARE(theirRead, QStringLiteral("01018200d2000001"));
    QVERIFY2(panelSent, qPrintable(log.join(QLatin1Char(' '))));
}

// TCP is not among the rows; its loss is tested by closing the peer.
void tst_OmronLinks::mutedPeerIsReportedOnceAndValuesReturn_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::newRow("udp") << QByteArray("udp");
    QTest::newRow("serial") << QByteArray("serial");
    QTest::newRow("hostlink") << QByteArray("hostlink");
    QTest::newRow("ntlink") << QByteArray("ntlink");
}

void tst_OmronLinks::mutedPeerIsReportedOnceAndValuesReturn()
{
    QFETCH(QByteArray, model);
    std::unique_ptr<OmronStand> stand = startStand(model);
    QVERIFY(stand);
    // DM word 0 in the double's notation: code 82, or for NT Link the start of DM at 65536 under
    // code 0.
    const QString word = model == "ntlink" ? QStringLiteral("0 65536 ") : QStringLiteral("82 0 ");
    QCOMPARE(stand->ask(QStringLiteral("set ") + word + QStringLiteral("1234")), QStringLiteral("ok"));
    // DM is area 41 for Host Link and NT Link and 35 for the FINS devices.
    TagNode *t = stand->addTag(1, model == "hostlink" || model == "ntlink" ? 41 : 35, 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // Counted after the first good read, so reports from the connecting phase are not taken for
    // the loss.
    const int before = stand->manager().statusReports().size();
    QCOMPARE(stand->ask(QStringLiteral("fault silence 1000000")), QStringLiteral("ok"));
    QVERIFY(TestDeviceManager::waitForState(stand->connection(), StateError, WaitMs));
    // Many failed cycles fit into this second; if each of them were reported, the count would rise
    // by more than one.
    QTest::qWait(1000);
    QCOMPARE(stand->manager().statusReports().size(), before + 1);
    // A lost link must leave the last good value in the tag and not clear it.
    QCOMPARE(t->readDataCopy(), hex("3412"));
    QCOMPARE(stand->ask(QStringLiteral("fault silence 0")), QStringLiteral("ok"));
    // The new value is set before the wait for the connection, so the final check can tell a fresh
    // read from the kept 34 12.
    QCOMPARE(stand->ask(QStringLiteral("set ") + word + QStringLiteral("5678")), QStringLiteral("ok"));
    QVERIFY(TestDeviceManager::waitForState(stand->connection(), StateConnected, WaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == hex("7856"); },
                                       WaitMs));
}

// No GUI is needed; the application object is still required for the processes and timers the
// tests use.
QTEST_GUILESS_MAIN(tst_OmronLinks)
#include "tst_OmronLinks.moc"
