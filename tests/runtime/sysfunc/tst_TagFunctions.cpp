/*
 * Calls TagFunctions with comma-separated argument strings and compares the tag values or counts
 * that result, using a running HMIService. One project of internal tags serves the whole run:
 * initTestCase() writes and registers it and starts the service from its path, and
 * cleanupTestCase() takes that down again. The tags are state shared by the tests, so init() puts
 * the scalar ones back before each row, and the expected values in the tables count on it.
 * ArgumentText, ScriptNumberFormat and MainWindow::keepNewestFiles() are called directly and touch
 * no tag.
 */
#include "ArgumentText.h"
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ScriptNumberFormat.h"
#include "ServiceProject.h"
#include "TagDataType.h"
#include "TagFunctions.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Internal tags of the test project: the functions work only through the
// tag service, so internal memory shows every write exactly.
enum Tag {
    // These numbers also stand as plain digits in the argument strings below: "5,7%1" addresses
    // Plain and refers to Source. Renumbering a tag means changing those rows too.
    Word = 1,     // uint16, limits 0..10
    Float = 2,
    Text = 3,
    Array = 4,    // uint16 x 10
    Plain = 5,    // uint16, no limits
    U32 = 6,
    Source = 7,   // uint16 holding 17
    Signed = 8,   // int16
    Array2 = 9,   // uint16 x 10
    U64 = 10,
    I64 = 11,
};

QJsonObject noConnections()
{
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } } };
}

// A byteLength passed in is the total and replaces the default; without one, the default length of
// a single element is multiplied by arrayCount, so Array gets ten times the length of Plain.
TagDefinition internalTag(int id, int type, int address, int arrayCount = 1, int byteLength = 0)
{
    TagDefinition def = ServiceProject::tag(id, type, 0, QStringLiteral("1#%1#-1").arg(address));
    def.arrayCount = arrayCount;
    if (byteLength > 0)
        def.byteLength = byteLength;
    else
        def.byteLength *= arrayCount;
    return def;
}

} // namespace

class tst_TagFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void argumentText_data();
    void argumentText();
    void setValue_data();
    void setValue();
    void setValueFillsEveryArrayElement();
    void stepping_data();
    void stepping();
    void scaling_data();
    void scaling();
    void arrays_data();
    void arrays();
    void bits_data();
    void bits();
    void randomStaysWithinLimits();
    void stamps();
    void scriptNumbers_data();
    void scriptNumbers();
    void keepNewestFiles();

private:
    HMIService *service() const { return HMIService::getHMIService(); }
    QString value(int tagId) const { return service()->tagValue(tagId).toString(); }
    // QVERIFY leaves only this helper when a write is refused: the test is marked as failed, but
    // the caller runs on with the old value.
    void set(int tagId, const QVariant &v) { QVERIFY(TagFunctions(service()).write(tagId, v)); }

    // Members are built in this order and destroyed in reverse, so the root directory exists
    // before the project and the fakes and outlives them.
    PanelRootDir m_root;
    ServiceProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarms;
};

void tst_TagFunctions::initTestCase()
{
    // The project has to be complete, limits included, before write() stores it. Writing and
    // registering in turn come before the service is created, because it starts from
    // m_project.path().
    m_project.tags = {
        internalTag(Word, TagType_UInt16, 100),    internalTag(Float, TagType_Float, 102),
        internalTag(Text, TagType_String, 110, 1, 20), internalTag(Array, TagType_UInt16, 130, 10),
        internalTag(Plain, TagType_UInt16, 150),   internalTag(U32, TagType_UInt32, 152),
        internalTag(Source, TagType_UInt16, 154),  internalTag(Signed, TagType_Int16, 156),
        internalTag(Array2, TagType_UInt16, 160, 10), internalTag(U64, TagType_UInt64, 180),
        internalTag(I64, TagType_Int64, 190),
    };
    // Only Word gets limits. The wrap, refusal and random tests all rest on this range of 0 to 10.
    TagLimit limit;
    limit.upperKind = TagLimit::Constant;
    limit.upper = 10;
    limit.lowerKind = TagLimit::Constant;
    limit.lower = 0;
    m_project.limits.insert(Word, limit);
    QString error;
    QVERIFY2(m_project.write(noConnections(), &error), qPrintable(error));
    QVERIFY(m_project.registerResources());
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarms, {}, {});
    QVERIFY(service());
}

