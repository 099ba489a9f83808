// The Mitsubishi and G-series drivers end to end: a polling thread
// (CommDriver) runs its connection (CommConnection), whose device talks to a
// double of the controller: tests/support/fx_serial_double.py on a socat
// pseudo-terminal for the serial ports, tests/support/mc_test_double.py on
// 127.0.0.1 for the MC protocol over TCP. Every row presets the double,
// waits for the tag, writes it and reads back what the double holds, with
// the double's own addressing, taken from the drivers' area tables.
#include "BlockFrameLinkStand.h"
#include "ErrorToString.h"
#include "PanelRootDir.h"
#include "PolledTag.h"
#include "ProtocolFX1N.h"
#include "ProtocolFX2N.h"
#include "ProtocolFX3U.h"
#include "ProtocolFX5U.h"
#include "ProtocolFX5UTcpASCII.h"
#include "ProtocolFX5UTcpBinary.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"
#include "ProtocolMonitorG1M.h"
#include "ProtocolMonitorG2M.h"
#include "ProtocolMonitorG3M.h"
#include "RequirePeer.h"
#include "TagNode.h"
#include "McFrameCodec.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using UDRuntime::Error;
using UDRuntime::TagNode;


namespace {

// The hyphen in "fx5u-" matters: plain "fx5u" is the serial driver and falls through to true,
// while "fx5u-ascii" and "fx5u-binary" run over TCP.
bool serialModel(const QByteArray &model)
{
    return !model.startsWith("melsec") && !model.startsWith("fx5u-");
}

// Returns a new device that the caller must own; linkSetup() hands it to setup.device at once. The
// last return has no test, so "fx5u-binary" ends there, and so does a misspelt model name. Add a
// new model before it.
UDRuntime::BlockFrameDevice *makeDevice(const QByteArray &model)
{
    if (model == "g1m") return new ProtocolMonitorG1M(ConnectionId);
    if (model == "g2m") return new ProtocolMonitorG2M(ConnectionId);
    if (model == "g3m") return new ProtocolMonitorG3M(ConnectionId);
    if (model == "fx1n") return new ProtocolFX1N(ConnectionId);
    if (model == "fx2n") return new ProtocolFX2N(ConnectionId);
    if (model == "fx3u") return new ProtocolFX3U(ConnectionId);
    if (model == "fx5u") return new ProtocolFX5U(ConnectionId);
    if (model == "melsec") return new ProtocolMelSecTcp(ConnectionId);
    if (model == "melsec-ascii") return new ProtocolMelSecAscll(ConnectionId);
    if (model == "fx5u-ascii") return new ProtocolFX5UTcpASCII(ConnectionId);
    return new ProtocolFX5UTcpBinary(ConnectionId);
}

// Builds what the stand needs for one model: the double to launch, the device and its properties.
// The "%1" argument is left unfilled here. The serial double is also told the model, the MC double
// is not.
BlockFrameLinkSetup linkSetup(const QByteArray &model, int timeoutMs)
{
    BlockFrameLinkSetup setup;
    setup.serial = serialModel(model);
    setup.peerArguments = setup.serial
        ? QStringList{ QStringLiteral(PANEL_FX_SERIAL_DOUBLE), QStringLiteral("%1"), QString::fromLatin1(model) }
        : QStringList{ QStringLiteral(PANEL_MC_DOUBLE), QStringLiteral("%1") };
    setup.device.reset(makeDevice(model));
    setup.deviceProperties.insert(QStringLiteral("stationNum"), 0);
    // With 0 no "timeout" property is set, which leaves the stand's own value in force.
    if (timeoutMs > 0)
        setup.deviceProperties.insert(QStringLiteral("timeout"), timeoutMs);
    setup.protocol = "MC";
    return setup;
}

// The area tables of the serial drivers as their controllers' manuals give
// them: the first element's number, the first byte of its image in the
// controller's memory, the element count and the unit (0 bits, 2 words, 4
// double words). A word area at byte 0 lives in the variant image.
struct ByteArea
{
    int area;
    // The tag address of element i is hmiStart + i: special words that start at 8000 have element
    // 1 at address 8001.
    int hmiStart;
    // Element i of a bit area is bit i % 8 of byte read + i / 8; in a word area it starts at read
    // + 2 * i. So G1M area 34, element 9, is bit 1 of byte 640 + 1 = 641.
    int read;
    // Limits the element a generated row picks, so that an area of one element is tested at
    // element 0 and not beyond its end.
    int count;
    // For words and double words this is also the element size in bytes, and byteRows multiplies
    // by it. A new unit must keep both meanings.
    int unit;
};

// Serves the "g1m" and the "g2m" rows alike, so a change here alters the expectations for both
// drivers. Area 35 starts at byte 0 too, but as a bit area it stays in the ordinary image.
const ByteArea kG1mAreas[] = {
    { 32, 0, 384, 256, 0 },   { 33, 0, 576, 256, 0 },      { 34, 0, 640, 1000, 0 },  { 35, 0, 0, 3072, 0 },
    { 36, 8000, 448, 256, 0 }, { 37, 0, 512, 256, 0 },     { 38, 0, 4096, 256, 2 },  { 39, 0, 480, 256, 0 },
    { 40, 0, 2560, 200, 2 },  { 41, 0, 16384, 8000, 2 },   { 42, 8000, 3584, 256, 2 }, { 43, 200, 3072, 56, 4 },
};
const ByteArea kG3mAreas[] = {
    { 32, 0, 35776, 256, 0 },  { 33, 0, 36000, 256, 0 },     { 34, 0, 36064, 4096, 0 }, { 35, 0, 34816, 7680, 0 },
    { 36, 8000, 35840, 512, 0 }, { 37, 0, 35936, 512, 0 },   { 38, 0, 4096, 256, 2 },   { 39, 0, 35904, 256, 0 },
    { 40, 0, 2560, 200, 2 },   { 41, 0, 16384, 8000, 2 },    { 42, 8000, 32768, 512, 2 }, { 43, 200, 3072, 56, 4 },
    { 44, 0, 36608, 1024, 0 }, { 45, 0, 36864, 1024, 2 },    { 46, 0, 0, 32768, 2 },
};
// Area numbers have no common meaning across the tables: area 40 is D here and starts at 4096,
// while in the G-series tables area 40 starts at 2560 and D is area 41.
const ByteArea kFx1nAreas[] = {
    { 32, 0, 160, 256, 0 },     { 33, 0, 128, 256, 0 },       { 34, 0, 640, 4096, 0 },  { 35, 0, 256, 8000, 0 },
    { 36, 8000, 1256, 2000, 0 }, { 37, 0, 192, 256, 0 },      { 38, 0, 448, 256, 0 },   { 39, 0, 2048, 256, 2 },
    { 40, 0, 4096, 8000, 2 },   { 41, 8000, 20096, 2000, 2 }, { 42, 0, 2560, 200, 2 },  { 43, 200, 3072, 56, 4 },
};
const ByteArea kFx2nAreas[] = {
    { 32, 0, 384, 256, 0 },     { 33, 0, 576, 256, 0 },      { 34, 0, 640, 4096, 0 },  { 35, 0, 0, 8000, 0 },
    { 36, 8000, 448, 2000, 0 }, { 37, 0, 512, 256, 0 },      { 38, 0, 480, 256, 0 },   { 39, 0, 4096, 256, 2 },
    { 40, 0, 16384, 8000, 2 },  { 41, 8000, 3584, 2000, 2 }, { 42, 0, 2560, 200, 2 },  { 43, 200, 3072, 56, 4 },
};
const ByteArea kFx3uAreas[] = {
    { 32, 0, 384, 501, 0 },       { 33, 0, 576, 501, 0 },        { 34, 0, 36064, 4096, 0 }, { 35, 0, 34816, 8000, 0 },
    { 36, 8000, 35840, 2000, 0 }, { 37, 0, 512, 512, 0 },        { 38, 0, 480, 256, 0 },    { 39, 0, 4096, 512, 2 },
    { 40, 0, 16384, 8000, 2 },    { 41, 8000, 3584, 256, 2 },    { 42, 0, 2560, 200, 2 },   { 43, 200, 3072, 56, 4 },
    { 44, 8256, 33280, 1744, 2 }, { 45, 0, 0, 32768, 2 },        { 46, 0, 3640, 1, 2 },     { 47, 0, 3948, 1, 2 },
    { 48, 0, 3952, 1, 2 },        { 49, 0, 3956, 1, 2 },         { 50, 0, 3960, 1, 2 },     { 51, 0, 3964, 1, 2 },
    { 52, 0, 3968, 1, 2 },        { 53, 0, 3972, 1, 2 },
};

// The device areas of the MC protocol drivers: the device's name in the
// double (16-bit words, bit devices packed 16 a word) and the unit.
// The FX1N's force numbers of special M (3584-5583), T contacts (1536-1791)
// and C contacts (3584-3839) lie inside M's (0-4095): a controller takes
// such a number for M, so these areas can be read but not forced back.
bool fx1nSharedForce(const char *model, int area)
{
    // The model has to be tested along with the number, because areas 36 to 38 of the other
    // drivers are written as well as read.
    return QByteArray(model) == "fx1n" && area >= 36 && area <= 38;
}

// No start address is needed here, since the double finds a device by name and word number. Bit n
// of a device is bit n % 16 of word n / 16, and double word n takes words 2n and 2n + 1.
struct DeviceArea
{
    int area;
    // The plain name, as the TCP double takes it. For the serial FX5U, deviceRows pads it to two
    // characters, so "M" becomes "M*" and "SD" stays as it is.
    const char *device;
    // Same coding as ByteArea::unit: 0 bits, 2 words, 4 double words.
    int unit;
};

// Used for the binary and the ASCII driver, which therefore have to agree on area numbers.
const DeviceArea kMelsecAreas[] = {
    { 32, "X", 0 },  { 33, "Y", 0 },  { 34, "M", 0 },  { 35, "SB", 0 }, { 36, "L", 0 },  { 37, "V", 0 },
    { 38, "B", 0 },  { 39, "TS", 0 }, { 40, "TC", 0 }, { 41, "SM", 0 }, { 42, "SS", 0 }, { 43, "SC", 0 },
    { 44, "CS", 0 }, { 45, "CC", 0 }, { 46, "F", 0 },  { 47, "D", 2 },  { 48, "W", 2 },  { 49, "Z", 2 },
    { 50, "R", 2 },  { 51, "ZR", 2 }, { 52, "TN", 2 }, { 53, "CN", 2 }, { 54, "SN", 2 }, { 55, "SD", 2 },
    { 56, "SW", 2 }, { 57, "S", 0 },  { 58, "DX", 0 }, { 59, "DY", 0 },
};
// Used for the serial, the ASCII and the binary FX5U driver. The order differs from the MELSEC
// table: X is area 33 here and 32 there.
const DeviceArea kFx5uAreas[] = {
    { 32, "Y", 0 },  { 33, "X", 0 },  { 34, "M", 0 },  { 35, "L", 0 },  { 36, "F", 0 },  { 37, "B", 0 },
    { 38, "SB", 0 }, { 39, "S", 0 },  { 40, "SM", 0 }, { 41, "TS", 0 }, { 42, "TC", 0 }, { 43, "SS", 0 },
    { 44, "SC", 0 }, { 45, "CS", 0 }, { 46, "CC", 0 }, { 47, "LS", 0 }, { 48, "LC", 0 }, { 49, "D", 2 },
    { 50, "SD", 2 }, { 51, "R", 2 },  { 52, "W", 2 },  { 53, "SW", 2 }, { 54, "CN", 2 }, { 55, "LN", 4 },
    { 56, "SN", 2 }, { 57, "TN", 2 }, { 58, "Z", 2 },  { 59, "LZ", 4 },
};

} // namespace

