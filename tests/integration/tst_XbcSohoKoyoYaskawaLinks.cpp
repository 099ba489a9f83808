// LG XBC, SOHO, Koyo SN and the Yaskawa MP series end to end: a polling
// thread (CommDriver) runs its connection (CommConnection), whose device
// talks to tests/support/thirdparty_double.py: the serial protocols on a
// socat pseudo-terminal, the Yaskawa ones over UDP on 127.0.0.1. Every row
// presets the double, waits for the tag, writes it and reads back what the
// double holds.
#include "BlockFrameLinkStand.h"
#include "ErrorToString.h"
#include "PanelRootDir.h"
#include "ProtocolKoyoSnK.h"
#include "ProtocolLGXbcCpuDirect.h"
#include "ProtocolSOHO.h"
#include "ProtocolYaskawaMP3000Extension.h"
#include "ProtocolYaskawaUdp.h"
#include "TagNode.h"

#include <QtTest>

#include <memory>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Picks the transport for linkSetup: true means UDP, and any model not named here is set up as a
// serial link. A new UDP model has to be added here as well as in makeDevice.
bool udpModel(const QByteArray &model)
{
    return model == "mp23" || model == "mp3000";
}

// Returns a bare pointer that the caller must own; linkSetup puts it straight into setup.device.
// The last return takes "mp3000" and every other name too, so a new model needs its own branch
// above it.
UDRuntime::BlockFrameDevice *makeDevice(const QByteArray &model)
{
    if (model == "lgxbc") return new ProtocolLGXbcCpuDirect(ConnectionId);
    if (model == "soho") return new ProtocolSOHO(ConnectionId);
    if (model == "koyo") return new ProtocolKoyoSnK(ConnectionId);
    if (model == "mp23") return new ProtocolYaskawaUdp(ConnectionId);
    return new ProtocolYaskawaMP3000Extension(ConnectionId);
}

// Builds everything a stand needs for one model. The double's arguments keep a fixed order:
// script, model, "--udp" for the datagram models only, then the end point.
BlockFrameLinkSetup linkSetup(const QByteArray &model)
{
    BlockFrameLinkSetup setup;
    setup.serial = !udpModel(model);
    setup.peerArguments = QStringList{ QStringLiteral(PANEL_THIRDPARTY_DOUBLE), QString::fromLatin1(model) };
    if (!setup.serial)
        setup.peerArguments << QStringLiteral("--udp");
    // The "%1" goes in literally as the last argument; nothing in this function fills it in.
    setup.peerArguments << QStringLiteral("%1");
    setup.device.reset(makeDevice(model));
    // The station number and the address are set for every model alike, so the serial devices get
    // an IP_Address too.
    setup.deviceProperties.insert(QStringLiteral("stationNum"), 1);
    setup.deviceProperties.insert(QStringLiteral("IP_Address"), QStringLiteral("127.0.0.1"));
    setup.netDevType = 3;
    setup.protocol = model;
    return setup;
}

} // namespace

// The slots ending in _data supply the rows for the slot of the same name, which Qt Test runs once
// per row. Each run opens its own stand and drops it on return, so a fault or a lost peer in one
// row does not carry over to the next; only the root directory is shared.
class tst_XbcSohoKoyoYaskawaLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrips_data();
    void roundTrips();
    void errors_data();
    void errors();
    void refusedAreasStayUnsent();
    void lostPeerIsReportedOnceAndValuesReturn_data();
    void lostPeerIsReportedOnceAndValuesReturn();

private:
    // Made in initTestCase and lent by reference to every stand, so it has to outlive them all.
    std::unique_ptr<PanelRootDir> m_root;
};

// Runs before all the other tests. If the root directory is not usable, the check fails here and
// Qt Test runs none of the rows, which all dereference m_root.
void tst_XbcSohoKoyoYaskawaLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->isValid());
}

