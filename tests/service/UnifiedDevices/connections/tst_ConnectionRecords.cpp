/*
 * Checks the byte layout of the connection file, first for single records and then for whole
 * files. streamed() and readBack() set the same stream version on both sides, and the two sample
 * functions supply the records the tests write, cut short or compare. Round trips show that
 * reading undoes writing, while the fixed byte string pins the layout itself, which a round trip
 * alone would not notice changing. The remaining tests feed damaged or older input and expect a
 * refusal or the right version.
 */
#include "ConnectFileReader.h"
#include "ConnectionRecord.h"
#include "OldConnectCfg.h"
#include "PhysicalDeviceRecord.h"
#include "StreamVersion.h"

#include <QtTest>

namespace {

// Writes with the project's stream version. Qt's default version could encode the same values
// differently, and the byte comparison would then fail.
template <typename T>
QByteArray streamed(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << value;
    return bytes;
}

// Returns the stream status and not just success, because a record cut short still leaves a partly
// filled value behind.
template <typename T>
QDataStream::Status readBack(const QByteArray &bytes, T &value)
{
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    in >> value;
    return in.status();
}

// Some values test the width and kind of a field: 0xDEADBEEF needs all 32 bits, -15 needs the
// sign, and the name holds a letter outside ASCII.
UD::OldConnectCfg sampleOldRecord(qint32 id)
{
    UD::OldConnectCfg cfg;
    cfg.id = id;
    cfg.name = QStringLiteral("Kiln ä");
    cfg.onlineAtStart = true;
    cfg.port = 2;
    cfg.baudOrTcpPort = 38400;
    cfg.parity = 2;
    cfg.dataBits = 7;
    cfg.stopBits = 2;
    cfg.spare1 = 0xA1;
    cfg.commType = 9;
    cfg.station = 12;
    cfg.lineMode = 2;
    cfg.spare2 = 1;
    cfg.spare3 = 2;
    cfg.spare4 = 3;
    cfg.interval = 6;
    cfg.timeout = 700;
    cfg.commDelay = 4;
    cfg.responseDelay = 9;
    cfg.readCount = 60;
    cfg.writeCount = 61;
    cfg.spare5 = 0xDEADBEEF;
    cfg.spare6 = 7;
    cfg.spare7 = 8;
    cfg.text1 = QStringLiteral("one");
    cfg.spare8 = 11;
    cfg.spare9 = 12;
    cfg.spare10 = 13;
    cfg.spare11 = 14;
    cfg.spare12 = -15;
    cfg.text2 = QStringLiteral("two");
    cfg.text3 = QStringLiteral("three");
    cfg.flag1 = true;
    cfg.spare13 = 16;
    cfg.text4 = QStringLiteral("four");
    return cfg;
}

ConnectionRecord sampleConnection()
{
    ConnectionRecord record;
    record.id = 1;
    record.onlineAtStart = true;
    record.name = "A";
    record.port = "COM1";
    record.driver = "MODBUS";
    // Empty but not null. QDataStream writes a null QByteArray as length 0xFFFFFFFF, whereas this
    // one gives the length 0 expected in the byte test.
    record.deviceTree = QByteArray("", 0);
    record.properties = { { "stationNum", 1 } };
    return record;
}

} // namespace

class tst_ConnectionRecords : public QObject
{
    Q_OBJECT

private slots:
    void oldRecordRoundTrip_data();
    void oldRecordRoundTrip();
    void connectionRecordBytes();
    void recordsRoundTrip();
    void everyCutIsRefused();
    void negativePropertyCountIsRefused();
    void headerForms();
};

void tst_ConnectionRecords::oldRecordRoundTrip_data()
{
    QTest::addColumn<qint32>("id");
    // Bytes in front of the fields: 4 for a plain id, but 12 when the id is 0.
    QTest::addColumn<int>("idBytes");
    QTest::newRow("plain id") << 7 << 4;
    QTest::newRow("id 0 takes the long form") << 0 << 12;
}

void tst_ConnectionRecords::oldRecordRoundTrip()
{
    QFETCH(qint32, id);
    QFETCH(int, idBytes);
    const UD::OldConnectCfg cfg = sampleOldRecord(id);
    const QByteArray bytes = streamed(cfg);
    // Writing the fields alone gives the size of the body, so the difference to the full record is
    // exactly what precedes it, whatever length the texts have.
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    cfg.writeFields(out);
    QCOMPARE(bytes.size(), idBytes + body.size());
    UD::OldConnectCfg back;
    QCOMPARE(readBack(bytes, back), QDataStream::Ok);
    QCOMPARE(back, cfg);
    // The number 2 turns into the name "COM2", so the stored port counts from one.
    QCOMPARE(back.portName(), QByteArray("COM2"));
}