using MitsubishiStand = BlockFrameLinkStand;

// Each test opens a stand of its own, with its own device and double, and drops it on return, so
// no tag or preset carries over to the next row. What the tests share is the panel root directory.
class tst_MitsubishiLinks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, which need m_root to exist because
    // startStand() dereferences it.
    void initTestCase();
    void roundTrips_data();
    void roundTrips();
    void inputsOfTheGSeriesAreNotWritten();
    void errors_data();
    void errors();
    void killedDoubleIsReportedOnceAndValuesReturn();
    void mcprotocolSeesThePanelsWritesAndThePanelItsOwn();

private:
    // `timeoutMs` above 0 replaces the stand's short exchange time-out.
    std::unique_ptr<MitsubishiStand> startStand(const QByteArray &model, int timeoutMs = 0);
    // mcprotocol's result line ("ok ..." or "error ...") for `arguments` on the double at `port`.
    QString mcprotocol(int port, const QStringList &arguments);
    // Lent by reference to the stands, which are locals of the test functions and so are gone
    // before it is destroyed with the test object.
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_MitsubishiLinks::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    // A failure here makes Qt Test skip the remaining tests, so none runs without a usable
    // directory.
    QVERIFY(m_root->isValid());
}

std::unique_ptr<MitsubishiStand> tst_MitsubishiLinks::startStand(const QByteArray &model, int timeoutMs)
{
    // The result may be null, so callers check it with QVERIFY before use; QVERIFY leaves the test
    // function on failure and the pointer is then never followed.
    return BlockFrameLinkStand::open(*m_root, linkSetup(model, timeoutMs));
}