// Commands to the double carry words in decimal, while the tag's data is given as bytes, low byte
// first. So "set a 5 4660" (0x1234) must be read as 34 12, and writing 78 56 (0x5678) must make
// the double answer "ok 22136".
void tst_XbcSohoKoyoYaskawaLinks::roundTrips_data()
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
    QTest::addColumn<int>("byteOrder");

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    const QByteArray one("\x01", 1);
    // The explicit length matters: built from the literal alone, the array would end at the NUL
    // and be empty, and an empty expected value would match whatever roundTrips reads.
    const QByteArray zero("\x00", 1);
    // Streams the values in the order of the columns above. Area, address, type and bit offset are
    // all int, so swapping two of them would not be noticed by Qt Test's type check. Rows that
    // leave out the byte order get 0.
    auto row = [&](const QByteArray &name, const char *model, int area, int address, int type, int bitOffset,
                   const QString &preset, const QByteArray &read, const QByteArray &written, const QString &check,
                   const char *shown, int byteOrder = 0) {
        QTest::newRow(name.constData()) << QByteArray(model) << area << address << type << bitOffset << preset << read
                                        << written << check << QString(shown) << byteOrder;
    };
    // LG XBC: every word area at its letter (memory in bytes, words at twice the address).
    const char *xbcLetters = "hijknoaqpsbcr{de";
    // Sixteen areas, sixteen letters: area 32 takes "h", area 38 takes "a" and area 47 takes "e".
    // The later rows that spell out "a" for area 38 and "i" for area 33 rely on the same mapping.
    for (int area = 32; area <= 47; ++area) {
        const char letter = xbcLetters[area - 32];
        const QString at = QStringLiteral("%1 %2").arg(QLatin1Char(letter)).arg(5);
        row("XBC area " + QByteArray::number(area), "lgxbc", area, 5, word, -1, "set " + at + " 4660", hex("3412"),
            hex("7856"), "get " + at + " 1", "ok 22136");
    }
    // A double word has its low word first. The words 4660 and 22136 read as 34 12 78 56; writing
    // 44 33 22 11 leaves 0x3344 = 13124 in word 100 and 0x1122 = 4386 in word 101.
    row("XBC DW dword", "lgxbc", 38, 100, dword, -1, "set a 100 4660 22136", hex("34127856"), hex("44332211"),
        "get a 100 2", "ok 13124 4386");
    // A bit inside a word: 32769 is 0x8001, so bit 3 reads 0. Setting it must give 0x8009 = 32777;
    // a driver that wrote the whole word from the bit alone would lose bits 0 and 15.
    row("XBC MW bit keeps the others", "lgxbc", 33, 4, bit, 3, "set i 4 32769", zero, one, "get i 4 1", "ok 32777");
    row("XBC TX bit", "lgxbc", 49, 35, bit, -1, "setbit l 35 0", zero, one, "getbit l 35", "ok 1");
    // The opposite direction to the row before: the bit starts at 1 and is cleared, so a driver
    // that can only set bits would fail here.
    row("XBC CX bit", "lgxbc", 50, 18, bit, -1, "setbit m 18 1", one, zero, "getbit m 18", "ok 0");
    // SOHO: words of area "1", double words of area "2" (two words each).
    row("SOHO words", "soho", 32, 0x1010, word, -1, "set 1 4112 4660", hex("3412"), hex("7856"), "get 1 4112 1",
        "ok 22136");
    // The tag address counts double words and the double counts words, so address 8 is found at
    // word 16.
    row("SOHO double words", "soho", 33, 8, dword, -1, "set 2 16 4660 22136", hex("34127856"), hex("44332211"),
        "get 2 16 2", "ok 13124 4386");
    row("SOHO bit keeps the others", "soho", 32, 3, bit, 3, "set 1 3 32769", zero, one, "get 1 3 1", "ok 32777");
    // Koyo: word areas at their own addresses, bit areas through their words and bit writes.
    const int koyoWords[][2] = { { 39, 10 }, { 40, 520 }, { 41, 1000 }, { 42, 3900 }, { 43, 4100 }, { 44, 16000 } };
    for (const auto &w : koyoWords) {
        const QString at = QStringLiteral("V %1").arg(w[1]);
        row("Koyo area " + QByteArray::number(w[0]), "koyo", w[0], w[1], word, -1, "set " + at + " 4660", hex("3412"),
            hex("7856"), "get " + at + " 1", "ok 22136");
    }
    const int koyoBits[] = { 16640, 16704, 16768, 16896, 16960, 16992, 17024 };
    for (int area = 32; area <= 38; ++area) {
        // The double numbers bits across the whole V memory, 16 to a word. Bit 18 lies in the
        // area's second word at bit 2, so area 32 with its first word at 16640 gives 16641 * 16 +
        // 2 = 266258.
        const int n = (koyoBits[area - 32] + 1) * 16 + 2;   // bit 18 of the area
        row("Koyo bit area " + QByteArray::number(area), "koyo", area, 18, bit, -1,
            QStringLiteral("setbit V %1 1").arg(n), one, zero, QStringLiteral("getbit V %1").arg(n), "ok 0");
    }
    row("Koyo dword", "koyo", 41, 2000, dword, -1, "set V 2000 4660 22136", hex("34127856"), hex("44332211"),
        "get V 2000 2", "ok 13124 4386");
    row("Koyo bit keeps the others", "koyo", 41, 1004, bit, 3, "set V 1004 32769", zero, one, "get V 1004 1",
        "ok 32777");
    // Yaskawa: every area of both series.
    const char *letters = "SIOMG";
    for (const char *model : { "mp23", "mp3000" }) {
        // Area 32 is S, 33 is I, 34 is O, 35 is M and 36 is G, for both models. The rows below use
        // area 35 with "M" to match.
        for (int area = 32; area <= 36; ++area) {
            const QString at = QStringLiteral("%1 %2").arg(QLatin1Char(letters[area - 32])).arg(100);
            row(QByteArray(model) + " area " + QByteArray::number(area), model, area, 100, word, -1,
                "set " + at + " 4660", hex("3412"), hex("7856"), "get " + at + " 1", "ok 22136");
        }
        row(QByteArray(model) + " dword", model, 35, 1000, dword, -1, "set M 1000 4660 22136", hex("34127856"),
            hex("44332211"), "get M 1000 2", "ok 13124 4386");
        row(QByteArray(model) + " bit keeps the others", model, 35, 7, bit, 3, "set M 7 32769", zero, one,
            "get M 7 1", "ok 32777");
    }
    // A tag's byte order is how the controller holds the value: the drivers
    // that write into it read back out of it; SOHO and MP3000 send values as
    // given both ways, so the order changes nothing there.
    const int bytesSwapped = 1;
    // These two numbers go unchanged into the tag's byteOrder.
    const int wordsSwapped = 2;
    // Same memory as the plain double word row, but the words change places while the bytes inside
    // each stay put: 78 56 34 12 is read, and writing 44 33 22 11 stores 4386 first and 13124
    // second.
    row("XBC DW dword, words swapped", "lgxbc", 38, 100, dword, -1, "set a 100 4660 22136", hex("78563412"),
        hex("44332211"), "get a 100 2", "ok 4386 13124", wordsSwapped);
    // Within one word the bytes change places: 0x1234 is read as 12 34, and writing 78 56 stores
    // 0x7856 = 30806 instead of 22136.
    row("XBC DW word, bytes swapped", "lgxbc", 38, 5, word, -1, "set a 5 4660", hex("1234"), hex("7856"),
        "get a 5 1", "ok 30806", bytesSwapped);
    row("Koyo dword, words swapped", "koyo", 41, 2000, dword, -1, "set V 2000 4660 22136", hex("78563412"),
        hex("44332211"), "get V 2000 2", "ok 4386 13124", wordsSwapped);
    row("Koyo word, bytes swapped", "koyo", 41, 1000, word, -1, "set V 1000 4660", hex("1234"), hex("7856"),
        "get V 1000 1", "ok 30806", bytesSwapped);
    row("mp23 dword, words swapped", "mp23", 35, 1000, dword, -1, "set M 1000 4660 22136", hex("78563412"),
        hex("44332211"), "get M 1000 2", "ok 4386 13124", wordsSwapped);
    row("mp23 word, bytes swapped", "mp23", 35, 100, word, -1, "set M 100 4660", hex("1234"), hex("7856"),
        "get M 100 1", "ok 30806", bytesSwapped);
    // The expected bytes are those of the unswapped double word row although an order is set, so
    // this fails if the driver starts to apply it.
    row("mp3000 dword, order not applied", "mp3000", 35, 1000, dword, -1, "set M 1000 4660 22136",
        hex("34127856"), hex("44332211"), "get M 1000 2", "ok 13124 4386", wordsSwapped);
    row("SOHO double words, order not applied", "soho", 33, 8, dword, -1, "set 2 16 4660 22136", hex("34127856"),
        hex("44332211"), "get 2 16 2", "ok 13124 4386", wordsSwapped);
}

