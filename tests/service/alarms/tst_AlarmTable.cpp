/*
 * Checks that an alarm table survives being written and read back, and that a damaged table still
 * yields the records ahead of the damage. A table is two stream blocks in a row, analog then
 * discrete, each a QVariant holding one byte array with its records laid end to end. The helpers
 * build such blocks from the shared sample alarms, so that a test row can cut or patch bytes at
 * known places. For each damaged input the reader must return false, fill in an error text and
 * hand back just the expected leading records.
 */
#include "AlarmTableReader.h"
#include "AlarmTableWriter.h"
#include "StreamVersion.h"

#include <QBuffer>
#include <QDataStream>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Only the text and the tag id depend on the id: id 1 gives "Druck <Tag:P@1> zu hoch" and tag 11.
// The negative deadband also exercises the sign of that field.
AnalogAlarm sampleAnalog(int id)
{
    AnalogAlarm alarm;
    alarm.id = id;
    alarm.text = QStringLiteral("Druck <Tag:P@%1> zu hoch").arg(id);
    alarm.classId = 2;
    alarm.tagId = 10 + id;
    alarm.limitKind = AnalogAlarm::LimitTagValue;
    alarm.limit = 77;
    alarm.condition = AnalogAlarm::GreaterOrEqual;
    alarm.deadbandMode = AnalogAlarm::OnReturn;
    alarm.deadband = -3;
    alarm.deadbandInPercent = true;
    alarm.logFlag = 1;
    alarm.secondText = QStringLiteral("zweiter");
    alarm.groupId = 4;
    alarm.gradeId = 5;
    alarm.connectName = QStringLiteral("PLC 1");
    return alarm;
}

// Bits 15 and 14 are the top two of a 16-bit word, -1 tests a sign, and 200 does not fit a signed
// byte, so a field stored too narrow or with the wrong sign changes the value.
DiscreteAlarm sampleDiscrete(int id)
{
    DiscreteAlarm alarm;
    alarm.id = id;
    alarm.text = QStringLiteral("Tür offen");
    alarm.classId = 1;
    alarm.tagId = 20 + id;
    alarm.bit = 15;
    alarm.secondText = QStringLiteral("b");
    alarm.groupId = 6;
    alarm.gradeId = 7;
    alarm.managerValue1 = -1;
    alarm.managerFlag = 200;
    alarm.managerValue2 = 9;
    alarm.ackBit = 14;
    alarm.connectName = QStringLiteral("PLC 2");
    alarm.trigger = DiscreteAlarm::WhileSetFromStart;
    return alarm;
}

// The damage rows count on these sizes: "analog record 3" and "discrete record 2" are the last
// records of their vectors.
const QVector<AnalogAlarm> kAnalog{ sampleAnalog(1), sampleAnalog(2), sampleAnalog(3) };
const QVector<DiscreteAlarm> kDiscrete{ sampleDiscrete(1), sampleDiscrete(2) };

// Writes one block as QDataStream stores a variant: type id, null flag, then the value. The
// project version must be set before the first write, because it decides how Qt encodes the value.
QByteArray variantBlock(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << value;
    return bytes;
}

// Gives the bare bytes of one record, without any variant header, so that several can be joined
// into the content of a block.
template <typename Record>
QByteArray recordBytes(const Record &record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << record;
    return bytes;
}

QByteArray blocks(const QByteArray &analog, const QByteArray &discrete)
{
    return variantBlock(analog) + variantBlock(discrete);
}

QByteArray recordsOf(const QVector<AnalogAlarm> &alarms)
{
    QByteArray bytes;
    for (const AnalogAlarm &alarm : alarms)
        bytes += recordBytes(alarm);
    return bytes;
}

QByteArray recordsOf(const QVector<DiscreteAlarm> &alarms)
{
    QByteArray bytes;
    for (const DiscreteAlarm &alarm : alarms)
        bytes += recordBytes(alarm);
    return bytes;
}

} // namespace

class tst_AlarmTable : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void recordLayout();
    void damagedFile_data();
    void damagedFile();
    void missingFileIsSilent();
};

void tst_AlarmTable::roundTrip()
{
    // The buffer is closed and opened again between writing and reading, which puts its position
    // back at 0; otherwise the reader would start behind the data.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(AlarmTableWriter::writeAlarmTable(buffer, kAnalog, kDiscrete));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    AlarmTableContents contents;
    QVERIFY(AlarmTableReader().read(buffer, &contents));
    QVERIFY(contents.error.isEmpty());
    QCOMPARE(contents.analog, kAnalog);
    QCOMPARE(contents.discrete, kDiscrete);
    // The sample alarms never set this field, so it is checked on its own.
    QCOMPARE(contents.analog.first().loaded, quint8(1));
}