void tst_MitsubishiLinks::roundTrips_data()
{
    // The order and types of these columns must match the stream of values in the row lambda
    // below: Qt Test fills a row by position, although roundTrips() fetches by name.
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bitOffset");
    QTest::addColumn<QString>("preset");      // double command putting the first value in
    QTest::addColumn<QByteArray>("read");     // what the tag then holds
    // Empty means that no write has to succeed. If `check` is empty too, the test ends after the
    // read; if `check` is given, a write is tried and must be refused.
    QTest::addColumn<QByteArray>("written");  // what the panel writes
    QTest::addColumn<QString>("check");       // double command reading it back
    QTest::addColumn<QString>("shown");       // and its answer

    const int word = TagType_UInt16;
    const int dword = TagType_UInt32;
    const int bit = TagType_Bit;
    // The explicit length is needed for the zero byte below: without it the array would be empty,
    // and an empty `written` stands for a read-only row.
    const QByteArray one("\x01", 1);
    const QByteArray zero("\x00", 1);
    // PANEL_LINK_MODELS (a comma list) keeps the rows of those models only:
    // CTest runs the table in parts side by side.
    const QByteArray models = qgetenv("PANEL_LINK_MODELS");
    // The empty case is handled apart because splitting an empty array gives a list of one empty
    // name, which would match no model and drop all rows. Names are compared exactly, so a blank
    // after a comma keeps a model from matching.
    const QList<QByteArray> only = models.isEmpty() ? QList<QByteArray>() : models.split(',');
    // Model and area pairs that already have a row. The generators at the end skip these, so rows
    // written by hand have to come before the generator calls, or their areas would be tested
    // twice.
    QSet<QPair<QByteArray, int>> listed;
    auto row = [&](const char *name, const char *model, int area, int address, int type, int bitOffset,
                   const QString &preset, const QByteArray &read, const QByteArray &written, const QString &check,
                   const QString &shown) {
        listed.insert(qMakePair(QByteArray(model), area));
        if (!only.isEmpty() && !only.contains(QByteArray(model)))
            return;
        QTest::newRow(name) << QByteArray(model) << area << address << type << bitOffset << preset << read
                            << written << check << shown;
    };
    // G-series: word areas at their byte address, bit areas as bit images, forces by bit number.
    row("G3M D", "g3m", 41, 10, word, -1, "set 16404 3412", hex("3412"), hex("7856"), "get 16404 2", "ok 7856");
    // Address 5 is bit 5 of the area's first byte, hence the preset 20 (hex) at 35776. Presets are
    // in the byte order of the controller's memory, which is also the order the tag holds.
    row("G3M Y bit", "g3m", 32, 5, bit, -1, "set 35776 20", one, zero, "get 35776 1", "ok 00");
    // Counters of this area start at 200 and take four bytes, low byte first: 78563412 is the
    // value 0x12345678.
    row("G3M 32-bit counter", "g3m", 43, 200, dword, -1, "set 3072 78563412", hex("78563412"), hex("44332211"),
        "get 3072 4", "ok 44332211");
    // Element 2 of an area at byte 0 lies at byte 4. The "v" commands address the variant image,
    // where byte 4 is not byte 4 of the ordinary one.
    row("G3M area 46", "g3m", 46, 2, word, -1, "vset 4 3412", hex("3412"), hex("cdab"), "vget 4 2", "ok cdab");
    // Element 3 of D is at 16384 + 3 * 2 = 16390. Bit 9 is 0x0200 in the word, which reads 0002 in
    // memory with the low byte first.
    row("G3M bit in D", "g3m", 41, 3, bit, 9, "set 16390 0000", zero, one, "get 16390 2", "ok 0002");
    row("G1M M bit", "g1m", 34, 9, bit, -1, "set 641 02", one, zero, "get 641 1", "ok 00");
    row("G2M T value", "g2m", 38, 1, word, -1, "set 4098 0100", hex("0100"), hex("0900"), "get 4098 2", "ok 0900");
    row("G3M C value", "g3m", 40, 1, word, -1, "set 2562 3412", hex("3412"), hex("7856"), "get 2562 2", "ok 7856");
    // The area's base is taken off first: (8001 - 8000) * 2 + 32768 = 32770.
    row("G3M special D", "g3m", 42, 8001, word, -1, "set 32770 3412", hex("3412"), hex("7856"), "get 32770 2", "ok 7856");
    row("G3M area 45", "g3m", 45, 3, word, -1, "set 36870 3412", hex("3412"), hex("7856"), "get 36870 2", "ok 7856");
    row("G3M area 44 bit", "g3m", 44, 2, bit, -1, "set 36608 04", one, zero, "get 36608 1", "ok 00");
    // FX ports.
    row("FX1N D", "fx1n", 40, 10, word, -1, "set 4116 3412", hex("3412"), hex("7856"), "get 4116 2", "ok 7856");
    row("FX1N Y bit", "fx1n", 32, 3, bit, -1, "set 160 08", one, zero, "get 160 1", "ok 00");
    // Bit 12 is in byte 640 + 12 / 8 = 641 at bit 12 % 8 = 4, so the byte reads 10 (hex) once it
    // is set.
    row("FX1N M bit on", "fx1n", 34, 12, bit, -1, "set 641 00", zero, one, "get 641 1", "ok 10");
    row("FX2N D", "fx2n", 40, 0, word, -1, "set 16384 3412", hex("3412"), hex("7856"), "get 16384 2", "ok 7856");
    // Area 33 is written here and expected to change, unlike area 33 of the G-series.
    row("FX2N X bit", "fx2n", 33, 1, bit, -1, "set 576 00", zero, one, "get 576 1", "ok 02");
    row("FX3U area 45", "fx3u", 45, 0, word, -1, "vset 0 3412", hex("3412"), hex("7856"), "vget 0 2", "ok 7856");
    row("FX3U area 47", "fx3u", 47, 5, word, -1, "set 3948 3412", hex("3412"), hex("7856"), "get 3948 2", "ok 7856");
    // 17 / 8 = 2 and 17 % 8 = 1, which gives byte 36064 + 2 and mask 02.
    row("FX3U M bit", "fx3u", 34, 17, bit, -1, "set 36066 02", one, zero, "get 36066 1", "ok 00");
    row("FX3U 32-bit counter", "fx3u", 43, 201, dword, -1, "set 3076 78563412", hex("78563412"), hex("01000000"),
        "get 3076 4", "ok 01000000");
    // Commands that name a device take words as numbers, high digits first, while the tag holds
    // the low byte first. So 1234 is read as the bytes 34 12, and writing 78 56 shows as 5678.
    row("FX5U D", "fx5u", 49, 100, word, -1, "wset D* 100 1234", hex("3412"), hex("7856"), "wget D* 100 1", "ok 5678");
    // M35 is bit 3 of word 2 (35 = 2 * 16 + 3), hence the mask 0008.
    row("FX5U M bit", "fx5u", 34, 35, bit, -1, "wset M* 2 0008", one, zero, "wget M* 2 1", "ok 0000");
    // The tag's address is the plain element number, here 8, whatever notation the device is
    // labelled in; the double shows it as bit 8 of word 0, 0100.
    row("FX5U X in octal", "fx5u", 33, 8, bit, -1, "wset X* 0 0000", zero, one, "wget X* 0 1", "ok 0100");
    // Double word 1 takes words 2 and 3, low word first: 5678 then 1234 is 0x12345678. The bytes
    // 04030201 written back are 0x01020304, shown as 0304 then 0102.
    row("FX5U LN", "fx5u", 55, 1, dword, -1, "wset LN 2 56781234", hex("78563412"), hex("04030201"), "wget LN 2 2",
        "ok 03040102");
    row("FX5U bit in D", "fx5u", 49, 7, bit, 2, "wset D* 7 0000", zero, one, "wget D* 7 1", "ok 0004");
    row("FX2N T value", "fx2n", 39, 1, word, -1, "set 4098 3412", hex("3412"), hex("7856"), "get 4098 2", "ok 7856");
    row("FX2N C value", "fx2n", 42, 0, word, -1, "set 2560 3412", hex("3412"), hex("7856"), "get 2560 2", "ok 7856");
    row("FX3U area 44", "fx3u", 44, 8256, word, -1, "set 33280 3412", hex("3412"), hex("7856"), "get 33280 2",
        "ok 7856");
    row("FX3U area 53", "fx3u", 53, 0, word, -1, "set 3972 3412", hex("3412"), hex("7856"), "get 3972 2", "ok 7856");
    row("FX5U SD", "fx5u", 50, 5, word, -1, "wset SD 5 1234", hex("3412"), hex("7856"), "wget SD 5 1", "ok 5678");
    row("FX5U R", "fx5u", 51, 9, word, -1, "wset R* 9 1234", hex("3412"), hex("7856"), "wget R* 9 1", "ok 5678");
    row("FX5U W in hex", "fx5u", 52, 0x1F, word, -1, "wset W* 31 1234", hex("3412"), hex("7856"), "wget W* 31 1",
        "ok 5678");
    // 0x12 is 18, so bit 2 of word 1, mask 0004.
    row("FX5U B bit in hex", "fx5u", 37, 0x12, bit, -1, "wset B* 1 0004", one, zero, "wget B* 1 1", "ok 0000");
    row("FX5U LZ", "fx5u", 59, 0, dword, -1, "wset LZ 0 56781234", hex("78563412"), hex("04030201"), "wget LZ 0 2",
        "ok 03040102");
    // MC protocol over TCP.
    row("MELSEC D", "melsec", 47, 100, word, -1, "set D 100 1234", hex("3412"), hex("7856"), "get D 100 1", "ok 5678");
    // R is a word area read here as 32 bits, so the address counts words and the value spans R3
    // and R4, where a double-word area would start at word 6.
    row("MELSEC R", "melsec", 50, 3, dword, -1, "set R 3 56781234", hex("78563412"), hex("44332211"), "get R 3 2",
        "ok 33441122");
    row("MELSEC M bit", "melsec", 34, 5, bit, -1, "set M 0 0020", one, zero, "get M 0 1", "ok 0000");
    row("MELSEC W in hex", "melsec", 48, 0x1F, word, -1, "set W 31 0102", hex("0201"), hex("0403"), "get W 31 1",
        "ok 0304");
    // The preset has bit 0 set, and 0011 afterwards proves that writing bit 4 left the rest of the
    // word alone.
    row("MELSEC bit in D", "melsec", 47, 9, bit, 4, "set D 9 0001", zero, one, "get D 9 1", "ok 0011");
    // 0x1A is 26, bit 10 of word 1, mask 0400.
    row("MELSEC X bit in hex", "melsec", 32, 0x1A, bit, -1, "set X 1 0400", one, zero, "get X 1 1", "ok 0000");
    row("MELSEC ZR", "melsec", 51, 0x100, word, -1, "set ZR 256 1234", hex("3412"), hex("7856"), "get ZR 256 1",
        "ok 5678");
    row("MELSEC TN", "melsec", 52, 7, word, -1, "set TN 7 1234", hex("3412"), hex("7856"), "get TN 7 1", "ok 5678");
    row("MELSEC SW", "melsec", 56, 0x20, word, -1, "set SW 32 1234", hex("3412"), hex("7856"), "get SW 32 1",
        "ok 5678");
    row("MELSEC ASCII ZR", "melsec-ascii", 51, 0x100, word, -1, "set ZR 256 1234", hex("3412"), hex("7856"),
        "get ZR 256 1", "ok 5678");
    row("MELSEC ASCII X bit", "melsec-ascii", 32, 0x1A, bit, -1, "set X 1 0400", one, zero, "get X 1 1", "ok 0000");
    row("FX5U ASCII X in octal", "fx5u-ascii", 33, 8, bit, -1, "set X 0 0100", one, zero, "get X 0 1", "ok 0000");
    row("FX5U ASCII W in hex", "fx5u-ascii", 52, 0x1F, word, -1, "set W 31 1234", hex("3412"), hex("7856"),
        "get W 31 1", "ok 5678");
    row("FX5U binary SM bit", "fx5u-binary", 40, 20, bit, -1, "set SM 1 0010", one, zero, "get SM 1 1", "ok 0000");
    row("FX5U binary R", "fx5u-binary", 51, 3, word, -1, "set R 3 1234", hex("3412"), hex("7856"), "get R 3 1",
        "ok 5678");
    row("MELSEC ASCII D", "melsec-ascii", 47, 100, word, -1, "set D 100 1234", hex("3412"), hex("7856"),
        "get D 100 1", "ok 5678");
    row("MELSEC ASCII B bit", "melsec-ascii", 38, 17, bit, -1, "set B 1 0002", one, zero, "get B 1 1", "ok 0000");
    row("FX5U ASCII D", "fx5u-ascii", 49, 100, word, -1, "set D 100 1234", hex("3412"), hex("7856"), "get D 100 1",
        "ok 5678");
    row("FX5U ASCII M bit", "fx5u-ascii", 34, 35, bit, -1, "set M 2 0008", one, zero, "get M 2 1", "ok 0000");
    // Address 1 counts double words, so the double is asked for word 2.
    row("FX5U ASCII LZ", "fx5u-ascii", 59, 1, dword, -1, "set LZ 2 56781234", hex("78563412"), hex("04030201"),
        "get LZ 2 2", "ok 03040102");
    row("FX5U binary D", "fx5u-binary", 49, 100, word, -1, "set D 100 1234", hex("3412"), hex("7856"),
        "get D 100 1", "ok 5678");
    row("FX5U binary M bit", "fx5u-binary", 34, 3, bit, -1, "set M 0 0008", one, zero, "get M 0 1", "ok 0000");
    row("FX5U binary LN", "fx5u-binary", 55, 0, dword, -1, "set LN 0 56781234", hex("78563412"), hex("04030201"),
        "get LN 0 2", "ok 03040102");

    // Every other area of every driver, one element each: a bit (the tenth
    // of a bit area: byte 1, bit 1 of its image), a word or a double word
    // a few elements in. The G-series' inputs (area 33) are only read.
    const auto byteRows = [&](const char *model, const ByteArea *areas, int count) {
        for (const ByteArea *a = areas; a != areas + count; ++a) {
            // Covered by a row above, so the generic element is not tested again.
            if (listed.contains(qMakePair(QByteArray(model), a->area)))
                continue;
            const QByteArray name = QByteArray(model).toUpper() + " area " + QByteArray::number(a->area);
            // The unit has to be tested too: bit areas such as area 35 of the G1M also start at
            // byte 0 but are reached with plain "set" and "get".
            const bool variant = a->unit == 2 && a->read == 0;
            const QString set = variant ? QStringLiteral("vset %1 %2") : QStringLiteral("set %1 %2");
            const QString get = variant ? QStringLiteral("vget %1 %2") : QStringLiteral("get %1 %2");
            // Element 9 is preset as bit 1 of the second byte. With `written` and `check` both
            // empty, roundTrips() stops once the tag has shown the value.
            if (a->unit == 0 && fx1nSharedForce(model, a->area)) {
                // Its force numbers are M's as well: read only (see fx1nSharedForce).
                const int byte = a->read + 1;
                row(name.constData(), model, a->area, a->hmiStart + 9, bit, -1, set.arg(byte).arg("02"), one,
                    QByteArray(), QString(), QString());
                continue;
            }
            if (a->unit == 0) {
                // S: element 3600 (force number 5648) lies beyond M's force numbers.
                const int index = QByteArray(model) == "fx1n" && a->area == 35 ? 3600 : std::min(9, a->count - 1);
                // With index 9 this is the area's second byte and the mask below is 02. For the
                // FX1N's S, 3600 / 8 = 450 gives byte 256 + 450 = 706 and mask 01.
                const int byte = a->read + index / 8;
                const QString mask = QStringLiteral("%1").arg(1 << (index % 8), 2, 16, QLatin1Char('0'));
                // An input row leaves `written` empty but keeps `check`, which sends roundTrips()
                // into its refused-write branch; the answer expected is the preset mask,
                // unchanged.
                const bool input = a->area == 33 && QByteArray(model).startsWith('g');
                row(name.constData(), model, a->area, a->hmiStart + index, bit, -1, set.arg(byte).arg(mask), one,
                    input ? QByteArray() : zero, get.arg(byte).arg(1), input ? "ok " + mask : QStringLiteral("ok 00"));
                continue;
            }
            // Element 3 shows that the element size is multiplied in, which element 0 could not.
            // The one-word areas of the FX3U have to fall back to element 0.
            const int index = std::min(3, a->count - 1);
            // For example FX1N area 40: 4096 + 2 * 3 = 4102, tag address 3. For G1M area 43 it is
            // 3072 + 4 * 3 = 3084, tag address 203.
            const int byte = a->read + a->unit * index;
            if (a->unit == 4)
                row(name.constData(), model, a->area, a->hmiStart + index, dword, -1, set.arg(byte).arg("78563412"),
                    hex("78563412"), hex("44332211"), get.arg(byte).arg(4), "ok 44332211");
            else
                row(name.constData(), model, a->area, a->hmiStart + index, word, -1, set.arg(byte).arg("3412"),
                    hex("3412"), hex("7856"), get.arg(byte).arg(2), "ok 7856");
        }
    };
    byteRows("g1m", kG1mAreas, int(std::size(kG1mAreas)));
    byteRows("g2m", kG1mAreas, int(std::size(kG1mAreas)));
    byteRows("g3m", kG3mAreas, int(std::size(kG3mAreas)));
    byteRows("fx1n", kFx1nAreas, int(std::size(kFx1nAreas)));
    byteRows("fx2n", kFx2nAreas, int(std::size(kFx2nAreas)));
    byteRows("fx3u", kFx3uAreas, int(std::size(kFx3uAreas)));

    // The MC protocol drivers: element 19 of a bit area is bit 3 of word 1,
    // word 5 of a word area, double word 1 of a double-word area.
    const auto deviceRows = [&](const char *model, const DeviceArea *areas, int count) {
        const bool serial = serialModel(model);
        for (const DeviceArea *a = areas; a != areas + count; ++a) {
            if (listed.contains(qMakePair(QByteArray(model), a->area)))
                continue;
            const QByteArray name = QByteArray(model).toUpper() + " area " + QByteArray::number(a->area);
            // The serial FX5U's double names devices by their two-character codes ("D*").
            const QString device = serial ? QString::fromLatin1((QByteArray(a->device) + '*').left(2))
                                          : QString::fromLatin1(a->device);
            // The device name is joined on, so that %1 and %2 stay free for the word number and
            // the data. In the "get" form %2 is the number of words.
            const QString set = (serial ? QStringLiteral("wset ") : QStringLiteral("set ")) + device + " %1 %2";
            const QString get = (serial ? QStringLiteral("wget ") : QStringLiteral("get ")) + device + " %1 %2";
            if (a->unit == 0)
                row(name.constData(), model, a->area, 19, bit, -1, set.arg(1).arg("0008"), one, zero,
                    get.arg(1).arg(1), "ok 0000");
            else if (a->unit == 4)
                row(name.constData(), model, a->area, 1, dword, -1, set.arg(2).arg("56781234"), hex("78563412"),
                    hex("04030201"), get.arg(2).arg(2), "ok 03040102");
            else
                row(name.constData(), model, a->area, 5, word, -1, set.arg(5).arg("1234"), hex("3412"), hex("7856"),
                    get.arg(5).arg(1), "ok 5678");
        }
    };
    deviceRows("fx5u", kFx5uAreas, int(std::size(kFx5uAreas)));
    deviceRows("melsec", kMelsecAreas, int(std::size(kMelsecAreas)));
    deviceRows("melsec-ascii", kMelsecAreas, int(std::size(kMelsecAreas)));
    deviceRows("fx5u-ascii", kFx5uAreas, int(std::size(kFx5uAreas)));
    deviceRows("fx5u-binary", kFx5uAreas, int(std::size(kFx5uAreas)));
}