// Checks both directions against the double's own memory: what was preset there must reach the
// tag, and what is written to the tag must be found there.
void tst_XbcSohoKoyoYaskawaLinks::roundTrips()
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

    std::unique_ptr<BlockFrameLinkStand> stand = BlockFrameLinkStand::open(*m_root, linkSetup(model));
    QVERIFY(stand);
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    // The tag and its byte order are set up before start(), because from then on the polling
    // thread works with the tag.
    TagNode *t = stand->addTag(1, area, address, TagDataType(type), bitOffset);
    t->byteOrder = byteOrder;
    QVERIFY(stand->start());
    // Needs a clean error state as well as the value, and compares only as many leading bytes as
    // the row expects, since the tag's buffer may hold more. On a time-out the message shows the
    // bytes and the error last seen.
    QVERIFY2(TestDeviceManager::waitFor(
                 [&] { return t->readError == Error() && t->readDataCopy().left(read.size()) == read; }, WaitMs),
             qPrintable(QString::fromLatin1(t->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(t->readError)));
    QVERIFY(stand->write(t, written));
    // Asks the double again and again rather than looking at the tag, because the write goes out
    // on the polling thread some time after write() returns.
    QVERIFY2(TestDeviceManager::waitFor([&] { return stand->ask(check) == shown; }, WaitMs),
             qPrintable(stand->ask(check)));
}

