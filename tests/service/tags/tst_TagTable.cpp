/*
 * Writes tag tables with TagTableWriter, reads them back with TagTableReader and loads the result
 * into a TagTable, checking each stage. The helpers at the top build sample definitions, limits
 * and scalings and turn them into bytes in a chosen record format. The tests then read those bytes
 * intact, cut short, altered or under a different program version. Loading is also tested on its
 * own with hand-made contents, because TagTable drops duplicates, normalises log modes and refuses
 * unusable scalings that the reader passes on.
 */
#include "TagRecord.h"
#include "TagScalingMetaType.h"
#include "TagTable.h"
#include "TagTableContents.h"
#include "TagTableReader.h"
#include "TagTableWriter.h"

#include "StreamVersion.h"

#include <QBuffer>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtTest>

// QTest columns and QFETCH need the type registered, otherwise the version column does not
// compile.
Q_DECLARE_METATYPE(ShortVersionInfo)

namespace {

TagDefinition makeTag(int id, const QString &name, const QString &address = QStringLiteral("40001"))
{
    TagDefinition d;
    d.tagId = id;
    d.reserved = 0;
    d.dataType = 4;
    d.writeGuarded = 1;
    d.logMode = 2;
    d.dataLogId = 3;
    d.connectionId = 1;
    d.byteLength = 2;
    d.arrayCount = 1;
    // Log mode 2, a data log id above 0 and a period above 0 together make every sample tag a
    // cyclic log; tableSemantics() counts on this.
    d.logCycleMs = 1000;
    d.cycleTime = 500;
    d.indexTagId = 7;
    d.byteOrder = 1;
    d.name = name;
    d.addressText = address;
    d.initialValue = QStringLiteral("12");
    d.auxText = QStringLiteral("aux");
    QVariantHash props;
    props.insert(QStringLiteral("103"), 5);
    d.properties = props;
    return d;
}

// The samples cover a non-ASCII name, an id that does not fit in one byte and a different address
// form. Tests refer to them by index, so keep the order.
QVector<TagDefinition> sampleTags()
{
    QVector<TagDefinition> tags;
    tags << makeTag(1, QStringLiteral("Motor")) << makeTag(2, QStringLiteral("温度"))
         << makeTag(300, QStringLiteral("Speed"), QStringLiteral("0#12#0"));
    tags[2].connectionId = 0;
    tags[2].dataType = 10;
    tags[2].byteLength = 12;
    return tags;
}

QHash<int, TagLimit> sampleLimits()
{
    QHash<int, TagLimit> limits;
    // The upper limit is the constant 100.5, and the lower one is read from tag 2.
    limits.insert(1, TagLimit{ TagLimit::Constant, TagLimit::LimitTag, 100.5, 2 });
    limits.insert(2, TagLimit{ TagLimit::None, TagLimit::Constant, 0, -5 });
    return limits;
}

QHash<int, TagScaling> sampleScalings()
{
    QHash<int, TagScaling> scalings;
    scalings.insert(1, TagScaling{ 100, 0, 10, 0 });
    return scalings;
}

QByteArray writeFile(const QVector<TagDefinition> &tags, int format, int rawBlockSize = 45,
                     bool withIndexTagId = true)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const bool written = TagTableWriter::writeTagTable(buffer, tags, sampleLimits(), sampleScalings(), format,
                                                       rawBlockSize, withIndexTagId);
    Q_ASSERT(written);
    return data;
}

// What a record of the format carries; the rest reads as a fresh definition.
TagDefinition carried(const TagDefinition &d, int format, bool withIndexTagId, int rawBlockSize)
{
    TagDefinition e = d;
    // Format 0 has no room for these fields. The index tag id exists only in its later variant and
    // otherwise reads as -1.
    if (format == 0) {
        e.reserved = 0;
        e.byteOrder = 0;
        e.auxText.clear();
        e.properties = QVariant();
        if (!withIndexTagId)
            e.indexTagId = -1;
    }
    if (format == 1) {
        e.properties = QVariant();
        // Byte order is what the 45-byte block has and the 44-byte block lacks.
        if (rawBlockSize == 44)
            e.byteOrder = 0;
    }
    return e;
}