void tst_MitsubishiLinks::roundTrips()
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

    // A double slowed by a loaded machine answers late, not wrongly: a
    // late write answer would report a write that landed as failed.
    std::unique_ptr<MitsubishiStand> stand = startStand(model, 1000);
    QVERIFY(stand);
    // Preset before the polling starts, so the first value the tag can take from the double is
    // already the expected one.
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    // A bitOffset of -1 means that the address names the whole element; 0 or more picks a bit
    // inside a word.
    TagNode *t = stand->addTag(1, area, address, TagDataType(type), bitOffset);
    QVERIFY(stand->start());
    // Value and error state are checked together, because bytes alone could match while the last
    // read had failed.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == read; }, WaitMs),
             qPrintable(QString::fromLatin1(t->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(t->readError)));
    // These rows have nothing to ask the double afterwards, so the test ends as passed.
    if (written.isEmpty() && check.isEmpty())
        return;   // read only
    if (written.isEmpty()) {
        // An input: the write is refused and the double keeps its value.
        stand->write(t, QByteArray(1, read.startsWith(char(1)) ? char(0) : char(1)));
        // Which error it is does not matter here, just that one is reported. Waiting for it also
        // makes sure the write was dealt with before the double is asked.
        QVERIFY(TestDeviceManager::waitFor([&] { return !(t->writeError == Error()); }, WaitMs));
        QCOMPARE(stand->ask(check), shown);
        return;
    }
    QVERIFY(stand->write(t, written));
    // The double is asked repeatedly because the write goes out on the polling thread, some time
    // after write() has returned.
    QVERIFY2(TestDeviceManager::waitFor([&] { return stand->ask(check) == shown; }, WaitMs),
             qPrintable(stand->ask(check)));
    // The panel's side has to agree as well: the tag shows the new value and the write is not
    // reported as failed.
    QVERIFY2(TestDeviceManager::waitFor([&] { return t->writeError == Error() && t->readDataCopy() == written; },
                                        WaitMs),
             qPrintable(QString::fromLatin1(t->readDataCopy().toHex()) + QLatin1Char(' ') + errorText(t->writeError)));
}

