/*
 * Tests how BX300 file-service frames are built, checked and read back. Built frames are compared
 * with a CRC computed in a Python process and with the class's own checker, and in two cases with
 * fixed bytes, so an error shared by builder and checker still shows. Reading goes through an
 * in-memory driver that hands out prepared chunks, which makes split, missing and broken input
 * repeatable without a device. A separate test feeds the running CRC-32 block by block.
 */
#include "BaseDriver.h"
#include "Bx300FileFrame.h"

#include <QProcess>
#include <QtTest>

namespace {

// A link whose peer hands its bytes over in the pieces a test gives.
class PieceDriver : public BaseDriver
{
public:
    // Each read() serves from the first piece only and never joins two, so the end of a piece is
    // where the reader sees a short read.
    QList<QByteArray> pieces;
    bool failAtEnd = false;

    bool isOpen() const override { return true; }
    bool open() override { return true; }
    void close() override {}
    int read(void *buffer, int length) override
    {
        // With nothing left, 0 stands for a silent peer and -1 for a failed link;
        // readFrameFailures expects different results for the two, -1 and -6.
        if (pieces.isEmpty())
            return failAtEnd ? -1 : 0;
        QByteArray &piece = pieces.first();
        const int n = qMin(length, piece.size());
        memcpy(buffer, piece.constData(), size_t(n));
        piece.remove(0, n);
        if (piece.isEmpty())
            pieces.removeFirst();
        return n;
    }
    int write(const void *, int length) override { return length; }
    void flush(flushMod) override {}
};

QByteArray frameOf(const uchar *buffer, int length)
{
    // Copies the bytes, so one buffer can serve for several frames. A builder result of 0 or less
    // gives an empty array, which the size check in goldenFrames turns down.
    return length > 0 ? QByteArray(reinterpret_cast<const char *>(buffer), length) : QByteArray();
}

// The CRC-16/MODBUS of `bytes` as crcmod computes it, low byte first.
QByteArray crcmodModbus(const QByteArray &bytes)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import sys,crcmod.predefined as p;"
                                  "c=p.mkCrcFun('modbus')(bytes.fromhex(sys.argv[1]));"
                                  "print(bytes([c&255,c>>8]).hex())"),
                   QString::fromLatin1(bytes.toHex()) });
    // A process that does not start or finish within 30 seconds gives an empty array, and without
    // crcmod nothing reaches stdout; either way the two-byte comparison in goldenFrames fails.
    if (!python.waitForFinished(30000))
        return QByteArray();
    return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

} // namespace

// The BX300 file-service frame: built field by field, checked whole, read
// by its length field however the peer cuts it.
class tst_Bx300FileFrame : public QObject
{
    Q_OBJECT

private slots:
    void goldenFrames_data();
    void goldenFrames();
    void checkRefuses_data();
    void checkRefuses();
    void readsAReplyInPieces();
    void readFrameFailures_data();
    void readFrameFailures();
    void crc32OverBlocks();
};

void tst_Bx300FileFrame::goldenFrames_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("golden");
    uchar buffer[600];
    // Of these 16 bytes, 00 04 at offsets 7 and 8 is the payload length, 00 00 05 0a the payload,
    // da 1b the CRC and ea the end mark.
    QTest::newRow("finish") << frameOf(buffer, Bx300FileFrame::finish(buffer, sizeof buffer))
                            << QByteArray::fromHex("ca00010005000800040000050ada1bea");
    QTest::newRow("read 0..99") << frameOf(buffer, Bx300FileFrame::read(buffer, sizeof buffer, 0, 99))
                                << QByteArray::fromHex("ca00010006000300080000000000000063e685ea");
    const QByteArray start = frameOf(buffer, Bx300FileFrame::start(buffer, sizeof buffer, 1024, "a.bin"));
    // An empty golden means there are no fixed bytes to compare, and the row rests on the CRC and
    // on check().
    QTest::newRow("start") << start << QByteArray();
    const char block[3] = { 1, 2, 3 };
    QTest::newRow("data") << frameOf(buffer, Bx300FileFrame::data(buffer, sizeof buffer, block, 3)) << QByteArray();
    QTest::newRow("open") << frameOf(buffer, Bx300FileFrame::open(buffer, sizeof buffer, "/bx300-nand/usrdownload/x"))
                          << QByteArray();
    QTest::newRow("close") << frameOf(buffer, Bx300FileFrame::close(buffer, sizeof buffer)) << QByteArray();
}