// A failing QCOMPARE marks the test as failed but returns only from this helper, so the caller's
// loop goes on with the next definition.
void compareDefinitions(const TagDefinition &a, const TagDefinition &b)
{
    QCOMPARE(a.tagId, b.tagId);
    QCOMPARE(a.reserved, b.reserved);
    QCOMPARE(a.dataType, b.dataType);
    QCOMPARE(a.writeGuarded, b.writeGuarded);
    QCOMPARE(a.logMode, b.logMode);
    QCOMPARE(a.dataLogId, b.dataLogId);
    QCOMPARE(a.connectionId, b.connectionId);
    QCOMPARE(a.byteLength, b.byteLength);
    QCOMPARE(a.arrayCount, b.arrayCount);
    QCOMPARE(a.logCycleMs, b.logCycleMs);
    QCOMPARE(a.cycleTime, b.cycleTime);
    QCOMPARE(a.indexTagId, b.indexTagId);
    QCOMPARE(a.byteOrder, b.byteOrder);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.addressText, b.addressText);
    QCOMPARE(a.initialValue, b.initialValue);
    QCOMPARE(a.auxText, b.auxText);
    QCOMPARE(a.properties, b.properties);
}

ShortVersionInfo current()
{
    return ShortVersionInfo::make(2, 1, 0, 0);
}

} // namespace

class tst_TagTable : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void emptyAddressSkipsRecord();
    void oldFormat1FileWithLongRecords();
    void damagedFile_data();
    void damagedFile();
    void randomBytesNeverCrash();
    void tableSemantics();
    void logModeNormalised_data();
    void logModeNormalised();
    void equalScalingBoundsRefused_data();
    void equalScalingBoundsRefused();
    void writerRefusesClosedDevice();
};

void tst_TagTable::roundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rawBlockSize");
    QTest::addColumn<ShortVersionInfo>("version");
    QTest::addColumn<bool>("withIndexTagId");

    QTest::newRow("format 2") << 2 << 45 << current() << true;
    QTest::newRow("format 1, 45-byte blocks") << 1 << 45 << current() << true;
    QTest::newRow("format 1, 44-byte blocks of 1.0.0.4") << 1 << 44 << ShortVersionInfo::make(1, 0, 0, 4) << true;
    QTest::newRow("format 0 with index tag ids") << 0 << 45 << ShortVersionInfo::make(0, 8, 8, 15) << true;
    QTest::newRow("format 0 before 0.8.8.15") << 0 << 45 << ShortVersionInfo::make(0, 8, 8, 14) << false;
}

void tst_TagTable::roundTrip()
{
    QFETCH(int, format);
    QFETCH(int, rawBlockSize);
    QFETCH(ShortVersionInfo, version);
    QFETCH(bool, withIndexTagId);

    const QVector<TagDefinition> tags = sampleTags();
    const QByteArray data = writeFile(tags, format, rawBlockSize, withIndexTagId);
    TagTableContents contents;
    QVERIFY2(TagTableReader(version).read(data, &contents), qPrintable(contents.error));
    QVERIFY(contents.complete);
    QCOMPARE(contents.formatVersion, format);
    QCOMPARE(contents.tags.size(), tags.size());
    // The version already matches the block size, so the fallback to long records must stay
    // unused.
    QVERIFY(!contents.longRecordsForced);
    for (int i = 0; i < tags.size(); ++i)
        compareDefinitions(contents.tags.at(i), carried(tags.at(i), format, withIndexTagId, rawBlockSize));
    QCOMPARE(contents.limits.size(), 2);
    // The limits were written from a QHash, which has no fixed order, yet they must arrive in
    // ascending order of id.
    QCOMPARE(contents.limits.at(0).first, 1);
    QCOMPARE(contents.limits.at(0).second, sampleLimits().value(1));
    QCOMPARE(contents.limits.at(1).second, sampleLimits().value(2));
    QCOMPARE(contents.scalings.size(), 1);
    QCOMPARE(contents.scalings.at(0).second, sampleScalings().value(1));
}

void tst_TagTable::emptyAddressSkipsRecord()
{
    QVector<TagDefinition> tags = sampleTags();
    tags[1].addressText.clear();
    TagTableContents contents;
    QVERIFY(TagTableReader(current()).read(writeFile(tags, 2), &contents));
    // A skipped record still counts as read. Finding tag 300 intact behind it shows that the whole
    // record was consumed and the stream stayed aligned.
    QCOMPARE(contents.recordsRead, 3);
    QCOMPARE(contents.skippedRecords, 1);
    QCOMPARE(contents.tags.size(), 2);
    QCOMPARE(contents.tags.at(1).tagId, 300);
    QCOMPARE(contents.tags.at(1).name, QStringLiteral("Speed"));
}

