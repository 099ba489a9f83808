// The S7 client and the S7 Ethernet devices against a scripted S7 server on
// the loopback: golden frames, answers that do not fit, PDU-sized pieces,
// planning into multi-variable reads, strings, bit writes and time-outs.
#include "ErrorToString.h"
#include "NetS7EthernetClientDriver.h"
#include "ProtocolS7300EternetMonitor.h"
#include "ProtocolS7_1200EternetMonitor.h"
#include "ProtocolS7_200SMART_EternetMonitor.h"
#include "ProtocolTestFixture.h"
#include "S7Errors.h"
#include "ScriptedS7Peer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// The S7 header starts at byte 7, after 4 bytes of TPKT and 3 of the data TPDU, and begins with
// 32. A job's header is 10 bytes long, so the function code is at 17. The size is tested first,
// since at(17) needs 18 bytes; a connection request has 00 at byte 7 and drops out.
bool isReadVar(const QByteArray &frame)
{
    return frame.size() > 17 && quint8(frame.at(7)) == 0x32 && quint8(frame.at(17)) == 0x04;
}

// Same layout as in isReadVar(), with function code 05.
bool isWriteVar(const QByteArray &frame)
{
    return frame.size() > 17 && quint8(frame.at(7)) == 0x32 && quint8(frame.at(17)) == 0x05;
}

// Counts the frames one of the two tests above accepts, so connection requests and setups in the
// record do not disturb the number.
int countOf(const QList<QByteArray> &frames, bool (*kind)(const QByteArray &))
{
    int n = 0;
    for (const QByteArray &f : frames)
        n += kind(f) ? 1 : 0;
    return n;
}

// A client on a scripted peer, reaching TS7Client's calls.
class PeerClient : public NetS7EthernetClientDriver
{
public:
    // Sets the client up without opening it, so a test can still change the model, the timeout or
    // the peer's behaviour before it calls open(). Kind 26 is the S7-300 of openFrames_data().
    explicit PeerClient(quint16 port)
    {
        setDeviceKind(26);
        setProperty("ip", QStringLiteral("127.0.0.1"));
        setProperty("port", int(port));
        setProperty("timeout", 300);
    }
};

} // namespace

// The devices talk to the scripted peer: the fixture's line stays unused.
class tst_ProtocolS7Ethernet : public QObject, ProtocolTestFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openFrames_data();
    void openFrames();
    void readVarFrame();
    void malformedAnswers_data();
    void malformedAnswers();
    void chunkedAnswer();
    void piecesFollowThePdu();
    void silentListenerFailsWithinTheConnectTimeout();

    void mergedReads_data();
    void mergedReads();
    void valuesTravelMostSignificantFirst();
    void stringsCarryTheirHeader();
    void stringWrites_data();
    void stringWrites();
    void bitWriteReadsMergesAndWrites();
    void smartReadsVMemoryAsDb1();
    void timeOutClosesRetriesAndLeavesTheTags();

private:
    template <class Device>
    std::unique_ptr<Device> device();
    TagNode *tag(int area, int address, TagDataType type, int count, int bitOffset = -1);

    // Made anew for each row, so memory, recorded frames, connection count, PDU length and mutator
    // do not carry over.
    std::unique_ptr<ScriptedS7Peer> m_peer;
};

void tst_ProtocolS7Ethernet::initTestCase()
{
    installManager();
}

void tst_ProtocolS7Ethernet::cleanupTestCase()
{
    removeManager();
}

// The peer has to be started before device() or a PeerClient is made, because both take its port
// number.
void tst_ProtocolS7Ethernet::init()
{
    m_peer.reset(new ScriptedS7Peer);
    QVERIFY(m_peer->start());
    m_manager->clearRecords();
}

// Devices and clients are locals of the tests and are gone by now, so their connections end before
// the peer does.
void tst_ProtocolS7Ethernet::cleanup()
{
    endTest();
    m_peer.reset();
}