void tst_MitsubishiLinks::inputsOfTheGSeriesAreNotWritten()
{
    std::unique_ptr<MitsubishiStand> stand = startStand("g2m");
    QVERIFY(stand);
    // Area 33 of the G2M starts at byte 576, so address 2 is bit 2 there. A write that got through
    // would turn the 00 expected below into 04.
    TagNode *t = stand->addTag(1, 33, 2, TagType_Bit);
    QVERIFY(stand->start());
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error(); }, WaitMs));
    const QString before = stand->ask(QStringLiteral("requests"));
    stand->write(t, QByteArray("\x01", 1));
    QVERIFY(TestDeviceManager::waitFor([&] { return !(t->writeError == Error()); }, WaitMs));
    QCOMPARE(stand->ask(QStringLiteral("get 576 1")), QStringLiteral("ok 00"));
    Q_UNUSED(before);
}

void tst_MitsubishiLinks::errors_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Error>("connectionError");   // {0, 0}: the connection stays up
    QTest::addColumn<Error>("tagError");

    // The first number tells the level in this table: 1 goes with errors of the connection, 2 with
    // errors of the tag.
    const Error usedUp(1, Error::RetriesUsedUp);
    // A refusal is still a valid answer, so the tag carries the error and the connection stays up.
    // A bad checksum, in the next row, costs the connection as well.
    QTest::newRow("monitor NAK") << QByteArray("g3m") << 41 << "fault nak 100000" << Error() << Error(2, 21);
    QTest::newRow("monitor bad sum") << QByteArray("g3m") << 41 << "fault badsum 100000" << usedUp << Error(2, 16);
    QTest::newRow("FX1N bad sum") << QByteArray("fx1n") << 40 << "fault badsum 100000" << usedUp << Error(2, 16);
    // With no answer there is nothing to blame on the tag, so the error is expected on the
    // connection alone.
    QTest::newRow("monitor silence") << QByteArray("g1m") << 41 << "mute" << usedUp << Error();
    QTest::newRow("FX5U wrong station") << QByteArray("fx5u") << 49 << "fault station 100000" << usedUp
                                        << Error(2, 17);
    QTest::newRow("FX5U short answer") << QByteArray("fx5u") << 49 << "fault short 100000" << usedUp << Error();
    // This driver passes the controller's end code on as the tag's error, while the FX5U ASCII
    // driver below reports the same fault as 16.
    QTest::newRow("MELSEC end code") << QByteArray("melsec") << 47 << "fault endcode 100000" << Error()
                                     << Error(2, 0xC051);
    // Silence over TCP is reported as NoAnswer, where the serial drivers report used-up retries.
    QTest::newRow("MELSEC silence") << QByteArray("melsec") << 47 << "fault silence 100000"
                                    << Error(1, Error::NoAnswer) << Error();
    QTest::newRow("FX5U Ethernet C05F") << QByteArray("fx5u-ascii") << 49 << "fault notsupported 100000"
                                        << Error(1, 22) << Error();
    QTest::newRow("FX5U Ethernet end code") << QByteArray("fx5u-ascii") << 49 << "fault endcode 100000" << Error()
                                            << Error(2, 16);
    QTest::newRow("FX5U Ethernet bad length") << QByteArray("fx5u-binary") << 49 << "fault badlength 100000"
                                              << Error() << Error(2, 17);
    // An answer that arrives in pieces is no error at all. With both errors empty, the changed
    // value has to reach the tag for the row to pass.
    QTest::newRow("split answer") << QByteArray("melsec") << 47 << "fault split 100000" << Error() << Error();
}