// Each row names a fault and the two errors expected from it, the connection's first and the tag's
// second. Rows with two empty errors describe disturbances the driver must get over without
// reporting anything.
void tst_XbcSohoKoyoYaskawaLinks::errors_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Error>("connectionError");   // {0, 0}: the connection stays up
    QTest::addColumn<Error>("tagError");

    // A controller's refusal or a damaged answer fails the tags; the link stays up.
    const Error up;
    // Expected where the driver runs out of attempts, such as when the double stays silent; this
    // is reported on the connection.
    const Error usedUp(1, Error::RetriesUsedUp);
    // Builds the commands from short pieces: "a 0" becomes "set a 0 1234" and "set a 0 5678",
    // whose numbers are placeholders that errors() replaces. A fault without a space gets a number
    // appended, so "nak" goes out as "fault nak 1000000", while "flood 20" brings its own.
    auto row = [](const char *name, const char *model, int area, const char *memory, const char *fault,
                  const Error &connectionError, const Error &tagError) {
        QTest::newRow(name) << QByteArray(model) << area << QStringLiteral("set %1 1234").arg(QLatin1String(memory))
                            << QStringLiteral("set %1 5678").arg(QLatin1String(memory))
                            << (QByteArray(fault).contains(' ') ? QStringLiteral("fault %1").arg(QLatin1String(fault))
                                                                 : QStringLiteral("fault %1 1000000").arg(QLatin1String(fault)))
                            << connectionError
                            << tagError;
    };
    row("XBC NAK", "lgxbc", 38, "a 0", "nak", up, Error(2, 2));
    row("XBC short", "lgxbc", 38, "a 0", "short", up, Error(2, 2));
    row("XBC stray bytes", "lgxbc", 38, "a 0", "stray", Error(), Error());
    row("XBC split", "lgxbc", 38, "a 0", "split", Error(), Error());
    row("XBC silence", "lgxbc", 38, "a 0", "silence", usedUp, Error());
    row("SOHO bad CRC", "soho", 32, "1 0", "badsum", up, Error(2, 0x10003));
    row("SOHO short", "soho", 32, "1 0", "short", up, Error(2, 0x10003));
    row("SOHO stray bytes", "soho", 32, "1 0", "stray", Error(), Error());
    row("SOHO split", "soho", 32, "1 0", "split", Error(), Error());
    row("SOHO silence", "soho", 32, "1 0", "silence", usedUp, Error());
    row("Koyo NAK", "koyo", 41, "V 768", "nak", up, Error(2, 16));
    row("Koyo bad check", "koyo", 41, "V 768", "badsum", up, Error(2, 0));
    row("Koyo count", "koyo", 41, "V 768", "count", up, Error(2, 21));
    row("Koyo split", "koyo", 41, "V 768", "split", Error(), Error());
    // Unlike the short answers of XBC and SOHO, which fail the tag, this one is expected to use up
    // the attempts and bring an error on the connection.
    row("Koyo short", "koyo", 41, "V 768", "short", usedUp, Error());
    row("MP23xx count", "mp23", 35, "M 0", "count", up, Error(2, 1));
    row("MP23xx foreign datagrams", "mp23", 35, "M 0", "foreign", Error(), Error());
    row("MP23xx silence", "mp23", 35, "M 0", "silence", usedUp, Error());
    // Foreign datagrams without an answer: each frame ends at its time-out.
    row("MP23xx flood", "mp23", 35, "M 0", "flood 20", up, Error());
    row("MP3000 error answer", "mp3000", 35, "M 0", "error", up, Error(2, 3));
    // The one row that expects both errors: the tag fails and the connection's attempts run out
    // too.
    row("MP3000 count", "mp3000", 35, "M 0", "count", usedUp, Error(2, 5));
    row("MP3000 foreign datagrams", "mp3000", 35, "M 0", "foreign", Error(), Error());
    row("MP3000 silence", "mp3000", 35, "M 0", "silence", usedUp, Error());
}

