/*
 * Checks how a received byte stream is cut into slave requests, how a controller's answer tells
 * its own length, and how ExchangeForwarder::readAnswer() uses that length to collect an answer.
 * cut() plays the receiving side for requests, and PieceLine plays the controller's line for
 * answers, so no port or socket is opened. Most tests are table driven, with a protocol number and
 * literal frames in each row. Requests carry one extra byte at the end, the answer length added by
 * the slave, while answers carry none. The tests share no state and can run in any order.
 */
#include "ExchangeForwarder.h"
#include "PhysicalDevice.h"
#include "SlaveFrameLength.h"

#include <QTest>

#include <algorithm>
#include <cstring>

// Slave requests arrive on the master cut and merged at will; each must be
// taken whole and alone by its own protocol's framing.
class tst_SlaveFrameLength : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row. A
    // new protocol or frame therefore needs only a new row.
    void requestsAreCutFromTheStream_data();
    void requestsAreCutFromTheStream();
    void bytesThatStartNoFrameAreOutOfStep_data();
    void bytesThatStartNoFrameAreOutOfStep();
    void requestsWithoutLengthTakeTheReceive_data();
    void requestsWithoutLengthTakeTheReceive();
    void answersTellTheirLength_data();
    void answersTellTheirLength();
    void longAnswersAreReadPastTheLengthByte_data();
    void longAnswersAreReadPastTheLengthByte();
    void answersCutInThreeAreReadOnceWhole_data();
    void answersCutInThreeAreReadOnceWhole();
    void finsUdpAnswerIsOneDatagram();
};

namespace {

// Feeds the stream in the given pieces; returns the requests taken, as hex,
// or "out of step" where the framing gave up.
QByteArrayList cut(int protocol, const QByteArray &stream, const QList<int> &pieces)
{
    QByteArrayList taken;
    QByteArray pending;
    int at = 0;
    for (int piece : pieces) {
        // mid() stops at the end of the stream, so a caller can pass stream.size() as the last
        // piece to mean all that is left.
        pending += stream.mid(at, piece);
        at += piece;
        // One receive can complete several requests, so the buffer is asked again until it says
        // NeedMore. After the last whole request it is asked with no bytes at all, which must give
        // NeedMore too, or the loop would not end.
        for (;;) {
            const int whole = SlaveFrameLength::of(
                protocol, reinterpret_cast<const unsigned char *>(pending.constData()), pending.size());
            // Once out of step there is no known place to resume, so the rest of the stream is
            // dropped and the marker becomes the last entry.
            if (whole == SlaveFrameLength::OutOfStep)
                return taken << "out of step";
            if (whole == SlaveFrameLength::NeedMore)
                break;
            taken << pending.left(whole).toHex();
            pending.remove(0, whole);
        }
    }
    // A rest is reported instead of dropped, so that a test can tell a request kept back from one
    // that was lost.
    if (!pending.isEmpty())
        taken << "unfinished " + pending.toHex();
    return taken;
}

// A controller's line that hands its answer out in the pieces given, one a
// read; a read with nothing left returns 0, as a port at its time-out. The
// time-outs set are noted.
class PieceLine : public UDRuntime::PhysicalDevice
{
public:
    // readAnswer() is expected to put this time-out back after it has read by the gap, so the free
    // protocol test looks for the same 300.
    PieceLine() { addProperty("timeout", 300); }
    QList<QByteArray> pieces;
    QList<int> timeouts;
    int reads = 0;

    bool open() override { return true; }
    void close() override {}
    bool isOpen() override { return true; }
    int read(void *buffer, int size) override
    {
        // Counted even when nothing is left, so the count shows an attempt to read beyond the
        // answer.
        ++reads;
        if (pieces.isEmpty())
            return 0;
        QByteArray &piece = pieces.first();
        // A read never joins two pieces. If the caller asks for less than the piece holds, the
        // rest stays in front for the next read: 11 bytes queued and 3 asked give 3 now and 8
        // later.
        const int n = std::min(size, int(piece.size()));
        std::memcpy(buffer, piece.constData(), size_t(n));
        piece.remove(0, n);
        if (piece.isEmpty())
            pieces.removeFirst();
        return n;
    }
    int write(const void *, int size) override { return size; }
    void flush(int) override {}
    // Only noted: the "timeout" property keeps its value, and reads here never wait.
    void setTimeout(int, int ms) override { timeouts << ms; }
    int multiScreenWrite(const void *, int size, int) override { return size; }
    // Draws on the same pieces as read(), so it makes no difference to a test which of the two the
    // code under test calls.
    int selectRead(void *buffer, int size) override { return read(buffer, size); }
};

// A Host Link answer of `words` words: "@00RD00", four hex digits a word,
// the FCS and "*" CR.
QByteArray hostLinkAnswer(int words)
{
    // Seven characters lead, four follow for each word and four close the frame, so 70 words make
    // 7 + 280 + 4 = 291 characters. The FCS is the fixed text 41 and isn't computed from the
    // words, so these answers serve for tests of length.
    QByteArray text = "@00RD00";
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(0x1000 + i, 16).toUpper();
    return text + "41*\r";
}

// An MC 3E binary answer of `words` words.
QByteArray mcAnswer(int words)
{
    QByteArray answer = QByteArray::fromHex("d00000ffff0300");
    // The length field counts the two bytes of the end code and the data, but not the nine bytes
    // up to and including itself. For 140 words it is 282 = 0x011A, sent low byte first as 1A 01,
    // and the whole answer has 9 + 282 = 291 bytes.
    const int length = 2 + 2 * words;
    answer += char(length & 0xFF);
    answer += char(length >> 8);
    answer += QByteArray(2, '\0');
    for (int i = 0; i < words; ++i)
        answer += QByteArray::fromHex("3412");
    return answer;
}

} // namespace