void tst_MitsubishiLinks::errors()
{
    QFETCH(QByteArray, model);
    QFETCH(int, area);
    QFETCH(QString, fault);
    QFETCH(Error, connectionError);
    QFETCH(Error, tagError);

    std::unique_ptr<MitsubishiStand> stand = startStand(model);
    QVERIFY(stand);
    const bool serial = serialModel(model);
    // Puts 0x1234 into the word at address 0 of the area under test, in the double's own terms: D
    // starts at byte 16384 for the G-series and at 4096 for the FX1N.
    const QString preset = model == "fx5u" ? QStringLiteral("wset D* 0 1234")
                           : serial        ? QStringLiteral("set %1 3412").arg(model == "g3m" || model == "g1m" ? 16384 : 4096)
                                           : QStringLiteral("set D 0 1234");
    QCOMPARE(stand->ask(preset), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, area, 0, TagType_UInt16);
    QVERIFY(stand->start());
    // The tag must have been read well once before the fault is set, so that what follows is
    // caused by the fault and not by a link that never came up.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readError == Error() && t->readDataCopy() == hex("3412"); },
                                       WaitMs));
    // Where nothing goes wrong, a change in the double still arrives.
    stand->expectFault(t, fault, connectionError, tagError,
                       serial ? QStringLiteral("set 16384 7856") : QStringLiteral("set D 0 5678"));
}