// Field widths of the stored records, with empty texts (a null QString is
// stored as its length 0xffffffff alone).
void tst_AlarmTable::recordLayout()
{
    AnalogAlarm analog;
    analog.limit = 1.5;
    analog.condition = AnalogAlarm::Greater;
    const QByteArray a = recordBytes(analog);
    QCOMPARE(a.size(), 52);
    // The limit fills bytes 17 to 24, which puts the condition at byte 25. These offsets hold only
    // while the text before them is empty. 1.5 has exponent bits 0x3ff and a fraction of one half,
    // hence 3ff8.
    QCOMPARE(a.mid(17, 8).toHex(), QByteArray("3ff8000000000000"));   // limit, big-endian double
    QCOMPARE(a.at(25), char(1));                                       // condition
    QCOMPARE(recordBytes(DiscreteAlarm()).size(), 44);

    const QByteArray file = AlarmTableWriter::alarmTable({ analog }, {});
    // A QVariant of type QByteArray (12), not null, 52 bytes; then the empty discrete block.
    QCOMPARE(file.left(9).toHex(), QByteArray("0000000c0000000034"));
    // The last four bytes are a length of 0. A null QByteArray would be stored as 0xffffffff, so
    // the writer has to store an empty array that is not null.
    QCOMPARE(file.mid(9 + 52).toHex(), QByteArray("0000000c0000000000"));
}

void tst_AlarmTable::damagedFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("analogKept");
    QTest::addColumn<int>("discreteKept");
    QTest::addColumn<QString>("error");

    const QByteArray whole = AlarmTableWriter::alarmTable(kAnalog, kDiscrete);
    const QByteArray analogRecords = recordsOf(kAnalog);
    const QByteArray discreteRecords = recordsOf(kDiscrete);

    QTest::newRow("empty") << QByteArray() << 0 << 0 << "no analog block";
    // Damage inside the analog records must not cost the discrete ones: the variant around the
    // shortened bytes is still well formed, so the second block is found where it should be.
    QTest::newRow("analog record cut short") << blocks(analogRecords.left(analogRecords.size() - 5), discreteRecords)
                                             << 2 << 2 << "analog record 3 is cut short";
    // Both discrete samples have the same stored size, so half of the bytes is exactly record 1,
    // and the 10 extra bytes are the start of record 2.
    QTest::newRow("discrete record cut short") << blocks(analogRecords, discreteRecords.left(discreteRecords.size() / 2 + 10))
                                               << 3 << 1 << "discrete record 2 is cut short";
    QTest::newRow("analog record cut short, no discrete block")
        << variantBlock(analogRecords.left(analogRecords.size() - 5)) << 2 << 0
        << "analog record 3 is cut short or corrupt; no discrete block";
    // Here the block itself is cut, not a record within it, so no discrete record is kept, not
    // even the first.
    QTest::newRow("file cut in the discrete block") << whole.left(whole.size() - 3) << 3 << 0
                                                    << "no discrete block";
    QTest::newRow("file cut in the analog block") << whole.left(20) << 0 << 0 << "no analog block";
    QTest::newRow("block of another type") << variantBlock(42) + variantBlock(QByteArray()) << 0 << 0
                                           << "no analog block";
    // Bytes 0 to 4 are the type id and null flag, and bytes 5 to 8 the block length; only the
    // length is replaced.
    QByteArray huge = whole.left(5) + QByteArray::fromHex("7ffffff0") + whole.mid(9);
    QTest::newRow("block length past the end") << huge << 0 << 0 << "no analog block";
    // Bytes 0 to 3 of a record are the id and bytes 4 to 7 the byte length of its text. The new
    // length is even, as a UTF-16 byte count must be, so it fails for its size alone.
    QByteArray hugeText = recordsOf(QVector<AnalogAlarm>{ kAnalog.first() });
    hugeText.replace(4, 4, QByteArray::fromHex("7ffffffe"));
    QTest::newRow("text length past the end") << blocks(hugeText, discreteRecords) << 0 << 2
                                              << "analog record 1 is cut short";
    // All records are kept, yet the read still counts as failed.
    QTest::newRow("trailing bytes") << whole + "x" << 3 << 2 << "trailing bytes";
}

void tst_AlarmTable::damagedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, analogKept);
    QFETCH(int, discreteKept);
    QFETCH(QString, error);
    // Must come before the read: the expected warning is registered first, and the test fails if
    // it never arrives. The error text becomes part of a pattern, so a row's text must not hold
    // regular expression characters that need escaping.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alarm table: .*%1").arg(error)));
    AlarmTableContents contents;
    QVERIFY(!AlarmTableReader().read(file, &contents));
    QVERIFY2(contents.error.contains(error), qPrintable(contents.error));
    QCOMPARE(contents.analog, kAnalog.mid(0, analogKept));
    QCOMPARE(contents.discrete, kDiscrete.mid(0, discreteKept));
}

void tst_AlarmTable::missingFileIsSilent()
{
    AlarmTableContents contents;
    // Filled beforehand to show that a failed read empties the old contents instead of leaving
    // them in place.
    contents.analog = kAnalog;
    QVERIFY(!AlarmTableReader().readFile(QStringLiteral("/nonexistent/alarm.dat"), &contents));
    QVERIFY(contents.analog.isEmpty());
    QVERIFY(!contents.error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_AlarmTable)
#include "tst_AlarmTable.moc"