void tst_SlaveFrameLength::requestsAreCutFromTheStream_data()
{
    // Two different requests per row show that the cut after the first falls exactly where the
    // second begins. In the Modbus TCP row the length field 0006 gives 6 + 6 = 12 bytes, and the
    // added byte makes 13.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");

    // each request ends in the answer-length byte the slave adds
    QTest::newRow("Modbus TCP") << 4 << QByteArray::fromHex("0001000000060103000000020d")
                                << QByteArray::fromHex("00020000000b01100000000204000100020b");
    QTest::newRow("Modbus TCP controller") << 81 << QByteArray::fromHex("0005000000060101000000100b")
                                           << QByteArray::fromHex("0006000000060105000aff000c");
    // The TPKT length covers its own header: 0016 is 22 bytes, and 23 are taken with the added
    // one.
    QTest::newRow("S7 ISO on TCP") << 26 << QByteArray::fromHex("0300001611e00000000100c0010ac1020100c20201021a")
                                   << QByteArray::fromHex("0300001f02f080320100000100000e00000401120a10020001000184000000ff");
    // The FINS length starts after the magic and the length field itself, so 0000000c means 8 + 12
    // = 20 bytes, and 21 with the added one.
    QTest::newRow("FINS TCP") << 18 << QByteArray::fromHex("46494e530000000c000000000000000000000000ff")
                              << QByteArray::fromHex("46494e530000001a0000000200000000800002000100000a0001010182000000000110");
    // The start byte picks the rule. A frame starting with 10 has a fixed six bytes, while one
    // starting with 68 gives its body length twice: 07 means 4 + 7 + 2 = 13 bytes, before the
    // added one.
    QTest::newRow("PPI") << 20 << QByteArray::fromHex("100200494b1606")
                         << QByteArray::fromHex("6807076802006c32010000a1160a");
    QTest::newRow("PPI acknowledge") << 49 << QByteArray::fromHex("6807076802006c32010000a1160a")
                                     << QByteArray::fromHex("e501");
    // RTU has no length field, so the function code decides. Function 03 always has eight bytes.
    // Function 10 carries a byte count, here 04, which gives 7 + 4 + 2 = 13, before the added
    // byte.
    QTest::newRow("Modbus RTU read") << 1 << QByteArray::fromHex("010300000002c40b09")
                                     << QByteArray::fromHex("011000000002040001000223ae08");
    QTest::newRow("Modbus RTU write coils") << 70 << QByteArray::fromHex("010f0000000a02ff03abcd08")
                                            << QByteArray::fromHex("0106000100037e1b08");
    QTest::newRow("Modbus RTU exception status, event counter")
        << 45 << QByteArray::fromHex("010741e209") << QByteArray::fromHex("010b41e702");
    QTest::newRow("Modbus RTU event log, server id")
        << 46 << QByteArray::fromHex("010c00254a") << QByteArray::fromHex("0111c02c20");
    QTest::newRow("Modbus RTU diagnostics") << 14 << QByteArray::fromHex("010800010000b1cb08")
                                            << QByteArray::fromHex("0108000a0000c00908");
    QTest::newRow("Modbus RTU file records") << 54 << QByteArray::fromHex("01140706000400010002d8e50e")
                                             << QByteArray::fromHex("01150d0600040007000312345678abcd32e611");
    QTest::newRow("Modbus RTU mask write, FIFO") << 1 << QByteArray::fromHex("0116000400f2002567ee08")
                                                 << QByteArray::fromHex("011804de034740");
    // Function 17 has its byte count further back, at offset 10: 11 + 6 + 2 = 19 bytes, before the
    // added one. The count can't be read until that many bytes have arrived.
    QTest::newRow("Modbus RTU read and write registers")
        << 70 << QByteArray::fromHex("011700030006000e00030600ff00ff00ff46910f")
        << QByteArray::fromHex("012b0e0100707720");
    QTest::newRow("Modbus ASCII") << 52 << QByteArray(":010300000002FA\r\n") + char(17)
                                  << QByteArray(":010600010003F5\r\n") + char(17);
    // The literals are split after each \x escape on purpose. Without the break the compiler would
    // take following hex digits such as E0001 as part of the escape.
    QTest::newRow("G-series monitor") << 3 << QByteArray("\x02" "E00010002" "\x03" "5A") + char(9)
                                      << QByteArray("\x05") + char(1);
    QTest::newRow("FX programming port") << 41 << QByteArray("\x02" "00A0002" "\x03" "5D") + char(8)
                                         << QByteArray("\x02" "10A000200FF" "\x03" "C6") + char(1);
    QTest::newRow("Host Link") << 19 << QByteArray("@00RD0000000256*\r") + char(0x1B)
                               << QByteArray("@00WD0100ABCD5E*\r") + char(11);
    QTest::newRow("FINS on Host Link") << 17 << QByteArray("@00FA0000000000101820000000000A47*\r") + char(0x2F)
                                       << QByteArray("@00RD0000000157*\r") + char(11);
    // The length is low byte first and counts what follows it: 0c00 is 12, so 9 + 12 = 21 bytes
    // before the added one. The 4E frame of the next row has a header of 13 bytes, so the same 12
    // make 25.
    QTest::newRow("MC 3E binary") << 36 << QByteArray::fromHex("500000ffff03000c00100001040000640000a88c00") + char(0x1B)
                                  << QByteArray::fromHex("500000ffff03000c001000010400000a0000a80100") + char(13);
    QTest::newRow("MC 4E binary") << 51 << QByteArray::fromHex("54003412000000ffff03000c00100001040000640000a88c00") + char(30)
                                  << QByteArray::fromHex("54003512000000ffff03000c001000010400000a0000a80100") + char(17);
    // In ASCII the length is four hex digits and counts characters: 0018 is 24, so 18 + 24 = 42
    // characters. The added byte is still one raw byte, here also 42: 22 characters and five words
    // of four.
    QTest::newRow("MC 3E ASCII") << 37 << QByteArray("500000FF03FF000018001004010000D*0001000005") + char(42)
                                 << QByteArray("500000FF03FF000018001004010000D*0002000001") + char(26);
    QTest::newRow("NT Link") << 80 << QByteArray::fromHex("c300060100200600f0") + char(11)
                             << QByteArray::fromHex("c4000701002080050171") + char(5);
    QTest::newRow("MC 4E ASCII") << 50 << QByteArray("540012340000" "00FF03FF00" "0018" "001004010000D*0001000005") + char(42)
                                 << QByteArray("540012350000" "00FF03FF00" "0018" "001004010000D*0002000001") + char(26);
    QTest::newRow("G1m monitor") << 2 << QByteArray("\x02" "E00010002" "\x03" "5A") + char(9)
                                 << QByteArray("\x02" "E10010002ABCD" "\x03" "D6") + char(1);
    QTest::newRow("G3m monitor") << 5 << QByteArray("\x02" "E10010002ABCD" "\x03" "D6") + char(1)
                                 << QByteArray("\x05") + char(1);
    QTest::newRow("FX1N programming port") << 40 << QByteArray("\x02" "0101408" "\x03" "61") + char(20)
                                           << QByteArray("\x02" "1101402ABCD" "\x03" "66") + char(1);
    QTest::newRow("FX3U programming port") << 42 << QByteArray("\x02" "E00010002" "\x03" "5A") + char(9)
                                           << QByteArray("\x02" "E7" "0503" "\x03" "47") + char(1);
    // This frame has no length, so command and count decide. The write of two words brings 2 * 4 =
    // 8 data characters after the count, while the read ends at its count. Two check characters
    // and the added byte follow in both.
    QTest::newRow("FX5U serial read, word write")
        << 43 << QByteArray("\x05" "F90000FF0004010000D*000100000A" "10") + char(54)
        << QByteArray("\x05" "F90000FF0014010000D*00010000021234ABCD" "D6") + char(11);
    // Subcommand 0001 writes single points at one character each, so the count 0001 brings one
    // character here where a word write would bring four.
    QTest::newRow("FX5U serial bit write, random write")
        << 43 << QByteArray("\x05" "F90000FF0014010001X*00001000011" "47") + char(11)
        << QByteArray("\x05" "F90000FF00140200000002LN0000100000000100000002" "32") + char(11);
    QTest::newRow("FX5U serial random read") << 43 << QByteArray("\x05" "F90000FF00040300000001LN000010" "2E") + char(22)
                                             << QByteArray("\x05" "F90000FF0004010001M*0000000002" "0A") + char(22);
    // A read is 18 bytes long. The write has the same 18 and two bytes for each word, 18 + 4 = 22,
    // before the added byte.
    QTest::newRow("FINS UDP read, word write")
        << 61 << QByteArray::fromHex("800002000100000a0001" "0101" "82006400" "0002") + char(18)
        << QByteArray::fromHex("800002000100000a0002" "0102" "82006400" "0002" "1234abcd") + char(14);
    // The area code decides the size of an element: area 30 is written with one byte for a bit,
    // where area 82 above takes two for a word.
    QTest::newRow("FINS UDP bit write") << 61 << QByteArray::fromHex("800002000100000a0003" "0102" "30006403" "0001" "01") + char(14)
                                        << QByteArray::fromHex("800002000100000a0004" "0101" "b0000a00" "0001") + char(16);
    // The maker's drives and controllers and the other makers' families.
    QTest::newRow("Bx300 own codes") << 6 << QByteArray::fromHex("013300000002c40b09")
                                     << QByteArray::fromHex("01400000000102123400aa08");
    QTest::newRow("maker's Modbus RTU") << 13 << QByteArray::fromHex("010300000002c40b09")
                                        << QByteArray::fromHex("0106000100037e1b08");
    QTest::newRow("link list, one-byte counts") << 9 << QByteArray::fromHex("0160000101020010010001010000") + char(13)
                                                << QByteArray::fromHex("01610001010200aa") + char(13);
    // The long header makes both requests two bytes longer than in the row above, 16 against 14
    // and 10 against 8. Over MBAP the closing two bytes go, and the length 000e gives 6 + 14 = 20.
    // The added byte comes on top in all of these.
    QTest::newRow("link list, long header") << 30 << QByteArray::fromHex("016000010001000200100100010100aa") + char(15)
                                            << QByteArray::fromHex("01610001000100020000") + char(15);
    QTest::newRow("link list over MBAP") << 23
                                         << QByteArray::fromHex("00000000000e0160000100010002001001000101") + char(19)
                                         << QByteArray::fromHex("0000000000080161000100010002") + char(19);
    // Here the length counts the whole frame with itself, low byte first: 1600 is 22 bytes, 1800
    // is 24.
    QTest::newRow("G5M monitor over TCP")
        << 31 << QByteArray::fromHex("1600" "010301000000" "01" "00010000" "00" "10000000" "20000000") + char(26)
        << QByteArray::fromHex("1800" "010301000000" "02" "00010000" "00" "10000000" "10000000" "3412") + char(9);
    // The count after the function is four bytes, low byte first, and each entry takes eight: two
    // entries give 2 + 4 + 16 + 2 = 24 bytes, one gives 16, before the added byte.
    QTest::newRow("Brisk on a serial line")
        << 73 << QByteArray::fromHex("0141" "02000000" "1000000010000000" "2000000001000000" "aa55") + char(21)
        << QByteArray::fromHex("0141" "01000000" "1000000010000000" "aa55") + char(18);
    QTest::newRow("K-sequence enquiry, read") << 38 << QByteArray::fromHex("044b2105") + char(3)
                                              << QByteArray::fromHex("0140010100041745") + char(17);
    QTest::newRow("K-sequence words, bit") << 38 << QByteArray::fromHex("01460101000212345678171b") + char(8)
                                           << QByteArray::fromHex("01440101001745") + char(8);
    QTest::newRow("MP23xx read, write")
        << 55 << QByteArray::fromHex("007f001a1400" "0000000000000000000000000000" "0b10" "0a00" "00000000" "0400") + char(38)
        << QByteArray::fromHex("007f1e001500" "0000000000000000000000000000" "0b10" "0a00" "00000000" "0200" "34127856") + char(20);
    // The length at offset 6 covers the whole frame, low byte first: 1a00 is 26 bytes, and 1c00 is
    // 28 with the two bytes written.
    QTest::newRow("MP3000 read, write")
        << 84 << QByteArray::fromHex("1101" "00000000" "1a00" "00000000" "0c00" "43491000" "4d00" "0a000000" "0400") + char(30)
        << QByteArray::fromHex("1101" "00000000" "1c00" "00000000" "0e00" "434b1000" "4d00" "0a000000" "0100" "3412") + char(22);
    QTest::newRow("AI bus") << 56 << QByteArray::fromHex("8181520000005300") + char(10)
                            << QByteArray::fromHex("818143150e0066aa") + char(10);
    // The rest of the table ends by a mark: CR, ETX or CR LF. The added byte comes right behind
    // the mark, so finding the mark alone does not complete the request.
    QTest::newRow("KV text") << 47 << QByteArray("RDS DM00000.U 5\r") + char(31)
                             << QByteArray("WRS DM00010.U 2 1 2\r") + char(4);
    QTest::newRow("Mewtocol") << 15 << QByteArray("%01#RDD0000000001**\r") + char(21)
                              << QByteArray("%01#WCSR00011**\r") + char(9);
    QTest::newRow("FATEK") << 44 << QByteArray("\x02" "01460200001" "4A" "\x03") + char(18)
                           << QByteArray("\x02" "01421Y0000" "3C" "\x03") + char(9);
    QTest::newRow("Master-K") << 57 << QByteArray("\x02" "RM0010" "02" "A5" "\x03") + char(11)
                              << QByteArray("\x02" "WM0010" "021234" "C2" "\x03") + char(7);
    QTest::newRow("FA-M3 serial") << 58 << QByteArray("\x02" "01011WRDD00001,02" "\x03") + char(16)
                                  << QByteArray("\x02" "01011BWRY00201,01,1" "\x03") + char(8);
    QTest::newRow("FA-M3 TCP") << 59 << QByteArray("01WRDD00001,02\r\n") + char(12)
                               << QByteArray("01WWRD00001,01,1234\r\n") + char(4);
}