void tst_Bx300FileFrame::goldenFrames()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, golden);
    QVERIFY(built.size() >= Bx300FileFrame::kOverhead);
    if (!golden.isEmpty())
        QCOMPARE(built.toHex(), golden.toHex());
    // Every frame's CRC as an independent implementation has it.
    const int crcAt = built.size() - 3;
    // The CRC covers what stands before it, start mark included, and is followed by the one-byte
    // end mark: in a 16-byte frame it begins at offset 13.
    QCOMPARE(built.mid(crcAt, 2).toHex(), crcmodModbus(built.left(crcAt)).toHex());
    int length = 0;
    QCOMPARE(Bx300FileFrame::check(reinterpret_cast<const uchar *>(built.constData()), built.size(), 600, &length),
             Bx300FileFrame::Whole);
    QCOMPARE(length, built.size());
}

void tst_Bx300FileFrame::checkRefuses_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maxPayload");
    QTest::addColumn<int>("expected");
    QTest::newRow("start mark") << 0 << 0xCB << 600 << int(Bx300FileFrame::BadStart);
    QTest::newRow("crc") << 13 << 0x00 << 600 << int(Bx300FileFrame::BadCrc);
    QTest::newRow("end mark") << 15 << 0xEB << 600 << int(Bx300FileFrame::BadEnd);
    // With -1 no byte is changed; the frame's four payload bytes exceed the three allowed.
    QTest::newRow("payload above the bound") << -1 << 0 << 3 << int(Bx300FileFrame::TooLong);
    // A length of 5 instead of 4 announces 17 bytes, so the 16 given count as a beginning and not
    // as a bad CRC.
    QTest::newRow("length says more") << 8 << 5 << 600 << int(Bx300FileFrame::NeedMore);
}

void tst_Bx300FileFrame::checkRefuses()
{
    QFETCH(int, at);
    QFETCH(int, value);
    QFETCH(int, maxPayload);
    QFETCH(int, expected);
    uchar frame[16];
    QCOMPARE(Bx300FileFrame::finish(frame, sizeof frame), 16);
    if (at >= 0)
        frame[at] = uchar(value);
    QCOMPARE(int(Bx300FileFrame::check(frame, sizeof frame, maxPayload)), expected);
}

void tst_Bx300FileFrame::readsAReplyInPieces()
{
    uchar reply[16];
    QCOMPARE(Bx300FileFrame::end(reply, sizeof reply, 0x12345678), 16);
    PieceDriver link;
    const QByteArray whole = frameOf(reply, 16);
    // Pieces of 2, 9 and 5 bytes: the first ends before the length field at offsets 7 and 8, the
    // second two bytes into the payload, so the total is not known after the first read.
    link.pieces = { whole.left(2), whole.mid(2, 9), whole.mid(11) };
    uchar buffer[64];
    QCOMPARE(Bx300FileFrame::readFrame(link, buffer, sizeof buffer, 600, 1000), 16);
    QCOMPARE(Bx300FileFrame::replyWord(buffer), 0x12345678u);
    QVERIFY(link.pieces.isEmpty());
}

void tst_Bx300FileFrame::readFrameFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("linkFails");
    QTest::addColumn<int>("expected");
    uchar frame[16];
    Bx300FileFrame::finish(frame, sizeof frame);
    const QByteArray whole = frameOf(frame, 16);
    QTest::newRow("silence") << QByteArray() << 64 << false << -1;
    QTest::newRow("cut short") << whole.left(12) << 64 << false << -1;
    QTest::newRow("no start mark") << QByteArray(16, 'x') << 64 << false << -2;
    // The frame has 16 bytes, one more than the capacity passed on.
    QTest::newRow("longer than the buffer") << whole << 15 << false << -3;
    QByteArray badCrc = whole;
    badCrc[13] = char(badCrc[13] ^ 1);
    QTest::newRow("crc") << badCrc << 64 << false << -4;
    QTest::newRow("link gone") << whole.left(5) << 64 << true << -6;
}

void tst_Bx300FileFrame::readFrameFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, capacity);
    QFETCH(bool, linkFails);
    QFETCH(int, expected);
    PieceDriver link;
    link.failAtEnd = linkFails;
    if (!bytes.isEmpty())
        link.pieces = { bytes };
    link.setTimeout(10);
    uchar buffer[64];
    QCOMPARE(Bx300FileFrame::readFrame(link, buffer, capacity, 600, 100), expected);
}

void tst_Bx300FileFrame::crc32OverBlocks()
{
    // zlib.crc32 of b"123456789" is 0xCBF43926, however the bytes are cut.
    FileCrc32 crc;
    // Nothing added yet gives 0, and the empty block further down must leave the running state
    // alone. reset() has to restore this start, or the second pass would continue from the first.
    QCOMPARE(crc.value(), 0u);
    crc.add("1234", 4);
    crc.add("", 0);
    crc.add("56789", 5);
    QCOMPARE(crc.value(), 0xCBF43926u);
    crc.reset();
    crc.add("123456789", 9);
    QCOMPARE(crc.value(), 0xCBF43926u);
}

QTEST_GUILESS_MAIN(tst_Bx300FileFrame)
#include "tst_Bx300FileFrame.moc"