void tst_MitsubishiLinks::killedDoubleIsReportedOnceAndValuesReturn()
{
    std::unique_ptr<MitsubishiStand> stand = startStand("melsec");
    QVERIFY(stand);
    QCOMPARE(stand->ask(QStringLiteral("set D 0 1234")), QStringLiteral("ok"));
    TagNode *t = stand->addTag(1, 47, 0, TagType_UInt16);
    QVERIFY(stand->start());
    // The value must have arrived before the double is taken away, otherwise there would be no
    // working link to lose.
    QVERIFY(TestDeviceManager::waitFor([&] { return t->readDataCopy() == hex("3412"); }, WaitMs));
    // 5678 differs from the first preset, so a value read after the return cannot be confused with
    // the one the tag still held.
    stand->expectLossReportedOnce(t, *m_root, QStringLiteral("set D 0 5678"));
}

QString tst_MitsubishiLinks::mcprotocol(int port, const QStringList &arguments)
{
    // Runs the Node script and waits for it. Failures come back as an "error ..." string and not
    // as a test failure, so callers have to compare the result themselves.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Node searches NODE_PATH for modules as well, which lets the script load packages that are
    // not installed next to it.
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(PANEL_MCPEER_DIR "/node_modules"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("node"), QStringList{ QStringLiteral("--no-deprecation"), QStringLiteral(PANEL_MC_CLIENT),
                                                       QString::number(port) }
                                              + arguments);
    // False both after 20 seconds and when node could not be started. A process still running is
    // killed when `process` goes out of scope.
    if (!process.waitForFinished(20000))
        return QStringLiteral("error mcprotocol did not finish");
    // mcprotocol logs as it goes: the result is the line the script prints.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The first line with either prefix wins, so log lines printed before it must not start with
    // "ok" or "error".
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("ok")) || line.startsWith(QLatin1String("error")))
            return line.trimmed();
    }
    // Reached when the script ended without a result line, for instance after an exception.
    return QStringLiteral("error no result");
}