// The same two requests go through cut() in several divisions, and the result must not depend on
// how they were divided.
void tst_SlaveFrameLength::requestsAreCutFromTheStream()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    // The division with first.size() - 4 needs a first request of four bytes or more. The shortest
    // row has five, which gives 1. A negative piece would make mid() return the whole rest and
    // spoil the test.
    const QByteArray stream = first + second;
    const QByteArrayList both = { first.toHex(), second.toHex() };

    QVERIFY(SlaveFrameLength::isFramed(protocol));
    // merged: both requests in one receive
    QCOMPARE(cut(protocol, stream, { stream.size() }), both);
    // split inside the header, inside the body, before the answer-length byte
    QCOMPARE(cut(protocol, stream, { 1, 2, first.size() - 4, 1, stream.size() }), both);
    // The answer-length byte arrives alone here: a request complete in its own protocol must still
    // wait for it. The 13-byte Modbus TCP request may not be taken at 12.
    QCOMPARE(cut(protocol, stream, { first.size() - 1, 1, second.size() }), both);
    // byte by byte
    QCOMPARE(cut(protocol, stream, QVector<int>(stream.size(), 1).toList()), both);
    // one request cut in three: taken once, whole
    const int third = std::max(first.size() / 3, 1);
    QCOMPARE(cut(protocol, first, { third, third, first.size() - 2 * third }), QByteArrayList({ first.toHex() }));
    // the second one still short: kept, not sent
    QCOMPARE(cut(protocol, stream, { stream.size() - 1 }),
             QByteArrayList({ first.toHex(), "unfinished " + second.left(second.size() - 1).toHex() }));
}