void tst_TagTable::oldFormat1FileWithLongRecords()
{
    const QByteArray data = writeFile(sampleTags(), 1, 45);
    TagTableContents contents;
    QVERIFY2(TagTableReader(ShortVersionInfo::make(1, 0, 0, 4)).read(data, &contents), qPrintable(contents.error));
    QVERIFY(contents.longRecordsForced);
    QCOMPARE(contents.tags.size(), 3);
    QCOMPARE(contents.tags.at(0).name, QStringLiteral("Motor"));
    QCOMPARE(contents.tags.at(2).tagId, 300);
    QCOMPARE(int(contents.tags.at(0).byteOrder), 1);
}

void tst_TagTable::damagedFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("tagsKept");
    QTest::addColumn<int>("limitsKept");
    QTest::addColumn<QString>("errorPart");

    const QByteArray whole = writeFile(sampleTags(), 2);
    // Section sizes: header 12 bytes, limit table 4 + 2 x 22, scaling table 4 + 36.
    const int tables = (4 + 2 * 22) + (4 + 36);
    // writeFile() adds the same limit and scaling tables whatever the tags are, so a one-tag file
    // minus the 12-byte header and the 88 bytes of tables leaves the length of the first record.
    const int firstRecord = writeFile(sampleTags().mid(0, 1), 2).size() - 12 - tables;
    const int limitTableStart = whole.size() - tables;

    QTest::newRow("empty file") << QByteArray() << 0 << 0 << QStringLiteral("header");
    QTest::newRow("cut in the header") << whole.left(6) << 0 << 0 << QStringLiteral("header");
    QTest::newRow("cut in the second record") << whole.left(12 + firstRecord + 20) << 1 << 0 << QStringLiteral("tag record 2 of 3");
    // Ten bytes cover the 4-byte count and 6 of the 22 bytes of the first entry.
    QTest::newRow("cut in the limit table") << whole.left(limitTableStart + 10) << 3 << 0
                                            << QStringLiteral("limit entry 1 of 2");
    QTest::newRow("cut after the first limit") << whole.left(limitTableStart + 4 + 22 + 3) << 3 << 1
                                               << QStringLiteral("limit entry 2 of 2");
    // Exactly the 40 bytes of the scaling table are removed, so tags and limits are complete and
    // only the last section is absent.
    QTest::newRow("no scaling table") << whole.left(whole.size() - 40) << 3 << 2 << QStringLiteral("scaling table");
    QTest::newRow("cut in the scaling entry") << whole.left(whole.size() - 5) << 3 << 2
                                              << QStringLiteral("scaling entry 1 of 1");

    QByteArray tooMany = whole;
    // Numbers are big-endian: bytes 4 to 7 hold the format and bytes 8 to 11 the tag count, so
    // index 11 is the lowest byte of the count.
    tooMany[11] = 9;   // declares 9 records, holds 3
    QTest::newRow("tag count too high") << tooMany << 3 << 0 << QStringLiteral("tag record 4 of 9");
    QByteArray tooFew = whole;
    tooFew[11] = 2;   // the third record is then read as the limit table
    // The limits are then built from bytes of a tag record, so -1 leaves their number unchecked.
    QTest::newRow("tag count too low") << tooFew << 2 << -1 << QStringLiteral("limit entry");
    QByteArray unknownFormat = whole;
    unknownFormat[7] = 3;
    QTest::newRow("unknown format") << unknownFormat << 0 << 0 << QStringLiteral("unknown record format 3");
    QByteArray negative = whole;
    // Sets the highest byte of the count, and with it the sign bit.
    negative[8] = char(0xFF);
    QTest::newRow("negative count") << negative << 0 << 0 << QStringLiteral("negative tag count");
    // All sections are read and kept, yet the leftover bytes alone make the read fail.
    QTest::newRow("trailing bytes") << whole + QByteArray(5, 'x') << 3 << 2 << QStringLiteral("5 unread bytes");
}