// Builds a device whose own physical device points at the peer; the link is not opened yet.
// readCount counts pairs of bytes (10 gives 20-byte frames in mergedReads()), so 140 leaves the
// small tags of the other tests in one frame. With resendCounts at 1 a request that times out is
// tried once more.
template <class Device>
std::unique_ptr<Device> tst_ProtocolS7Ethernet::device()
{
    auto d = std::make_unique<Device>(1);
    d->setProperty("readCount", 140);
    d->setProperty("writeCount", 140);
    d->setProperty("interval", 5);
    d->setProperty("timeout", 300);
    d->setProperty("resendCounts", 1);
    d->physicalDevice()->setProperty("ip", QStringLiteral("127.0.0.1"));
    d->physicalDevice()->setProperty("port", int(m_peer->port()));
    d->physicalDevice()->setProperty("timeout", 300);
    return d;
}

// The tag belongs to the stand: after m_stand.tags.clear() an earlier pointer must not be used,
// and the tests take new ones. A bitOffset of -1 means the whole value.
TagNode *tst_ProtocolS7Ethernet::tag(int area, int address, TagDataType type, int count, int bitOffset)
{
    TagNode *t = m_stand.addTag(area, address, type, count);
    t->bitOffset = bitOffset;
    return t;
}

// The last two bytes of the connection request are the TSAP of the called side, with the slot in
// the low byte. The S7-300 goes from 03 01 to 03 02 and the S7-400 to 03 03; the S7-1200 uses 02
// 01 for both connections.
void tst_ProtocolS7Ethernet::openFrames_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("firstRequest");
    QTest::addColumn<QByteArray>("secondTsap");
    QTest::newRow("S7-300") << 26 << hex("03 00 00 16 11 E0 00 00 00 01 00 C0 01 0A C1 02 01 00 C2 02 03 01")
                            << hex("03 02");
    QTest::newRow("S7-400") << 27 << hex("03 00 00 16 11 E0 00 00 00 01 00 C0 01 0A C1 02 01 00 C2 02 03 01")
                            << hex("03 03");
    QTest::newRow("S7-1200") << 28 << hex("03 00 00 16 11 E0 00 00 00 01 00 C0 01 0A C1 02 01 00 C2 02 02 01")
                             << hex("02 01");
}

void tst_ProtocolS7Ethernet::openFrames()
{
    QFETCH(int, model);
    QFETCH(QByteArray, firstRequest);
    QFETCH(QByteArray, secondTsap);
    PeerClient client(m_peer->port());
    client.setDeviceKind(quint16(model));
    QVERIFY(client.open());
    QCOMPARE(client.lastError, Error());
    // Two connections: slot 1 first, then the model's slot, each with its setup.
    const QList<QByteArray> frames = m_peer->requests();
    // Each connection costs two frames, the connection request and the setup communication, so two
    // connections make four.
    QCOMPARE(frames.size(), 4);
    QCOMPARE(m_peer->connections(), 2);
    // The last two bytes, 01 E0, ask for a PDU of 480 bytes.
    const QByteArray setup = hex("03 00 00 19 02 F0 80 32 01 00 00 00 00 00 08 00 00 F0 00 00 01 00 01 01 E0");
    QCOMPARE(frames[0].toHex(' '), firstRequest.toHex(' '));
    QCOMPARE(frames[1].toHex(' '), setup.toHex(' '));
    // A connection request has 22 bytes; the first 20 are the same in both, and the two left over
    // are the TSAP.
    QCOMPARE(frames[2].left(20).toHex(' '), firstRequest.left(20).toHex(' '));
    QCOMPARE(frames[2].right(2).toHex(' '), secondTsap.toHex(' '));
    QCOMPARE(frames[3].toHex(' '), setup.toHex(' '));
}