// These bytes can't become a request however many more follow, so they must be told apart from a
// frame that is merely short. Answering NeedMore would leave the receiver waiting and everything
// behind them stuck.
void tst_SlaveFrameLength::bytesThatStartNoFrameAreOutOfStep_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("MBAP longer than a frame") << 4 << QByteArray::fromHex("00010000fff0");
    QTest::newRow("TPKT without version 3") << 27 << QByteArray::fromHex("02000016");
    // A total of 2 is less than the four header bytes it must include. Accepting it would cut the
    // stream inside the header.
    QTest::newRow("TPKT shorter than its header") << 28 << QByteArray::fromHex("03000002");
    QTest::newRow("FINS without its magic") << 18 << QByteArray::fromHex("46494e5400000008");
    QTest::newRow("FINS longer than a frame") << 18 << QByteArray::fromHex("46494e53ffffffff");
    // One byte is enough to decide, since no PPI frame in the request table starts with 55.
    QTest::newRow("PPI unknown start") << 49 << QByteArray::fromHex("55");
    QTest::newRow("PPI lengths differ") << 20 << QByteArray::fromHex("68070868");
    QTest::newRow("ASCII without colon") << 53 << QByteArray("01030000");
    QTest::newRow("FINS UDP answer frame") << 61 << QByteArray::fromHex("c00002000a000001000101010000");
    // The count 0fff is 4095 words, or 8190 data bytes. The length is judged from the count before
    // that data arrives.
    QTest::newRow("FINS UDP write longer than a frame") << 61 << QByteArray::fromHex("800002000100000a00010102820064000fff");
    QTest::newRow("FX5U serial without ENQ") << 43 << QByteArray("F90000FF0004010000D*000100000A10");
    QTest::newRow("FX5U serial other frame") << 43 << QByteArray("\x05" "F8");
    // The count 00G2 sizes the data of a write, so without a readable number the end of the frame
    // can't be found.
    QTest::newRow("FX5U serial count not hex") << 43 << QByteArray("\x05" "F90000FF0014010000D*00010000G2");
}