void tst_TagFunctions::cleanupTestCase()
{
    // The service goes first, while the window and alarm fakes it was given by address, and the
    // resources of its project, still exist.
    HMIService::stop();
    HMIService::setClean();
    m_project.unregisterResources();
    // stamps() restores the clock in its last line, which a failing QVERIFY there would skip; this
    // reset covers that case.
    UtilsHelper::setTestClockOffset(0);
}

void tst_TagFunctions::init()
{
    // Array and Array2 are left as they are: the fill test writes every element it reads, and
    // arrays() looks at counts only. A new test that reads old array elements has to set them
    // itself.
    for (int tag : { Word, Float, Plain, U32, Signed, U64, I64 })
        set(tag, 0);
    set(Text, QStringLiteral(""));
    set(Source, 17);
}

// Fields count from 0, so "second" is field 1. "1,,3," splits into "1", "", "3" and "", which
// makes 4 fields, and the empty field 1 reads as 0. In "1,12%1" the same field is a reference to
// tag 12, and as a plain integer it gives 0.
void tst_TagFunctions::argumentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("reference");

    QTest::newRow("empty parts kept") << "1,,3," << 4 << 0 << false;
    QTest::newRow("not a number reads 0") << "1,x" << 2 << 0 << false;
    QTest::newRow("reference") << "1,12%1" << 2 << 0 << true;
    QTest::newRow("plain") << "1,12" << 2 << 12 << false;
    QTest::newRow("no second field") << "7" << 1 << 0 << false;
}

void tst_TagFunctions::argumentText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, second);
    QFETCH(bool, reference);
    const ArgumentText args(text);
    QCOMPARE(args.count(), count);
    QCOMPARE(args.integer(1), second);
    QCOMPARE(args.isTagReference(1), reference);
    if (reference)
        QCOMPARE(args.referencedTagId(1), 12);
    // Asking for a field past the end is allowed and gives an empty string.
    QCOMPARE(args.field(9), QString());
}

// The first field names the tag and the rest is the value. With no comma at all the id doubles as
// the value, so "5" writes 5 to tag 5. Rows expecting "0" show that the value init() wrote is
// still there.
void tst_TagFunctions::setValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("expected");

    QTest::newRow("id alone is the value") << "5" << int(Plain) << "5";
    // A comma inside a text has to be escaped, since a bare one separates fields.
    QTest::newRow("escaped comma on text") << "3,&comma;x" << int(Text) << ",x";
    // The word "true" becomes 1 on a numeric tag but stays text on a string tag, as the next row
    // shows.
    QTest::newRow("true on a word") << "5,true" << int(Plain) << "1";
    QTest::newRow("true on text") << "3,true" << int(Text) << "true";
    QTest::newRow("tag reference") << "5,7%1" << int(Plain) << "17";
    QTest::newRow("colon kept") << "3,12:30" << int(Text) << "12:30";
    QTest::newRow("connection down") << "5,#####" << int(Plain) << "0";
    QTest::newRow("above the limit") << "1,11" << int(Word) << "0";
}

void tst_TagFunctions::setValue()
{
    QFETCH(QString, text);
    QFETCH(int, tag);
    QFETCH(QString, expected);
    TagFunctions(service()).setValue(text);
    QCOMPARE(value(tag), expected);
}