// Pins one whole Read Var frame: count 00 C8 is 200 bytes, then DB 00 01, area 84 and bit address
// 0. The reference is 00 01, since the setup went out with 00 00.
void tst_ProtocolS7Ethernet::readVarFrame()
{
    PeerClient client(m_peer->port());
    QVERIFY(client.open());
    // Drops the four frames of the open, so that request 0 is the read; value(0) gives an empty
    // array if nothing was sent.
    m_peer->clearRequests();
    m_peer->setMemory(0x84, 1, 0, hex("0102"));
    // Filled with 55 so that the 00 expected in the third byte can only have come from the peer.
    QByteArray data(200, '\x55');
    QCOMPARE(client.ReadArea(S7AreaDB, 1, 0, 200, S7WLByte, data.data()), 0);
    QCOMPARE(m_peer->requests().value(0).toHex(' '),
             hex("03 00 00 1F 02 F0 80 32 01 00 00 00 01 00 0E 00 00 04 01 12 0A 10 02 00 C8 00 01 84 00 00 00")
                 .toHex(' '));
    QCOMPARE(data.left(3).toHex(' '), hex("01 02 00").toHex(' '));
}

// The number picks the case in the mutator of malformedAnswers(). In the one row without a link
// error the answer is well formed and merely reports an error; after each of the others the
// connection is given up.
void tst_ProtocolS7Ethernet::malformedAnswers_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("linkError");   // the connection is dropped
    QTest::newRow("TPKT version") << 0 << true;
    QTest::newRow("TPKT length below a header") << 1 << true;
    QTest::newRow("TPKT length past the buffer") << 2 << true;
    QTest::newRow("truncated, then silence") << 3 << true;
    QTest::newRow("truncated, then closed") << 4 << true;
    QTest::newRow("not a data TPDU") << 5 << true;
    QTest::newRow("reference of another request") << 6 << true;
    QTest::newRow("error class in the header") << 7 << false;
    QTest::newRow("item count past the items") << 8 << true;
    QTest::newRow("item length past the data") << 9 << true;
    QTest::newRow("data length past the bytes") << 10 << true;
    QTest::newRow("item shorter than asked") << 11 << true;
    QTest::newRow("unknown transport size") << 12 << true;
}