void tst_SlaveFrameLength::bytesThatStartNoFrameAreOutOfStep()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, bytes);
    // QCOMPARE wants both sides to be of one type, hence the cast.
    QCOMPARE(SlaveFrameLength::of(protocol, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()),
             int(SlaveFrameLength::OutOfStep));
}

void tst_SlaveFrameLength::requestsWithoutLengthTakeTheReceive_data()
{
    // Protocols 1, 61 and 43 are also in the table of framed requests. The fallback thus depends
    // on the function inside the request, not on the protocol number.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("bytes");

    // Subfunction 0000 carries data of free length, here four bytes. The diagnostics rows of the
    // framed table use 0001 and 000a, with two bytes each.
    QTest::newRow("diagnostics echo") << 1 << QByteArray::fromHex("0108000012345678733308");
    // Only the type 0e of function 2b is cut by length in the framed table; 0d here gives nothing
    // to measure.
    QTest::newRow("encapsulated, not identification") << 1 << QByteArray::fromHex("012b0d0001020330bb09");
    QTest::newRow("function of its own") << 1 << QByteArray::fromHex("0141aabbccdd");
    QTest::newRow("FINS UDP run") << 61 << QByteArray::fromHex("800002000100000a00050401ffff0212");
    QTest::newRow("FX5U serial remote run") << 43 << QByteArray("\x05" "F90000FF00100100000001" "00") + char(11);
}