// Writing one value to an array tag sets all of its elements: "4,3" leaves ten times 3 in Array.
void tst_TagFunctions::setValueFillsEveryArrayElement()
{
    TagFunctions(service()).setValue(QStringLiteral("4,3"));
    QList<QVariant> values;
    service()->arrayTagValue(Array, values);
    QCOMPARE(values.size(), 10);
    for (const QVariant &v : qAsConst(values))
        QCOMPARE(v.toInt(), 3);
}

// The text reads tag, step, wrap flag. For Word at 10, a step of 1 would give 11, above the limit
// of 10: with flag 1 the tag goes to the lower limit 0, with flag 0 it stays at 10. Downwards, 1 -
// 2 = -1 goes to 10 or stays at 1 in the same way.
void tst_TagFunctions::stepping_data()
{
    QTest::addColumn<bool>("increase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QString>("expected");

    QTest::newRow("increase wraps to the lower limit") << true << "1,1,1" << int(Word) << QVariant(10) << "0";
    QTest::newRow("increase refused above the limit") << true << "1,1,0" << int(Word) << QVariant(10) << "10";
    // Half a step has no effect on an integer tag, so 1 stays 1, while the float tag in the next
    // row reaches 1.5.
    QTest::newRow("integer step cut toward zero") << true << "5,0.5,0" << int(Plain) << QVariant(1) << "1";
    QTest::newRow("float step") << true << "2,0.5,0" << int(Float) << QVariant(1) << "1.5";
    QTest::newRow("step by a tag") << true << "5,7%1,0" << int(Plain) << QVariant(1) << "18";
    QTest::newRow("decrease wraps to the upper limit") << false << "1,2,1" << int(Word) << QVariant(1) << "10";
    QTest::newRow("decrease without reset refused") << false << "1,2,0" << int(Word) << QVariant(1) << "1";
    // With the flag field missing the call does nothing; the step of 1 is not applied.
    QTest::newRow("short of fields") << true << "5,1" << int(Plain) << QVariant(1) << "1";
    // Beyond every 64-bit range: nothing is written rather than a wrapped value.
    QTest::newRow("result beyond 64 bits") << true << "10,1e30,0" << int(U64) << QVariant(5) << "5";
    QTest::newRow("signed beyond 64 bits") << false << "11,1e30,0" << int(I64) << QVariant(5) << "5";
}

void tst_TagFunctions::stepping()
{
    QFETCH(bool, increase);
    QFETCH(QString, text);
    QFETCH(int, tag);
    QFETCH(QVariant, start);
    QFETCH(QString, expected);
    set(tag, start);
    // The start value is already in the tag here. It must differ from a wrong outcome for the row
    // to prove anything, as a refused step shows only as an unchanged value.
    if (increase)
        TagFunctions(service()).increaseValue(text);
    else
        TagFunctions(service()).decreaseValue(text);
    QCOMPARE(value(tag), expected);
}

// Linear takes result tag, factor, input tag, offset: "8,2,5,5" with 3 in tag 5 gives 2 * 3 + 5 =
// 11. Inverse takes result tag, input tag, offset, divisor: "5,8,5,2" with 11 in tag 8 gives (11 -
// 5) / 2 = 3.
void tst_TagFunctions::scaling_data()
{
    QTest::addColumn<bool>("inverse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("inputValue");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("expected");

    QTest::newRow("linear") << false << "8,2,5,5" << int(Plain) << 3 << int(Signed) << "11";
    QTest::newRow("inverse") << true << "5,8,5,2" << int(Signed) << 11 << int(Plain) << "3";
    // A divisor of 0 must leave a plain 0 in the result tag, not a failed or wild number.
    QTest::newRow("inverse by zero") << true << "5,8,5,0" << int(Signed) << 11 << int(Plain) << "0";
    QTest::newRow("linear short") << false << "8,2,5" << int(Plain) << 3 << int(Signed) << "0";
    // The factor is read from Source, so the result is 17 * 2 + 0 = 34.
    QTest::newRow("factor from a tag") << false << "8,7%1,5,0" << int(Plain) << 2 << int(Signed) << "34";
}

void tst_TagFunctions::scaling()
{
    QFETCH(bool, inverse);
    QFETCH(QString, text);
    QFETCH(int, input);
    QFETCH(int, inputValue);
    QFETCH(int, result);
    QFETCH(QString, expected);
    set(input, inputValue);
    if (inverse)
        TagFunctions(service()).inverseLinearScaling(text);
    else
        TagFunctions(service()).linearScaling(text);
    QCOMPARE(value(result), expected);
}

// Arrays have 10 elements. Writing 5 from index 8 reaches only elements 8 and 9, so 2 are copied;
// index 10 is past the end and copies none. Reading 5 from index 7 gets 7, 8 and 9, so 3. A
// missing field makes the count 0.
void tst_TagFunctions::arrays_data()
{
    QTest::addColumn<bool>("toArray");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copied");

    QTest::newRow("write cut at the end") << true << "4,9,8,5" << 2;
    QTest::newRow("write from the end") << true << "4,9,10,5" << 0;
    QTest::newRow("write short") << true << "4,9,8" << 0;
    QTest::newRow("read cut at the end") << false << "4,7,5,9" << 3;
    QTest::newRow("read short") << false << "4,7" << 0;
}

void tst_TagFunctions::arrays()
{
    QFETCH(bool, toArray);
    QFETCH(QString, text);
    QFETCH(int, copied);
    TagFunctions functions(service());
    QCOMPARE(toArray ? functions.writeArray(text) : functions.readArray(text), copied);
}

// Bits count from 0, so bit 3 is worth 8, and resetting bit 1 in 3 (binary 11) leaves 1. Bit 70
// does not exist in a 16-bit tag and changes nothing. The functions without "InTag" treat the
// whole tag as one switch between 0 and 1, and a further field such as the 9 in "5,9" has no
// effect.
void tst_TagFunctions::bits_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");

    QTest::newRow("invert clears bit 3") << "invertBitInTag" << "5,3" << 8 << 0;
    QTest::newRow("invert sets bit 3") << "invertBitInTag" << "5,3" << 0 << 8;
    QTest::newRow("bit beyond the word") << "invertBitInTag" << "5,70" << 0 << 0;
    QTest::newRow("invert short") << "invertBitInTag" << "5" << 0 << 0;
    QTest::newRow("set bit") << "setBitInTag" << "5,1" << 0 << 2;
    QTest::newRow("reset bit") << "resetBitInTag" << "5,1" << 3 << 1;
    QTest::newRow("set whole tag") << "setBit" << "5" << 0 << 1;
    QTest::newRow("reset whole tag") << "resetBit" << "5,9" << 1 << 0;
    QTest::newRow("invert whole tag") << "invertBit" << "5" << 0 << 1;
}

void tst_TagFunctions::bits()
{
    QFETCH(QString, function);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, expected);
    set(Plain, start);
    TagFunctions f(service());
    // The last branch takes whatever name is left, so a row for another function needs its own
    // branch here; otherwise it would quietly run invertBit().
    if (function == QLatin1String("invertBitInTag"))
        f.invertBitInTag(text);
    else if (function == QLatin1String("setBitInTag"))
        f.setBitInTag(text);
    else if (function == QLatin1String("resetBitInTag"))
        f.resetBitInTag(text);
    else if (function == QLatin1String("setBit"))
        f.setBit(text);
    else if (function == QLatin1String("resetBit"))
        f.resetBit(text);
    else
        f.invertBit(text);
    QCOMPARE(service()->tagValue(Plain).toInt(), expected);
}