// Spoils the answer to a Read Var in one place, first for the bare client and then for a device,
// with the peer answering properly while the links are opened.
void tst_ProtocolS7Ethernet::malformedAnswers()
{
    QFETCH(int, fault);
    QFETCH(bool, linkError);
    PeerClient client(m_peer->port());
    QVERIFY(client.open());
    m_peer->setMutator([fault](const QByteArray &request, ScriptedS7Peer::Reply &reply) {
        if (!isReadVar(request))
            return;
        QByteArray &b = reply.bytes;
        // Offsets count from the S7 header at byte 7. An answer's header has 12 bytes: reference
        // at 4 and 5, data length at 8 and 9, error class at 10. The function code follows at 12,
        // the item count at 13, and the first item at 14 with return code, transport size and two
        // length bytes.
        switch (fault) {
        case 0: b[0] = 0x04; break;
        case 1: b[3] = 0x05; break;
        case 2: b[2] = char(0x20); break;
        // The TPKT length still promises the whole frame, so the client waits for the rest until
        // its timeout; in the next case the closed connection ends the wait.
        case 3: b.chop(b.size() / 2); break;
        case 4: b.chop(b.size() / 2); reply.close = true; break;
        case 5: b[5] = char(0xE0); break;
        case 6: b[7 + 5] = char(b.at(7 + 5) + 1); break;
        case 7: b[7 + 10] = char(0x85); break;
        case 8: b[7 + 13] = 2; break;
        // S7 gives the length of byte data in bits: 8 bytes are 64, so 128 claims 16 bytes where 8
        // follow.
        case 9: b[7 + 14 + 3] = char(b.at(7 + 14 + 3) + 64); break;
        // The data part is 4 bytes of item header and 8 of data; 14 instead of 12 reaches past the
        // end of the frame.
        case 10: b[7 + 9] = char(b.at(7 + 9) + 2); break;
        // 56 bits are 7 bytes, one fewer than the 8 asked for.
        case 11: b[7 + 14 + 3] = char(b.at(7 + 14 + 3) - 8); break;
        case 12: b[7 + 14 + 1] = 0x42; break;
        }
    });
    QByteArray data(8, '\x55');
    const int result = client.ReadArea(S7AreaDB, 1, 0, 8, S7WLByte, data.data());
    QVERIFY(result != 0);
    // socketError() takes the link part out of the result; it has to agree with whether the client
    // closed the connection.
    QCOMPARE(S7Error::socketError(result) != 0, linkError);
    QCOMPARE(client.isOpen(), !linkError);
    QCOMPARE(data, QByteArray(8, '\x55'));   // nothing of a bad answer reaches the caller
    QVERIFY(!TS7Client::ErrorText(result).empty());

    // The device maps it: {2, 2} for the tag; a dropped link opens again next time.
    m_peer->setMutator({});
    auto d = device<ProtocolS7300EternetMonitor>();
    TagNode *t = tag(132 + 1, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*d, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(d->physicalDevice()->open());
    // For the device two kinds are enough: the reported error class, which keeps the link, and a
    // wrong TPKT version standing for all rows that drop it.
    m_peer->setMutator([fault](const QByteArray &request, ScriptedS7Peer::Reply &reply) {
        if (isReadVar(request) && fault == 7)
            reply.bytes[7 + 10] = char(0x85);
        else if (isReadVar(request))
            reply.bytes[0] = 0x04;
    });
    // An answer that came but is bad counts as handled: handleCmd() returns true and the error is
    // on the tag. Compare timeOutClosesRetriesAndLeavesTheTags(), where it returns false.
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(t->readError, Error(2, 2));
}

void tst_ProtocolS7Ethernet::chunkedAnswer()
{
    PeerClient client(m_peer->port());
    // A byte at a time, each sent by the peer's thread in turn: on a busy
    // machine the pieces take longer than the usual 300 ms to come together.
    client.setProperty("timeout", 10000);
    QVERIFY(client.open());
    m_peer->setMemory(0x83, 0, 10, hex("0A0B0C"));
    // Set after open(), so the handshake comes in one piece. From here the client has to collect
    // each answer from many receives and know by the TPKT length when it is complete.
    m_peer->setMutator([](const QByteArray &, ScriptedS7Peer::Reply &reply) { reply.chunk = 1; });
    QByteArray data(3, '\0');
    QCOMPARE(client.ReadArea(S7AreaMK, 0, 10, 3, S7WLByte, data.data()), 0);
    QCOMPARE(data.toHex(' '), hex("0A0B0C").toHex(' '));
}

void tst_ProtocolS7Ethernet::piecesFollowThePdu()
{
    // Must come before open(): the PDU length is agreed in the setup communication.
    m_peer->setPduLength(240);
    PeerClient client(m_peer->port());
    QVERIFY(client.open());
    m_peer->clearRequests();
    // Since 7 is odd, i * 7 cut to a byte repeats after 256 bytes and not sooner; a 212-byte piece
    // put in the wrong place would show.
    QByteArray pattern(1000, '\0');
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i * 7);
    QCOMPARE(client.WriteArea(S7AreaDB, 1, 5, pattern.size(), S7WLByte, pattern.data()), 0);
    QCOMPARE(m_peer->memory(0x84, 1, 5, 1000), pattern);
    // 240 - 28 bytes of data per write: five pieces.
    QCOMPARE(countOf(m_peer->requests(), isWriteVar), 5);

    m_peer->clearRequests();
    QByteArray back(1000, '\0');
    // Both items point at the same buffer on purpose of the check below: DB 9 does not exist, so
    // its item must write nothing, and back equals pattern only if the first four bytes were left
    // alone.
    TS7DataItem items[2] = { { S7AreaDB, S7WLByte, 0, 1, 5, 1000, back.data() },
                             { S7AreaDB, S7WLByte, 0, 9, 0, 4, back.data() } };
    // The call returns 0 although one item failed; errors of single items are in their Result.
    QCOMPARE(client.ReadMultiVars(items, 2), 0);
    QCOMPARE(items[0].Result, 0);
    QCOMPARE(items[1].Result, int(S7Error::ItemNotAvailable));   // no DB 9
    QCOMPARE(back, pattern);
    // The PDU limit does not count the 7 bytes of TPKT and TPDU header.
    for (const QByteArray &f : m_peer->requests())
        QVERIFY(f.size() - 7 <= 240);
    // An answer spends 18 bytes on headers, which leaves 222 of 240 for data, so 1000 bytes alone
    // need five reads. The item for DB 9 therefore shares a frame with a piece of the first.
    QCOMPARE(countOf(m_peer->requests(), isReadVar), 5);
    // Past the area: the item's own result, the link stays.
    QCOMPARE(client.ReadArea(S7AreaMK, 0, 1020, 8, S7WLByte, back.data()), int(S7Error::AddressOutOfRange));
    QVERIFY(client.isOpen());
}