// Their length is in no header: one receive stays one request, as before.
void tst_SlaveFrameLength::requestsWithoutLengthTakeTheReceive()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, bytes);
    // The result is the size passed in, added byte included. Two such requests merged in one
    // receive would therefore count as one.
    QCOMPARE(SlaveFrameLength::of(protocol, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()),
             bytes.size());
}

void tst_SlaveFrameLength::answersTellTheirLength_data()
{
    // Answers come as the controller sends them, without an added byte. In the Modbus TCP row 0007
    // gives 6 + 7 = 13 bytes.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("Modbus TCP") << 4 << QByteArray::fromHex("000100000007010304000a0014");
    QTest::newRow("S7 ISO on TCP") << 26 << QByteArray::fromHex("0300001611d00001000100c0010ac1020100c2020102");
    QTest::newRow("FINS TCP") << 18 << QByteArray::fromHex("46494e530000000c000000010000000000000001");
    QTest::newRow("G-series monitor") << 3 << QByteArray("\x02" "1234ABCD" "\x03" "4F");
    // An acknowledge or refusal of a single byte is a whole answer. Waiting for an ETX after it
    // would cost the full time-out.
    QTest::newRow("monitor acknowledge") << 2 << QByteArray("\x06");
    QTest::newRow("FX refusal") << 40 << QByteArray("\x15");
    QTest::newRow("Host Link 70 words") << 19 << hostLinkAnswer(70);
    QTest::newRow("MC 3E binary 140 words") << 36 << mcAnswer(140);
    QTest::newRow("MC 4E binary") << 51 << QByteArray::fromHex("d4003412000000ffff0300040000003412");
    QTest::newRow("MC 3E ASCII") << 37 << QByteArray("D00000FF03FF00000800001234");
    QTest::newRow("MC 4E ASCII") << 50 << QByteArray("D40012340000" "00FF03FF00" "0008" "00001234");
    QTest::newRow("NT Link") << 80 << QByteArray::fromHex("4300081234abcd000101d4");
    QTest::newRow("FX5U serial") << 43 << QByteArray("\x02" "00FF0000" "\x03" "C3");
    // The first character picks the rule: ACK is followed by the ten frame characters, 11 in all,
    // and NAK by four more for the error code, 15 in all. Only an STX answer runs to its ETX and
    // two check characters.
    QTest::newRow("FX5U serial write") << 43 << QByteArray("\x06" "F90000FF00");
    QTest::newRow("FX5U serial refusal") << 43 << QByteArray("\x15" "F90000FF00" "C05F");
    // A read tells its size by the byte count, 3 + 4 + 2 = 9. A write has a fixed eight bytes, and
    // a function code with the top bit set, as 83 below, has five.
    QTest::newRow("Modbus RTU read") << 1 << QByteArray::fromHex("010304000a0014dbf2");
    QTest::newRow("Modbus RTU write") << 70 << QByteArray::fromHex("0110000000024009");
    QTest::newRow("Modbus RTU exception") << 14 << QByteArray::fromHex("018302c0f1");
    QTest::newRow("Bx300 own code") << 6 << QByteArray::fromHex("013304000a0014dbf2");
    QTest::newRow("Bx300 refusal") << 6 << QByteArray::fromHex("01b302c0f1");
    QTest::newRow("link list, one-byte counts") << 9 << QByteArray::fromHex("01610001010201" "00010002" "aa55");
    QTest::newRow("link list, long header") << 30 << QByteArray::fromHex("0160000100010002" "01" "00010002" "aa55");
    QTest::newRow("link list over MBAP") << 23 << QByteArray::fromHex("00000000000d01610001000100020100010002");
    QTest::newRow("G5M monitor") << 31 << QByteArray::fromHex("1800" "010301000000" "02" "00010000" "00" "10000000" "10000000" "3412");
    QTest::newRow("Brisk monitor write") << 72 << QByteArray::fromHex("0900" "010301000000" "06");
    // Each entry is followed by its data, and its second number sizes that data in bits: 1 bit
    // takes one byte, 16 bits take two. The length is 2 + 4 + (8 + 1) + (8 + 2) + 2 = 27 bytes,
    // found only by walking the entries in order.
    QTest::newRow("Brisk serial read") << 73 << QByteArray::fromHex("0141" "02000000" "1000000001000000" "01"
                                                                     "2000000010000000" "3412" "aa55");
    QTest::newRow("Brisk serial write") << 73 << QByteArray::fromHex("0142aa55");
    // The two bytes 07 00 are a length, low byte first, counting the seven bytes after them. With
    // four in front and two behind, the answer has 13.
    QTest::newRow("K-sequence read") << 38 << QByteArray::fromHex("0100070000000012345678" "0344");
    QTest::newRow("K-sequence reply") << 38 << QByteArray::fromHex("4b2106");
    QTest::newRow("K-sequence refusal") << 38 << QByteArray::fromHex("15");
    QTest::newRow("AI bus") << 56 << QByteArray::fromHex("e8030000000000006003");
    QTest::newRow("KV values") << 47 << QByteArray("00001 00002\r\n");
    QTest::newRow("KV TCP written") << 48 << QByteArray("OK\r\n");
    QTest::newRow("Mewtocol") << 15 << QByteArray("%01$RD01000200" "1F\r");
    QTest::newRow("FATEK") << 44 << QByteArray("\x02" "014600001" "2B" "\x03");
    QTest::newRow("Master-K") << 57 << QByteArray("\x06" "RM0010" "1234" "A5" "\x04");
    QTest::newRow("Master-K refusal") << 57 << QByteArray("\x15" "RM" "0001" "3F" "\x04");
    QTest::newRow("FA-M3 serial") << 58 << QByteArray("\x02" "0101OK00010002" "\x03");
    QTest::newRow("FA-M3 TCP") << 59 << QByteArray("OK00010002\r\n");
}