void tst_MitsubishiLinks::mcprotocolSeesThePanelsWritesAndThePanelItsOwn()
{
    PANEL_REQUIRE_PEER(QFileInfo::exists(QStringLiteral(PANEL_MCPEER_DIR "/node_modules/mcprotocol/mcprotocol.js")),
                       QStringLiteral("mcprotocol"),
                       npmPackage(QStringLiteral("mcprotocol"), QStringLiteral("mc_peers"),
                                  QStringLiteral(PANEL_MCPEER_DIR)));
    std::unique_ptr<MitsubishiStand> stand = startStand("melsec", 1000);   // writes checked: see roundTrips
    QVERIFY(stand);
    TagNode *d = stand->addTag(1, 47, 100, TagType_UInt16);
    TagNode *r = stand->addTag(2, 50, 5, TagType_UInt16);
    TagNode *m = stand->addTag(3, 34, 2, TagType_Bit);
    // D110 is not written by the panel. It is there to show what the other client writes.
    TagNode *mine = stand->addTag(4, 47, 110, TagType_UInt16);
    QVERIFY(stand->start());
    QVERIFY(stand->write(d, hex("3930")));   // 12345
    QVERIFY(stand->write(r, hex("0700")));
    QVERIFY(stand->write(m, QByteArray("\x01", 1)));
    // M2 is bit 2 of word 0, hence 0004. Waiting for it keeps the foreign client from reading
    // before the panel's write has landed.
    QVERIFY(TestDeviceManager::waitFor([&] { return stand->ask(QStringLiteral("get M 0 1")) == QStringLiteral("ok 0004"); },
                                       WaitMs));
    QVERIFY(TestDeviceManager::waitFor([&] { return d->writeError == Error() && r->writeError == Error(); }, WaitMs));
    const int port = stand->port();
    // The text is compared as a whole, so the order of the keys counts: the script's answer has M2
    // before R5, although they were asked the other way round.
    QCOMPARE(mcprotocol(port, { QStringLiteral("3E"), QStringLiteral("read"), QStringLiteral("D100"), QStringLiteral("R5"),
                                QStringLiteral("M2") }),
             QStringLiteral("ok {\"D100\":12345,\"M2\":true,\"R5\":7}"));

    // Its word write reaches the panel; its bit write is refused (subcommand high byte first).
    QVERIFY(mcprotocol(port, { QStringLiteral("3E"), QStringLiteral("write"), QStringLiteral("D110"), QStringLiteral("4321") })
                .startsWith(QLatin1String("ok")));
    // 4321 is 0x10E1, low byte first E1 10.
    QVERIFY(TestDeviceManager::waitFor([&] { return mine->readDataCopy() == hex("E110"); }, WaitMs));
    QVERIFY(mcprotocol(port, { QStringLiteral("3E"), QStringLiteral("write"), QStringLiteral("M10"), QStringLiteral("true") })
                .startsWith(QLatin1String("ok")));
    // M10 would be bit 10 and make the word 0404. The script answers "ok" even so, which is why
    // the double is asked for the real state.
    QCOMPARE(stand->ask(QStringLiteral("get M 0 1")), QStringLiteral("ok 0004"));

    // The codec's reads, timer matched, are the very bytes mcprotocol sends.
    QVERIFY(mcprotocol(port, { QStringLiteral("1E"), QStringLiteral("read"), QStringLiteral("D100") }).startsWith(QLatin1String("ok")));
    // Fetched after the 1E read above, so that the log holds a request of both frame types.
    const QString log = stand->ask(QStringLiteral("log"));
    McParams threeE;
    threeE.coding = McParams::Binary;
    threeE.frameType = McParams::Frame3E;
    // The timer is part of the request, so it has to equal the one mcprotocol sends for the frame
    // type, or the frames would differ in those bytes.
    threeE.monitorTimer = 16 * 250;
    // Takes over the binary coding; the frame type and the timer are then replaced.
    McParams oneE = threeE;
    oneE.frameType = McParams::Frame1E;
    oneE.monitorTimer = 10 * 250;
    for (const McParams &params : { threeE, oneE }) {
        McFrameCodec codec(params);
        // Returns the frame's length, which is needed below because a binary frame contains zero
        // bytes and cannot be treated as a C string.
        const int n = codec.buildRead("D", 100, 1);
        QVERIFY(n > 0);
        const QByteArray frame = QByteArray(reinterpret_cast<const char *>(codec.frame()), n).toHex();
        // The log is split at blanks and compared entry by entry, so a frame that merely occurs
        // inside a longer one does not count. toHex() gives lower-case digits, and the log has to
        // match that.
        QVERIFY2(log.split(QLatin1Char(' ')).contains(QString::fromLatin1(frame)), qPrintable(frame + " not in " + log));
    }
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_MitsubishiLinks)
#include "tst_MitsubishiLinks.moc"