// The peer accepts connections but answers nothing, not even the connection request. The bound
// leaves room for the connect timeout twice, as open() makes two connections, and 500 ms on top.
void tst_ProtocolS7Ethernet::silentListenerFailsWithinTheConnectTimeout()
{
    m_peer->setMutator([](const QByteArray &, ScriptedS7Peer::Reply &reply) { reply.bytes.clear(); });
    PeerClient client(m_peer->port());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!client.open());
    QVERIFY2(timer.elapsed() < 2 * NetS7EthernetClientDriver::ConnectTimeoutMs + 500,
             qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(client.lastError, Error(1, Error::OpenFailed));
    QVERIFY(!client.isOpen());
}

// Four frames are the most that go into one Read Var. A container with five is not split into four
// and one: each frame is then read by itself.
void tst_ProtocolS7Ethernet::mergedReads_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("readVars");
    QTest::newRow("four frames: one Read Var") << 4 << 1;
    QTest::newRow("five frames: one read each") << 5 << 5;
}

void tst_ProtocolS7Ethernet::mergedReads()
{
    QFETCH(int, frames);
    QFETCH(int, readVars);
    auto d = device<ProtocolS7300EternetMonitor>();
    // The tag is 20 * frames bytes long, so this limit cuts it into exactly the number of frames
    // the row asks for.
    d->setProperty("readCount", 10);   // 20-byte frames
    QByteArray pattern(20 * frames, '\0');
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i + 1);
    m_peer->setMemory(0x84, 1, 40, pattern);
    // An area of 132 + n stands for data block n, here DB 1.
    TagNode *t = tag(132 + 1, 40, TagType_UInt8, pattern.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*d, CmdOP_Read);
    QVERIFY(c);
    QCOMPARE(c->cmdCount(), frames);
    // Opened beforehand so that the handshake is out of the record when it is cleared.
    QVERIFY(d->physicalDevice()->open());
    m_peer->clearRequests();
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(countOf(m_peer->requests(), isReadVar), readVars);
    QCOMPARE(t->readError, Error());
    QCOMPARE(t->readDataCopy(), pattern);

    // Separate blocks: up to four frames share a container, whatever their areas.
    m_stand.releasePlan();
    m_stand.tags.clear();
    m_peer->setMemory(0x81, 0, 0, hex("11"));
    m_peer->setMemory(0x82, 0, 0, hex("22"));
    m_peer->setMemory(0x83, 0, 0, hex("33"));
    m_peer->setMemory(0x84, 2, 0, hex("44"));
    m_peer->setMemory(0x84, 1, 0, hex("55"));
    // Five tags in five areas: inputs, outputs, flags, DB 2, and area 35, which is read from DB 1.
    // Four go into the first container and the fifth into a second, so two Read Vars are sent.
    QVector<TagNode *> tags{ tag(32, 0, TagType_UInt8, 1), tag(33, 0, TagType_UInt8, 1), tag(34, 0, TagType_UInt8, 1),
                             tag(132 + 2, 0, TagType_UInt8, 1), tag(35, 0, TagType_UInt8, 1) };
    QVERIFY(m_stand.planAll(*d, CmdOP_Read));
    QCOMPARE(m_stand.plan.size(), 2);
    QCOMPARE(m_stand.plan[0]->cmdCount(), 4);
    m_peer->clearRequests();
    for (UDRuntime::CMDContainer *container : qAsConst(m_stand.plan))
        QVERIFY(d->handleCmd(*container));
    QCOMPARE(countOf(m_peer->requests(), isReadVar), 2);
    const char expected[] = { 0x11, 0x22, 0x33, 0x44, 0x55 };
    for (int i = 0; i < tags.size(); ++i) {
        QCOMPARE(tags[i]->readError, Error());
        QCOMPARE(tags[i]->readDataCopy(), QByteArray(1, expected[i]));
    }
}