// The master reads a controller's answer to the length it tells itself:
// whole with bytes of a later answer behind it, not yet with one short.
void tst_SlaveFrameLength::answersTellTheirLength()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, answer);
    const auto lengthOf = [protocol](const QByteArray &bytes) {
        return SlaveFrameLength::answerOf(protocol, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                          bytes.size());
    };
    QCOMPARE(lengthOf(answer), answer.size());
    QCOMPARE(lengthOf(answer + "xyz"), answer.size());
    // A one-byte answer is left out, because its only shorter form is no bytes at all.
    if (answer.size() > 1)
        QCOMPARE(lengthOf(answer.left(answer.size() - 1)), int(SlaveFrameLength::NeedMore));
    // MBAP, RTU, fixed-size and CR LF answers have no mark of their own to miss.
    if (!QList<int>({ 4, 1, 70, 14, 6, 9, 30, 23, 56, 47, 48, 59 }).contains(protocol))
        QCOMPARE(lengthOf(QByteArray("\x7fjunk")), int(SlaveFrameLength::OutOfStep));
    // A protocol that tells the panel nothing of itself (free protocols, -1)
    // has no rule: the gap decides.
    const QByteArray free("%01$RD0000000000**\r");
    // Unknown differs from OutOfStep: the bytes are no error, there is just no length to read to.
    QCOMPARE(SlaveFrameLength::answerOf(-1, reinterpret_cast<const unsigned char *>(free.constData()), free.size()),
             int(SlaveFrameLength::Unknown));
}

void tst_SlaveFrameLength::longAnswersAreReadPastTheLengthByte_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("pieces");

    // Pieces is the number of reads the answer is spread over. Both the Host Link and the MC
    // answer have 291 bytes, whose low eight bits are 35.
    QTest::newRow("Host Link 70 words on a serial line") << 19 << true << hostLinkAnswer(70) << 7;
    QTest::newRow("MC 3E 140 words split on TCP") << 36 << false << mcAnswer(140) << 3;
    QTest::newRow("Mewtocol 75 words on a serial line") << 15 << true
                                                         << QByteArray("%01$RD") + QByteArray(300, '0') + "**\r" << 5;
    // The length 2d 01 is 0x012D = 301, so its high byte counts. With four bytes in front and two
    // behind, the answer has 307.
    QTest::newRow("K-sequence 150 words on a serial line") << 38 << true
                                                            << QByteArray::fromHex("01002d01") + QByteArray(301, '\x11') + "\x03\x44" << 4;
    // A free protocol's answers tell no length: the serial line is read
    // while bytes follow within the gap.
    QTest::newRow("free protocol 300 bytes on a serial line") << -1 << true << QByteArray(300, 'x') << 5;
}

// The slave's length byte holds only the low 8 bits: an answer of 300 bytes
// and more reaches the slave whole, however the line handed it over.
void tst_SlaveFrameLength::longAnswersAreReadPastTheLengthByte()
{
    QFETCH(int, protocol);
    QFETCH(bool, serial);
    QFETCH(QByteArray, answer);
    QFETCH(int, pieces);
    // Up to 255 bytes the length byte would be exact, and a row that short would prove nothing.
    QVERIFY(answer.size() > 256);
    PieceLine line;
    // Rounded up so that no extra piece is left over: 291 bytes in 7 pieces gives steps of 42, six
    // full ones and a last of 39.
    const int step = (answer.size() + pieces - 1) / pieces;
    for (int at = 0; at < answer.size(); at += step)
        line.pieces << answer.mid(at, step);
    // The free protocol gets no later bytes, since a read that goes by the gap would take them as
    // part of the same answer.
    if (protocol != -1)
        line.pieces << QByteArray("later");   // a next answer's bytes, where a length is told
    char buffer[2048];
    // The low eight bits are passed as the slave would send them: 291 becomes 35. Trusting that
    // number would end the read inside the first piece of 42.
    const int read = ExchangeForwarder::readAnswer(line, serial, protocol, answer.size() & 0xFF, buffer,
                                                   int(sizeof buffer));
    QCOMPARE(read, answer.size());
    QCOMPARE(QByteArray(buffer, read), answer);
    // Where the answer tells its length, the line's time-out must stay untouched, so not a single
    // setTimeout() call is allowed.
    if (protocol == -1)   // the gap read, then the line's own time-out again
        QCOMPARE(line.timeouts, QList<int>({ ExchangeForwarder::SerialGapMs, 300 }));
    else
        QVERIFY(line.timeouts.isEmpty());
}