// The range comes from the limits of Word, since the argument holds only the tag id.
void tst_TagFunctions::randomStaysWithinLimits()
{
    TagFunctions f(service());
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        f.random(QStringLiteral("1"));
        const int v = service()->tagValue(Word).toInt();
        QVERIFY2(v >= 0 && v <= 10, qPrintable(QString::number(v)));
        seen.insert(v);
    }
    // Staying in range would also be true of a constant. More than 3 different values out of 11
    // possible ones in 200 draws is a loose bound that a working generator practically cannot
    // miss.
    QVERIFY(seen.size() > 3);
}

void tst_TagFunctions::stamps()
{
    // A clock a day ahead: the stamps follow the panel's clock, not the host's.
    const qint64 day = 24LL * 3600 * 1000;
    UtilsHelper::setTestClockOffset(day);
    // Taken once before both calls, so the tolerance of 2 seconds has to cover the time they need
    // as well as the milliseconds that the text form drops.
    const QDateTime expected = QDateTime::currentDateTime().addMSecs(day);
    TagFunctions f(service());
    f.updateTagDateTime(QStringLiteral("3"));
    const QDateTime written = QDateTime::fromString(value(Text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(qAbs(written.secsTo(expected)) <= 2);
    // The same moment as a number: milliseconds since the epoch, which need the 64-bit tag.
    f.getTimeStamp(QStringLiteral("11"));
    QVERIFY(qAbs(service()->tagValue(I64).toLongLong() - expected.toMSecsSinceEpoch()) < 2000);
    UtilsHelper::setTestClockOffset(0);
}

// Integer types lose the fraction, so 0.5 gives "0", and floats keep six significant digits. The
// sign is refused for uint32 but passed on for uint16. For the 64-bit type only the low 32 bits
// remain: 4294967297 is 2^32 + 1, which gives 1.
void tst_TagFunctions::scriptNumbers_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("textGroup");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");

    QTest::newRow("factor cut for an integer tag") << 0.5 << int(TagType_Int16) << false << true << "0";
    QTest::newRow("float six digits") << 3.14159265 << int(TagType_Float) << false << true << "3.14159";
    QTest::newRow("negative on uint32 refused") << -1.0 << int(TagType_UInt32) << false << false << "";
    QTest::newRow("negative on uint16 passed") << -1.0 << int(TagType_UInt16) << false << true << "-1";
    QTest::newRow("uint32 top") << 4294967295.0 << int(TagType_UInt32Kind) << false << true << "4294967295";
    QTest::newRow("text tag takes the text") << 2.5 << int(TagType_String) << true << true << "2.5";
    QTest::newRow("64-bit cut to 32") << 4294967297.0 << int(TagType_Int64) << false << true << "1";
}

void tst_TagFunctions::scriptNumbers()
{
    QFETCH(double, number);
    QFETCH(int, type);
    QFETCH(bool, textGroup);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QString out;
    QCOMPARE(ScriptNumberFormat::format(QScriptValue(number), TagDataType(type), textGroup, &out), accepted);
    // A refused number makes no promise about the output text, so it is compared for accepted rows
    // only.
    if (accepted)
        QCOMPARE(out, text);
    // A string is passed on as it stands, whatever the type.
    QVERIFY(ScriptNumberFormat::format(QScriptValue(QStringLiteral("12%1")), TagDataType(type), false, &out));
    QCOMPARE(out, QStringLiteral("12%1"));
}

void tst_TagFunctions::keepNewestFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The times run from f0, the oldest, to f4, 240 seconds later, and all lie in the past. Steps
    // of 60 seconds are wider than the time resolution of common file systems, so no two files
    // tie.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 5; ++i) {
        QFile file(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();   // a later flush would stamp the file again
        // setFileTime() works on an open file only, hence the second opening.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    // The directory is newer than all the files. Were it counted among the 3 newest entries, only
    // two files would be left; it must be neither counted nor removed.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    MainWindow::keepNewestFiles(dir.path(), 3);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({ "f2.txt", "f3.txt", "f4.txt" }));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).exists());
    // There is nothing to compare for a directory that does not exist: the call just has to
    // return.
    MainWindow::keepNewestFiles(dir.filePath(QStringLiteral("missing")), 0);
}

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it;
// without that its meta-object would be undefined at link time.
QTEST_MAIN(tst_TagFunctions)
#include "tst_TagFunctions.moc"