// Each value is reversed over its own width: two bytes for the word, four for the double word and
// the float. The three tags lie at 20, 22 and 26 without a gap, so one container reads them all.
void tst_ProtocolS7Ethernet::valuesTravelMostSignificantFirst()
{
    auto d = device<ProtocolS7300EternetMonitor>();
    m_peer->setMemory(0x84, 1, 20, hex("1234 89ABCDEF 3FC00000"));
    TagNode *word = tag(132 + 1, 20, TagType_Int16, 1);
    TagNode *dword = tag(132 + 1, 22, TagType_UInt32, 1);
    TagNode *real = tag(132 + 1, 26, TagType_Float, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*d, CmdOP_Read);
    QVERIFY(c);
    // The link was not opened before: handleCmd() opens it when needed.
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(word->readDataCopy().toHex(' '), hex("3412").toHex(' '));
    QCOMPARE(dword->readDataCopy().toHex(' '), hex("EFCDAB89").toHex(' '));
    QCOMPARE(real->readDataCopy().toHex(' '), hex("0000C03F").toHex(' '));   // 1.5f

    m_stand.releasePlan();
    m_stand.tags.clear();
    TagNode *target = tag(132 + 1, 40, TagType_Int32, 1);
    const QByteArray value = hex("44332211");
    target->setWriteData(value.constData(), value.size());
    // The old container went with releasePlan(), so c is set again before it is used.
    c = m_stand.planOne(*d, CmdOP_Write, value);
    QVERIFY(c);
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(target->writeError, Error());
    QCOMPARE(m_peer->memory(0x84, 1, 40, 4).toHex(' '), hex("11223344").toHex(' '));
}

void tst_ProtocolS7Ethernet::stringsCarryTheirHeader()
{
    auto d = device<ProtocolS7_1200EternetMonitor>();
    // Maximum length 8, current length 3, then the characters. The literal is in two parts because
    // a hex escape takes in every hex digit that follows, and a, b and c are such digits. The
    // tag's 10 bytes include the header; the X bytes past the current length must read as zeros.
    m_peer->setMemory(0x84, 1, 100, QByteArray("\x08\x03" "abcXXXXX", 10));
    // A wide string has the same header in words: maximum 3, current 3, then the characters with
    // the high byte first.
    m_peer->setMemory(0x84, 1, 200, hex("0003 0003 0061 0062 0063 0000"));
    TagNode *text = tag(132 + 1, 100, TagType_String, 10);
    TagNode *wide = tag(132 + 1, 200, TagType_WString, 6);
    QVERIFY(m_stand.planAll(*d, CmdOP_Read));
    for (UDRuntime::CMDContainer *c : qAsConst(m_stand.plan))
        QVERIFY(d->handleCmd(*c));
    QCOMPARE(text->readError, Error());
    QCOMPARE(text->readDataCopy(), QByteArray("abc\0\0\0\0\0\0\0", 10));
    QCOMPARE(wide->readDataCopy().left(6).toHex(' '), hex("6100 6200 6300").toHex(' '));

    // Without a header on the SMART: the bytes as they are, wide ones swapped.
    auto smart = device<ProtocolS7_200SMART_EternetMonitor>();
    m_stand.releasePlan();
    m_peer->setMemory(0x84, 1, 200, hex("0061 0062"));
    m_stand.tags.clear();
    TagNode *smartWide = tag(35, 200, TagType_WString, 2);
    UDRuntime::CMDContainer *c = m_stand.planOne(*smart, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(smart->handleCmd(*c));
    QCOMPARE(smartWide->readDataCopy().toHex(' '), hex("6100 6200").toHex(' '));
}

void tst_ProtocolS7Ethernet::stringWrites_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("sent");         // DB 1 from byte 300, two bytes past the tag
    QTest::addColumn<QByteArray>("readImage");    // the tag after the write
    // The maximum in the header is the tag's size without the header, 12 - 2 = 10 or 0A, and the
    // current length is 2. The 7777 at the end is the filling that the write must not reach.
    QTest::newRow("S7-300 string: header in front") << false << int(TagType_String) << 12
                                                    << QByteArray("ab\0\0\0\0\0\0\0\0\0\0", 12)
                                                    << hex("0A02 6162 0000 0000 0000 0000 7777")
                                                    << hex("6162 0000 0000 0000 0000 0000");
    // Counted in words: maximum 6 - 2 = 4, current length 2, each high byte first.
    QTest::newRow("S7-300 wide string: header in front") << false << int(TagType_WString) << 6
                                                         << hex("6100 6200 0000 0000 0000 0000")
                                                         << hex("0004 0002 0061 0062 0000 0000 7777")
                                                         << hex("6100 6200 0000 0000 0000 0000");
    // No header here, so all four words of the tag are characters.
    QTest::newRow("SMART wide string: pairs swapped only") << true << int(TagType_WString) << 4
                                                           << hex("6100 6200 0000 0000")
                                                           << hex("0061 0062 0000 0000 7777")
                                                           << hex("6100 6200 0000 0000");
}