// These answers are shorter than 256 bytes, so the length passed on is exact. What is tested is
// the joining of the pieces and the cut at the end.
void tst_SlaveFrameLength::answersCutInThreeAreReadOnceWhole_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("FX5U serial write") << 43 << QByteArray("\x06" "F90000FF00");
    QTest::newRow("FX5U serial refusal") << 43 << QByteArray("\x15" "F90000FF00" "C05F");
    QTest::newRow("FX5U serial read") << 43 << QByteArray("\x02" "F90000FF00" "1234ABCD" "\x03" "02");
    QTest::newRow("FX programming port write") << 40 << QByteArray("\x06");
    QTest::newRow("link list") << 9 << QByteArray::fromHex("01610001010201" "00010002" "aa55");
    QTest::newRow("Brisk serial read") << 73 << QByteArray::fromHex("0141" "01000000" "2000000010000000" "3412" "aa55");
    QTest::newRow("K-sequence read") << 38 << QByteArray::fromHex("0100070000000012345678" "0344");
    QTest::newRow("AI bus") << 56 << QByteArray::fromHex("e8030000000000006003");
    QTest::newRow("KV values") << 47 << QByteArray("00001 00002\r\n");
    QTest::newRow("Mewtocol") << 15 << QByteArray("%01$RD01000200" "1F\r");
    QTest::newRow("FATEK") << 44 << QByteArray("\x02" "014600001" "2B" "\x03");
    QTest::newRow("Master-K") << 57 << QByteArray("\x06" "RM0010" "1234" "A5" "\x04");
    QTest::newRow("FA-M3 serial") << 58 << QByteArray("\x02" "0101OK00010002" "\x03");
}

// A serial answer in three pieces with the next answer's bytes behind it
// goes to the slave whole and alone.
void tst_SlaveFrameLength::answersCutInThreeAreReadOnceWhole()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, answer);
    PieceLine line;
    // Eleven bytes become pieces of 3, 3 and 5. For a one-byte acknowledge the minimum of 1 puts
    // the byte in the first piece and leaves the second empty.
    const int third = std::max(int(answer.size()) / 3, 1);
    // The later bytes sit in the same piece as the end of the answer, so one read could return
    // both. The reader has to stop exactly at the answer's end.
    line.pieces << answer.left(third) << answer.mid(third, third) << answer.mid(2 * third) + "\x06later";
    // An empty piece would make the line return 0, which means a time-out, and the read could end
    // too early.
    line.pieces.removeAll(QByteArray());
    char buffer[256];
    const int read = ExchangeForwarder::readAnswer(line, true, protocol, answer.size(), buffer, int(sizeof buffer));
    // A negative size would make QByteArray measure the buffer as a C string, so a failed read is
    // turned into an empty result that simply fails the comparison.
    QCOMPARE(QByteArray(buffer, std::max(read, 0)), answer);
}

// A FINS answer datagram is whole as read, whatever the slave's length byte
// says: a refusal (end code only) is not held for the link's time-out, nor a
// later datagram glued to it.
void tst_SlaveFrameLength::finsUdpAnswerIsOneDatagram()
{
    // The refusal is ten header bytes, the command and the end code, 14 in all. The read answer
    // has four data bytes more, 18.
    const QByteArray refusal = QByteArray::fromHex("c00002000a0000010002" "0101" "1101");
    const QByteArray read = QByteArray::fromHex("c00002000a0000010003" "0101" "0000" "12345678");
    PieceLine line;
    line.pieces << refusal << read;
    char buffer[256];
    // This is the length for two words, 18. The refusal falls four bytes short of it and must
    // still be returned at once.
    const int asked = 14 + 2 * 2;
    QCOMPARE(QByteArray(buffer, ExchangeForwarder::readAnswer(line, false, 61, asked, buffer, 256)).toHex(),
             refusal.toHex());
    // A second read would have been a wait on a real link, or here would have taken the next
    // datagram.
    QCOMPARE(line.reads, 1);
    QCOMPARE(QByteArray(buffer, ExchangeForwarder::readAnswer(line, false, 61, asked, buffer, 256)).toHex(),
             read.toHex());
    // a command frame where an answer belongs goes back as it came: the slave judges it
    line.pieces << QByteArray::fromHex("800002000100000a0001" "0101" "82006400" "0002");
    // The command frame is 10 + 2 + 4 + 2 = 18 bytes and comes back at full length, not as an
    // error or a time-out.
    QCOMPARE(ExchangeForwarder::readAnswer(line, false, 61, asked, buffer, 256), 18);
}

// No application object is created: nothing here needs an event loop, since PieceLine answers at
// once.
QTEST_APPLESS_MAIN(tst_SlaveFrameLength)
#include "tst_SlaveFrameLength.moc"