// First gets a good value through, then hands over to the stand with the fault, so an error seen
// later comes from the fault and not from a link that never worked.
void tst_XbcSohoKoyoYaskawaLinks::errors()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(QString, preset);
    QFETCH(QString, change);
    QFETCH(QString, fault);
    QFETCH(Error, connectionError);
    QFETCH(Error, tagError);

    std::unique_ptr<BlockFrameLinkStand> stand = BlockFrameLinkStand::open(*m_root, linkSetup(model));
    QVERIFY(stand);
    // Puts the real value in for the placeholder: "set a 0 1234" becomes "set a 0 4660", read
    // below as 34 12. Every match is replaced, so a row's memory name must not contain 1234, nor
    // 5678 for the change.
    QCOMPARE(stand->ask(preset.replace(QLatin1String("1234"), QLatin1String("4660"))), QStringLiteral("ok"));
    // Only the Koyo rows use area 41, and their memory is "V 768"; all other rows sit at address
    // 0. The address here must agree with the one in the row's memory text.
    TagNode *t = stand->addTag(1, area, area == 41 ? 768 : 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == hex("3412"); },
                                       WaitMs));
    stand->expectFault(t, fault, connectionError, tagError, change.replace(QLatin1String("5678"), QLatin1String("22136")));
}

// Writes to two tags that must be refused, next to an ordinary one that is polled, then looks
// through the frames the double received.
void tst_XbcSohoKoyoYaskawaLinks::refusedAreasStayUnsent()
{
    // XBC's area 51 and SX writes, SOHO's area 34: nothing goes out for them.
    std::unique_ptr<BlockFrameLinkStand> stand = BlockFrameLinkStand::open(*m_root, linkSetup("lgxbc"));
    QVERIFY(stand);
    TagNode *none = stand->addTag(1, 51, 0, TagType_UInt16, -1, false);
    TagNode *sx = stand->addTag(2, 48, 3, TagType_Bit, -1, false);
    TagNode *word = stand->addTag(3, 38, 0, TagType_UInt16);
    QVERIFY(stand->start());
    // Waits for the ordinary tag to read without error, which shows the link is working; on a dead
    // link the absence of write frames would prove nothing.
    QVERIFY(TestDeviceManager::waitFor([&] { return word->readError == Error(); }, WaitMs));
    // This answer is dropped; the list that counts is the one fetched after the writes.
    stand->ask(QStringLiteral("requests"));
    stand->write(none, hex("0100"));
    stand->write(sx, QByteArray("\x01", 1));
    // The writes are sent by another thread, so there has to be time for a wrong one to go out
    // before the list is fetched.
    QTest::qWait(300);
    // Cuts off the leading "ok " and leaves one hex string per frame. Skipping empty parts keeps
    // an empty list from turning into one empty frame, on which at(1) would be out of range.
    const QStringList sent = stand->ask(QStringLiteral("requests")).mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Polling of the ordinary tag goes on meanwhile, so frames are expected; each must have "r" as
    // its second byte, as the reads do, and anything else fails with the frame shown.
    for (const QString &frame : sent)
        QVERIFY2(QByteArray::fromHex(frame.toLatin1()).at(1) == 'r', qPrintable(frame));
}

// One row per model, each with a word area and the double's name for the same place; area 41 again
// goes with "V 768".
void tst_XbcSohoKoyoYaskawaLinks::lostPeerIsReportedOnceAndValuesReturn_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("memory");
    QTest::newRow("lgxbc") << QByteArray("lgxbc") << 38 << "a 0";
    QTest::newRow("soho") << QByteArray("soho") << 32 << "1 0";
    QTest::newRow("koyo") << QByteArray("koyo") << 41 << "V 768";
    QTest::newRow("mp23") << QByteArray("mp23") << 35 << "M 0";
    QTest::newRow("mp3000") << QByteArray("mp3000") << 35 << "M 0";
}

void tst_XbcSohoKoyoYaskawaLinks::lostPeerIsReportedOnceAndValuesReturn()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(QString, memory);
    std::unique_ptr<BlockFrameLinkStand> stand = BlockFrameLinkStand::open(*m_root, linkSetup(model));
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set ") + memory + QStringLiteral(" 4660")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, area == 41 ? 768 : 0, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // The new value 22136 differs from the 4660 already read, so a value left over from before the
    // loss can be told from one read afterwards.
    stand->expectLossReportedOnce(t, *m_root, QStringLiteral("set ") + memory + QStringLiteral(" 22136"));
}

// Runs on a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(tst_XbcSohoKoyoYaskawaLinks)
#include "tst_XbcSohoKoyoYaskawaLinks.moc"