void tst_ProtocolS7Ethernet::stringWrites()
{
    QFETCH(bool, smart);
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, readImage);
    std::unique_ptr<ProtocolS7EthernetMonitorBase> d;
    if (smart)
        d = device<ProtocolS7_200SMART_EternetMonitor>();
    else
        d = device<ProtocolS7300EternetMonitor>();
    // sent is two bytes longer than the tag, so the last two 77 bytes lie just behind it and show
    // a write that runs too far.
    m_peer->setMemory(0x84, 1, 300, QByteArray(sent.size(), '\x77'));
    // Area 35 on the SMART and area 133 on the S7-300 both end up in DB 1 of the peer, so one
    // check of the memory serves both.
    TagNode *text = tag(smart ? 35 : 132 + 1, 300, TagDataType(type), count);
    text->setWriteData(value.constData(), value.size());
    UDRuntime::CMDContainer *c = m_stand.planOne(*d, CmdOP_Write, value);
    QVERIFY(c);
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(text->writeError, Error());
    QCOMPARE(m_peer->memory(0x84, 1, 300, sent.size()).toHex(' '), sent.toHex(' '));
    // The tag shows what it wrote, in the panel's order and without the header.
    QCOMPARE(text->readDataCopy().toHex(' '), readImage.toHex(' '));
}

// The flag byte starts as F0, and setting bit 3 (08) has to give F8: the other bits come from the
// byte read first, not from the tag.
void tst_ProtocolS7Ethernet::bitWriteReadsMergesAndWrites()
{
    auto d = device<ProtocolS7300EternetMonitor>();
    m_peer->setMemory(0x83, 0, 5, hex("F0"));
    TagNode *bit = tag(34, 5, TagType_Bit, 1, 3);
    std::vector<TagNode *> list{ bit };
    // The tag, info and the container are all given this one byte; info keeps a pointer to it, so
    // it has to outlive makeCmd().
    const char one = 1;
    bit->setWriteData(&one, 1);
    UDRuntime::CmdMakeInfo info;
    info.device = d.get();
    info.operationType = CmdOP_WriteBit;
    info.tags = list.data();
    info.tagCount = 1;
    info.writeData = &one;
    info.writeDataSize = 1;
    info.writeBit = 3;
    info.writeCount = 1;
    QVERIFY(d->makeCmd(info, m_stand.plan, false));
    QCOMPARE(m_stand.plan.size(), 1);
    m_stand.plan[0]->push_backBuffTags(&one, 1);
    m_peer->clearRequests();
    QVERIFY(d->handleCmd(*m_stand.plan[0]));
    // One poll: the byte read, the bit merged, the byte written.
    const QList<QByteArray> frames = m_peer->requests();
    QCOMPARE(frames.size(), 4 + 2);   // the open (two connections), then read and write
    // Frames 0 to 3 belong to the open, so the order of read and write shows in 4 and 5.
    QVERIFY(isReadVar(frames[4]));
    QVERIFY(isWriteVar(frames[5]));
    QCOMPARE(m_peer->memory(0x83, 0, 5, 1).toHex(), QByteArray("f8"));
}