// Each text is a 4-byte length followed by its bytes, so "A" becomes 00000001 41. The property
// value is a QVariant: type 2 for int in four bytes, one null flag byte, then the value 1 in four
// bytes, nine bytes in all.
void tst_ConnectionRecords::connectionRecordBytes()
{
    // Big-endian, Qt 4.8 stream: the layout older panels read.
    const QByteArray expected = QByteArray::fromHex(
        "00000001"                  // id
        "01"                        // online at start
        "0000000141"                // "A"
        "00000004434f4d31"          // "COM1"
        "000000064d4f44425553"      // "MODBUS"
        "00000000"                  // empty device tree
        "00000001"                  // one property
        "0000000a73746174696f6e4e756d"  // "stationNum"
        "000000020000000001");      // QVariant int 1
    // Compared as hex, so that a failure prints readable digits.
    QCOMPARE(streamed(sampleConnection()).toHex(), expected.toHex());
}

void tst_ConnectionRecords::recordsRoundTrip()
{
    ConnectionRecord connection = sampleConnection();
    // Adds a text and a floating-point value, so the round trip covers more property types than
    // the integer of the sample.
    connection.properties.append({ "IP_Address", QStringLiteral("10.1.2.3") });
    connection.properties.append({ "Ratio", 2.5 });
    ConnectionRecord connectionBack;
    QCOMPARE(readBack(streamed(connection), connectionBack), QDataStream::Ok);
    QCOMPARE(connectionBack, connection);

    PhysicalDeviceRecord physical;
    physical.port = "COM3";
    physical.type = "SerialPort";
    physical.properties = { { "baudRate", 115200 }, { "parity", QStringLiteral("Odd") } };
    PhysicalDeviceRecord physicalBack;
    QCOMPARE(readBack(streamed(physical), physicalBack), QDataStream::Ok);
    QCOMPARE(physicalBack, physical);
}

void tst_ConnectionRecords::everyCutIsRefused()
{
    const QByteArray connection = streamed(sampleConnection());
    // Tries each length from 0 to one byte short of the full record. The full length is left out
    // because it is valid. The message names the cut that was wrongly accepted.
    for (int cut = 0; cut < connection.size(); ++cut) {
        ConnectionRecord back;
        QVERIFY2(readBack(connection.left(cut), back) != QDataStream::Ok, qPrintable(QString::number(cut)));
    }
    const QByteArray old = streamed(sampleOldRecord(3));
    for (int cut = 0; cut < old.size(); ++cut) {
        UD::OldConnectCfg back;
        QVERIFY2(readBack(old.left(cut), back) != QDataStream::Ok, qPrintable(QString::number(cut)));
    }
}

void tst_ConnectionRecords::negativePropertyCountIsRefused()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The head of a physical record is port, type and property count, here with a count that
    // cannot be right.
    out << QByteArray("COM1") << QByteArray("SerialPort") << qint32(-1);
    PhysicalDeviceRecord record;
    qint32 count = 0;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    // The head must be refused and count must stay 0, so that a caller looping over count reads
    // nothing.
    QVERIFY(!record.readHead(in, count));
    QCOMPARE(count, 0);
}

void tst_ConnectionRecords::headerForms()
{
    // The oldest files start with the first record's id instead of a header.
    QByteArray headerless;
    {
        QDataStream out(&headerless, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        // Writes id and fields separately to build a file without any header. Its first number is
        // therefore 5, a record id and not a marker.
        const UD::OldConnectCfg first = sampleOldRecord(5);
        out << first.id;
        first.writeFields(out);
        out << sampleOldRecord(6);
    }
    ConnectFileReader reader(headerless);
    QVERIFY(reader.readHeader());
    // Without a header the version is 0. The 5 that readHeader() met must still be there for the
    // first record, as the id check below shows.
    QCOMPARE(reader.dataVersion(), 0);
    UD::OldConnectCfg cfg;
    QVERIFY(reader.readOldRecord(cfg));
    QCOMPARE(cfg.id, 5);
    QVERIFY(reader.readOldRecord(cfg));
    QCOMPARE(cfg.id, 6);
    QVERIFY(reader.atEnd());

    QByteArray versioned;
    {
        QDataStream out(&versioned, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        // A leading 0 marks a header and the next number is the version, here 1. The record after
        // it has id 0 as well, so the reader must not mistake it for a second header.
        out << qint32(0) << qint32(1) << sampleOldRecord(0);
    }
    ConnectFileReader second(versioned);
    QVERIFY(second.readHeader());
    QCOMPARE(second.dataVersion(), 1);
    QVERIFY(second.readOldRecord(cfg));
    QCOMPARE(cfg.id, 0);

    // Two bytes cannot fill the first 4-byte number, so the header fails and the reader reports
    // corruption.
    ConnectFileReader empty(QByteArray::fromHex("0000"));
    QVERIFY(!empty.readHeader());
    QVERIFY(empty.isCorrupt());
}

QTEST_GUILESS_MAIN(tst_ConnectionRecords)
#include "tst_ConnectionRecords.moc"
