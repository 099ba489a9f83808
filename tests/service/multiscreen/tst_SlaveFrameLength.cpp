#include "SlaveFrameLength.h"

#include <QTest>

// Slave requests arrive on the master cut and merged at will; each must be
// taken whole and alone by its own protocol's framing.
class tst_SlaveFrameLength : public QObject
{
    Q_OBJECT

private slots:
    void requestsAreCutFromTheStream_data();
    void requestsAreCutFromTheStream();
    void bytesThatStartNoFrameAreOutOfStep_data();
    void bytesThatStartNoFrameAreOutOfStep();
    void rtuRequestsWithoutLengthTakeTheReceive_data();
    void rtuRequestsWithoutLengthTakeTheReceive();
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
        pending += stream.mid(at, piece);
        at += piece;
        for (;;) {
            const int whole = SlaveFrameLength::of(
                protocol, reinterpret_cast<const unsigned char *>(pending.constData()), pending.size());
            if (whole == SlaveFrameLength::OutOfStep)
                return taken << "out of step";
            if (whole == SlaveFrameLength::NeedMore)
                break;
            taken << pending.left(whole).toHex();
            pending.remove(0, whole);
        }
    }
    if (!pending.isEmpty())
        taken << "unfinished " + pending.toHex();
    return taken;
}

} // namespace

void tst_SlaveFrameLength::requestsAreCutFromTheStream_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");

    // each request ends in the answer-length byte the slave adds
    QTest::newRow("Modbus TCP") << 4 << QByteArray::fromHex("0001000000060103000000020d")
                                << QByteArray::fromHex("00020000000b01100000000204000100020b");
    QTest::newRow("Modbus TCP controller") << 81 << QByteArray::fromHex("0005000000060101000000100b")
                                           << QByteArray::fromHex("0006000000060105000aff000c");
    QTest::newRow("S7 ISO on TCP") << 26 << QByteArray::fromHex("0300001611e00000000100c0010ac1020100c20201021a")
                                   << QByteArray::fromHex("0300001f02f080320100000100000e00000401120a10020001000184000000ff");
    QTest::newRow("FINS TCP") << 18 << QByteArray::fromHex("46494e530000000c000000000000000000000000ff")
                              << QByteArray::fromHex("46494e530000001a0000000200000000800002000100000a0001010182000000000110");
    QTest::newRow("PPI") << 20 << QByteArray::fromHex("100200494b1606")
                         << QByteArray::fromHex("6807076802006c32010000a1160a");
    QTest::newRow("PPI acknowledge") << 49 << QByteArray::fromHex("6807076802006c32010000a1160a")
                                     << QByteArray::fromHex("e501");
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
    QTest::newRow("Modbus RTU read and write registers")
        << 70 << QByteArray::fromHex("011700030006000e00030600ff00ff00ff46910f")
        << QByteArray::fromHex("012b0e0100707720");
    QTest::newRow("Modbus ASCII") << 52 << QByteArray(":010300000002FA\r\n") + char(17)
                                  << QByteArray(":010600010003F5\r\n") + char(17);
}

void tst_SlaveFrameLength::requestsAreCutFromTheStream()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const QByteArray stream = first + second;
    const QByteArrayList both = { first.toHex(), second.toHex() };

    QVERIFY(SlaveFrameLength::isFramed(protocol));
    // merged: both requests in one receive
    QCOMPARE(cut(protocol, stream, { stream.size() }), both);
    // split inside the header, inside the body, before the answer-length byte
    QCOMPARE(cut(protocol, stream, { 1, 2, first.size() - 4, 1, stream.size() }), both);
    QCOMPARE(cut(protocol, stream, { first.size() - 1, 1, second.size() }), both);
    // byte by byte
    QCOMPARE(cut(protocol, stream, QVector<int>(stream.size(), 1).toList()), both);
    // the second one still short: kept, not sent
    QCOMPARE(cut(protocol, stream, { stream.size() - 1 }),
             QByteArrayList({ first.toHex(), "unfinished " + second.left(second.size() - 1).toHex() }));
}

void tst_SlaveFrameLength::bytesThatStartNoFrameAreOutOfStep_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("MBAP longer than a frame") << 4 << QByteArray::fromHex("00010000fff0");
    QTest::newRow("TPKT without version 3") << 27 << QByteArray::fromHex("02000016");
    QTest::newRow("TPKT shorter than its header") << 28 << QByteArray::fromHex("03000002");
    QTest::newRow("FINS without its magic") << 18 << QByteArray::fromHex("46494e5400000008");
    QTest::newRow("FINS longer than a frame") << 18 << QByteArray::fromHex("46494e53ffffffff");
    QTest::newRow("PPI unknown start") << 49 << QByteArray::fromHex("55");
    QTest::newRow("PPI lengths differ") << 20 << QByteArray::fromHex("68070868");
    QTest::newRow("ASCII without colon") << 53 << QByteArray("01030000");
}

void tst_SlaveFrameLength::bytesThatStartNoFrameAreOutOfStep()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SlaveFrameLength::of(protocol, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()),
             int(SlaveFrameLength::OutOfStep));
}

void tst_SlaveFrameLength::rtuRequestsWithoutLengthTakeTheReceive_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("diagnostics echo") << QByteArray::fromHex("0108000012345678733308");
    QTest::newRow("encapsulated, not identification") << QByteArray::fromHex("012b0d0001020330bb09");
    QTest::newRow("function of its own") << QByteArray::fromHex("0141aabbccdd");
}

// Their length is in no header: one receive stays one request, as before.
void tst_SlaveFrameLength::rtuRequestsWithoutLengthTakeTheReceive()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(SlaveFrameLength::of(1, reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size()),
             bytes.size());
}

QTEST_APPLESS_MAIN(tst_SlaveFrameLength)
#include "tst_SlaveFrameLength.moc"