void tst_TagTable::damagedFile()
{
    QFETCH(QByteArray, data);
    QFETCH(int, tagsKept);
    QFETCH(int, limitsKept);
    QFETCH(QString, errorPart);

    TagTableContents contents;
    QVERIFY(!TagTableReader(current()).read(data, &contents));
    QVERIFY(!contents.complete);
    QVERIFY(!contents.error.isEmpty());
    QVERIFY2(contents.error.contains(errorPart), qPrintable(contents.error));
    QCOMPARE(contents.tags.size(), tagsKept);
    if (limitsKept >= 0)
        QCOMPARE(contents.limits.size(), limitsKept);
    // Reading stops at the damage, so the kept tags are the first ones of the sample and can be
    // compared by index.
    for (int i = 0; i < contents.tags.size(); ++i)
        compareDefinitions(contents.tags.at(i), sampleTags().at(i));

    // A partly read file must still load, with every tag that was kept.
    TagTable table;
    table.load(contents);
    QCOMPARE(table.definitions().size(), tagsKept);
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void tst_TagTable::randomBytesNeverCrash()
{
    // Thousands of expected warnings would only slow the loop down.
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    const QByteArray valid = writeFile(sampleTags(), 2);
    const QByteArray old = writeFile(sampleTags(), 1, 44);
    for (int round = 0; round < 1500; ++round) {
        QByteArray data;
        // The input kind cycles by 3 and the reader version by 2, so every kind meets both
        // versions within six rounds.
        switch (round % 3) {
        case 0:
            data.resize(int(random.bounded(200)));
            for (char &c : data)
                c = char(random.bounded(256));
            break;
        case 1:
            data = valid;
            // Overwrites one to five bytes, since the upper bound is exclusive, and then cuts to
            // any length from empty to full.
            for (int flips = int(random.bounded(1, 6)); flips > 0; --flips)
                data[int(random.bounded(data.size()))] = char(random.bounded(256));
            data.truncate(int(random.bounded(data.size() + 1)));
            break;
        default:
            data = old;
            // Overwrites one to three bytes and keeps the full length, so the damage lies in the
            // contents rather than at the end.
            for (int flips = int(random.bounded(1, 4)); flips > 0; --flips)
                data[int(random.bounded(data.size()))] = char(random.bounded(256));
            break;
        }
        TagTableContents contents;
        const bool whole = TagTableReader(round % 2 ? current() : ShortVersionInfo::make(1, 0, 0, 4))
                               .read(data, &contents);
        // The return value and the error text must agree: true exactly when the error is empty.
        QVERIFY(whole == contents.error.isEmpty());
        TagTable table;
        table.load(contents);
    }
    qInstallMessageHandler(previous);
}

void tst_TagTable::tableSemantics()
{
    QVector<TagDefinition> tags = sampleTags();
    // One tag repeats id 1 and the other repeats the name of tag 1 under a new id. The first must
    // lose its place, the second must stay but not take over the name.
    tags.append(makeTag(1, QStringLiteral("Duplicate")));
    tags.append(makeTag(4, QStringLiteral("Motor")));
    QHash<int, TagLimit> limits;
    // The higher id goes in first, and neither 8 nor 9 has a definition; their limits must be kept
    // all the same.
    limits.insert(9, TagLimit{ TagLimit::LimitTag, TagLimit::LimitTag, 300, 2 });
    limits.insert(8, TagLimit{ TagLimit::LimitTag, TagLimit::Constant, 300, 0 });
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(TagTableWriter::writeTagTable(buffer, tags, limits, sampleScalings()));

    TagTableContents contents;
    QVERIFY(TagTableReader(current()).read(data, &contents));
    TagTable table;
    table.load(contents);

    QCOMPARE(table.definitions().size(), 4);   // the duplicate id is dropped
    QCOMPARE(table.definition(1)->name, QStringLiteral("Motor"));
    QCOMPARE(table.tagIdByName(QStringLiteral("温度")), 2);
    QCOMPARE(table.tagIdByName(QStringLiteral("Motor")), 1);   // first of two with that name
    QCOMPARE(table.tagIdByName(QString()), -1);
    QCOMPARE(table.tagIdByName(QStringLiteral("nothing")), -1);
    QVERIFY(!table.definition(77));
    // Tag 300 is the upper limit tag of both 8 and 9, listed in ascending order. Tag 2 bounds only
    // 9, because the lower limit of 8 is a constant.
    QCOMPARE(table.limitDependants(300), QList<int>() << 8 << 9);
    QCOMPARE(table.limitDependants(2), QList<int>() << 9);
    QVERIFY(table.limit(9));
    QVERIFY(!table.limit(1));
    QVERIFY(table.scaling(1));
    // One cyclic log for each definition kept, so the duplicate adds none.
    QCOMPARE(table.cycleLogs().size(), 4);
    QCOMPARE(table.cycleLogs().at(0).periodMs, 1000);
    QCOMPARE(table.dataLogIds().value(2), 3);
}

void tst_TagTable::logModeNormalised_data()
{
    QTest::addColumn<int>("logMode");
    QTest::addColumn<int>("dataLogId");
    QTest::addColumn<qint64>("logCycleMs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("cyclic");

    // Mode 4 is the result when nothing can be logged: the data log id is 0 or -1, or the mode is
    // cyclic without a period.
    QTest::newRow("no data log 0") << 0 << 0 << qint64(0) << 4 << false;
    QTest::newRow("no data log -1") << 2 << -1 << qint64(1000) << 4 << false;
    QTest::newRow("cyclic without period") << 2 << 5 << qint64(0) << 4 << false;
    // Only the low 32 bits of the period are used: 0x100000200 becomes 0x200, which is 512 ms.
    QTest::newRow("cyclic") << 2 << 5 << qint64(0x100000200) << 2 << true;
    // Mode 3 needs no period, so 0 is accepted here.
    QTest::newRow("on change") << 3 << 5 << qint64(0) << 3 << false;
}

void tst_TagTable::logModeNormalised()
{
    QFETCH(int, logMode);
    QFETCH(int, dataLogId);
    QFETCH(qint64, logCycleMs);
    QFETCH(int, expected);
    QFETCH(bool, cyclic);

    TagTableContents contents;
    TagDefinition d = makeTag(10, QStringLiteral("t"));
    d.logMode = qint8(logMode);
    d.dataLogId = dataLogId;
    d.logCycleMs = logCycleMs;
    contents.tags.append(d);
    TagTable table;
    table.load(contents);
    QCOMPARE(int(table.definition(10)->logMode), expected);
    // A tag that ends up in mode 4 must not appear among the data log ids either.
    QCOMPARE(table.dataLogIds().contains(10), expected != 4);
    QCOMPARE(table.cycleLogs().size(), cyclic ? 1 : 0);
    if (cyclic)
        QCOMPARE(table.cycleLogs().at(0).periodMs, 0x200);
}

void tst_TagTable::equalScalingBoundsRefused_data()
{
    QTest::addColumn<TagScaling>("scaling");
    QTest::addColumn<bool>("kept");
    QTest::newRow("usable") << TagScaling{ 100, 0, 10, 0 } << true;
    QTest::newRow("equal raw bounds") << TagScaling{ 5, 5, 10, 0 } << false;
    QTest::newRow("equal engineering bounds") << TagScaling{ 100, 0, 3, 3 } << false;
    // NaN differs from 0, so a test for equal bounds alone would let this one through.
    QTest::newRow("not a number") << TagScaling{ qQNaN(), 0, 10, 0 } << false;
}

void tst_TagTable::equalScalingBoundsRefused()
{
    QFETCH(TagScaling, scaling);
    QFETCH(bool, kept);
    TagTableContents contents;
    // No tag 6 is defined, so the outcome depends on the scaling alone.
    contents.scalings.append(qMakePair(qint32(6), scaling));
    TagTable table;
    table.load(contents);
    QCOMPARE(table.scaling(6) != nullptr, kept);
    QCOMPARE(table.refusedScalings(), kept ? 0 : 1);
}

void tst_TagTable::writerRefusesClosedDevice()
{
    QBuffer closed;
    // The arguments are otherwise valid, so the unopened device is the only reason to refuse.
    QVERIFY(!TagTableWriter::writeTagTable(closed, sampleTags(), {}, {}));
    QBuffer open;
    open.open(QIODevice::WriteOnly);
    // Here the device is open and the format is at fault: 3 is also the number the reader reports
    // as unknown.
    QVERIFY(!TagTableWriter::writeTagTable(open, sampleTags(), {}, {}, 3));
}

QTEST_GUILESS_MAIN(tst_TagTable)
#include "tst_TagTable.moc"