void tst_ProtocolS7Ethernet::smartReadsVMemoryAsDb1()
{
    auto d = device<ProtocolS7_200SMART_EternetMonitor>();
    m_peer->setMemory(0x84, 1, 100, hex("BEEF"));
    TagNode *v = tag(35, 100, TagType_UInt16, 1);
    TagNode *timer = tag(36, 3, TagType_UInt16, 1);
    TagNode *db = tag(132 + 2, 0, TagType_UInt16, 1);
    QVERIFY(m_stand.planAll(*d, CmdOP_Read));
    QVERIFY(d->physicalDevice()->open());
    m_peer->clearRequests();
    // handleCmd() returns true for the timer and DB 2 as well, although they are refused; the
    // refusal is found in each tag's readError.
    for (UDRuntime::CMDContainer *c : qAsConst(m_stand.plan))
        QVERIFY(d->handleCmd(*c));
    QCOMPARE(v->readDataCopy().toHex(' '), hex("EFBE").toHex(' '));
    // Timers and other data blocks never go over the link.
    QCOMPARE(timer->readError, Error(2, 2));
    QCOMPARE(db->readError, Error(2, 2));
    const QList<QByteArray> frames = m_peer->requests();
    QCOMPARE(countOf(frames, isReadVar), 1);
    QCOMPARE(frames[0][7 + 11], char(1));   // one item: V memory as DB 1 at byte 100
    // The item starts at 7 + 12, and its first six bytes are the specification, the type and the
    // count. What is left is the DB number, area 84 and the bit address: 000320 is 800, or 100 *
    // 8.
    QCOMPARE(frames[0].mid(7 + 12 + 6).toHex(' '), hex("0001 84 000320").toHex(' '));
}

// A good read first opens the link and puts 02 01 into the tag, so that the failing read after it
// has a value to leave in place.
void tst_ProtocolS7Ethernet::timeOutClosesRetriesAndLeavesTheTags()
{
    auto d = device<ProtocolS7300EternetMonitor>();
    m_peer->setMemory(0x84, 1, 0, hex("0102"));
    TagNode *t = tag(132 + 1, 0, TagType_UInt16, 1);
    UDRuntime::CMDContainer *c = m_stand.planOne(*d, CmdOP_Read);
    QVERIFY(c);
    QVERIFY(d->handleCmd(*c));
    QCOMPARE(t->readDataCopy().toHex(), QByteArray("0201"));
    m_manager->clearRecords();
    const int connections = m_peer->connections();
    // Only Read Vars go unanswered; connection requests and setups still get through, so the retry
    // can open a new link.
    m_peer->setMutator([](const QByteArray &request, ScriptedS7Peer::Reply &reply) {
        if (isReadVar(request))
            reply.bytes.clear();
    });
    QVERIFY(!d->handleCmd(*c));
    // The whole list is compared: one report for the connection, not one per attempt, and nothing
    // on the tag.
    QCOMPARE(m_manager->deviceErrors(), QList<Error>{ Error(1, Error::RetriesUsedUp) });
    QCOMPARE(t->readError, Error());
    QCOMPARE(t->readDataCopy().toHex(), QByteArray("0201"));
    // Each retry came over a new connection (two connects per open).
    QCOMPARE(m_peer->connections(), connections + 2);
    QVERIFY(!d->physicalDevice()->isOpen());
}

QTEST_GUILESS_MAIN(tst_ProtocolS7Ethernet)
#include "tst_ProtocolS7Ethernet.moc"
