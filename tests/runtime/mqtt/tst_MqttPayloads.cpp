/*
 * Checks how MQTT publish groups turn tag values into JSON, how subscribe groups turn received
 * JSON back into tag writes, and the timing, topic matching and outbox around them. Most tests are
 * table driven: a _data slot fills rows, and the slot of the same name builds a group or writer
 * from them and compares its result. Published text is held against two references, Python's json
 * module for the meaning of paths and values, and Qt's own JSON writer for byte equality of the
 * direct writer and the general way. Tag values come through a callback keyed by tag id, so the
 * tests number tags from 1 by position and look values up the same way.
 */
#include "MQTTOutbox.h"
#include "MQTTPayloadWriter.h"
#include "MQTTPublisherRun.h"
#include "MQTTSubscriberRun.h"
#include "MQTTTagEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// One publish entry of a table row: entry id, path, and its tag's value.
struct Published
{
    // Need not be unique within a group: pendingEntries gives two entries the id 20 and marks both
    // with one call.
    int entryId;
    QString name;
    // An invalid QVariant stands for a tag that has no value, and its entry is then left out of
    // the payload.
    QVariant value;
};

// Python's json module writing the value of a Python literal, compact with
// sorted keys: what the panel's payload must read as, byte for byte.
QByteArray pythonJson(const QString &literal)
{
    // An interpreter that does not start gives an empty array. That equals none of the expected
    // payloads, which are at least an object's braces, so the comparing test fails instead of
    // passing unnoticed.
    QProcess python;
    // PANEL_JSON_CANON has to expand to a string literal, because QStringLiteral accepts nothing
    // else.
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_JSON_CANON) });
    if (!python.waitForStarted(30000))
        return QByteArray();
    python.write(literal.toUtf8() + '\n');
    // Closing the channel lets the script see the end of its input. Bytes already queued by
    // write() are still delivered first.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    return python.readAllStandardOutput().trimmed();
}

// A group of the rows' entries whose tags read as the row says (tag id = position + 1).
MQTTPublisherRun groupOf(const QList<Published> &rows, QHash<int, QVariant> *values)
{
    // The tag id is the position and not the entry id, so entry 20 in second place reads tag 2.
    // The caller keeps the hash: a test can change a value there and the next build through its
    // callback sees it.
    QList<MQTTTagEntry> entries;
    for (int i = 0; i < rows.size(); ++i) {
        entries.append(MQTTTagEntry(rows.at(i).entryId, i + 1, rows.at(i).name));
        values->insert(i + 1, rows.at(i).value);
    }
    return MQTTPublisherRun(3, 1, 1, 1, false, QStringLiteral("t"), entries);
}

// What the general way writes for entries named `names` with `values`: the
// variant tree made a JSON object by Qt's own writer.
QByteArray qtJson(const QStringList &names, const std::vector<QVariant> &values)
{
    // Entries are inserted in the order of the names, so where two paths overlap the later one has
    // its say, while QVariantMap takes care of sorting the keys. values must be at least as long
    // as names, since it is indexed without a check.
    QVariantMap tree;
    for (int i = 0; i < names.size(); ++i) {
        // Skipping the entry before insertValue means its parent objects are not created either:
        // a/b without a value leaves no empty a behind.
        if (!values[std::size_t(i)].isValid())
            continue;
        const MQTTTagEntry entry(i + 1, i + 1, names.at(i));
        MQTTPublisherRun::insertValue(entry.parts.constBegin(), entry.parts.constEnd(), tree,
                                      MQTTPublisherRun::jsonOf(values[std::size_t(i)]).toVariant());
    }
    return QJsonDocument(QJsonObject::fromVariantMap(tree)).toJson(QJsonDocument::Compact);
}

// Entry id and tag id are both position + 1, so a callback over a zero-based value list has to
// subtract one.
QList<MQTTTagEntry> entriesNamed(const QStringList &names)
{
    QList<MQTTTagEntry> entries;
    for (int i = 0; i < names.size(); ++i)
        entries.append(MQTTTagEntry(i + 1, i + 1, names.at(i)));
    return entries;
}

// Copying the bytes reinterprets them without breaking the aliasing rules. Every bit pattern is
// allowed, including those of NaN, the infinities and denormals.
double doubleOfBits(quint64 bits)
{
    double number = 0;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

} // namespace

// QTest::addColumn and QFETCH need the column type known to the meta-type system. The macro has to
// stand at global scope, hence after the unnamed namespace, and before the first use of the type.
Q_DECLARE_METATYPE(QList<Published>)

class tst_MqttPayloads : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in this order and finds a table by name: paths() is
    // called once for each row of paths_data(), so the two names must be changed together.
    void paths_data();
    void paths();
    void payload_data();
    void payload();
    void pendingEntries();
    void writtenAsQtWrites_data();
    void writtenAsQtWrites();
    void numbersAsQtWrites();
    void layoutsWrittenTheGeneralWay_data();
    void layoutsWrittenTheGeneralWay();
    void payloadBufferReused();
    void received_data();
    void received();
    void topics_data();
    void topics();
    void cyclicTiming_data();
    void cyclicTiming();
    void outboxLimits();
};

void tst_MqttPayloads::paths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("keys");
    // One index for each key, with -1 for a part that has no index.
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "a/b" << QStringList{ "a", "b" } << QList<int>{ -1, -1 } << true;
    QTest::newRow("empty parts dropped") << "/a//b/" << QStringList{ "a", "b" } << QList<int>{ -1, -1 } << true;
    QTest::newRow("index") << "s[12]/t" << QStringList{ "s", "t" } << QList<int>{ 12, -1 } << true;
    // Brackets that hold no number still count as an index, namely 0, and the key is the text
    // before the opening bracket. The next row follows the same rule although its closing bracket
    // comes first, while a[1 without any closing bracket stays a plain key.
    QTest::newRow("index that is no number") << "v[x]" << QStringList{ "v" } << QList<int>{ 0 } << true;
    QTest::newRow("brackets the wrong way") << "a]b[" << QStringList{ "a]b" } << QList<int>{ 0 } << true;
    QTest::newRow("only an opening bracket") << "a[1" << QStringList{ "a[1" } << QList<int>{ -1 } << true;
    // An index past the range is reported as 65536 and makes the whole entry unusable, which keeps
    // one mistyped path from asking for a huge array.
    QTest::newRow("index too large") << "v[70000]" << QStringList{ "v" } << QList<int>{ 65536 } << false;
    QTest::newRow("empty name") << "//" << QStringList() << QList<int>() << false;
}

void tst_MqttPayloads::paths()
{
    QFETCH(QString, name);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, indexes);
    QFETCH(bool, usable);
    const MQTTTagEntry entry(1, 1, name);
    QStringList actualKeys;
    QList<int> actualIndexes;
    for (const MQTTTagEntry::Part &part : entry.parts) {
        actualKeys << part.key;
        actualIndexes << part.index;
    }
    QCOMPARE(actualKeys, keys);
    QCOMPARE(actualIndexes, indexes);
    QCOMPARE(entry.isUsable(), usable);
}

void tst_MqttPayloads::payload_data()
{
    QTest::addColumn<QList<Published>>("rows");
    QTest::addColumn<QString>("python");
    const qint64 exact = qint64(1) << 53;
    QTest::newRow("members of one object") << QList<Published>{ { 1, "m/a", 1 }, { 2, "m/b", 2 } }
                                           << "{'m': {'a': 1, 'b': 2}}";
    // Gaps before the element are filled according to what the array holds: null in front of a
    // plain value here, an empty object in front of an object in s[1]/t below.
    QTest::newRow("an element beyond the end") << QList<Published>{ { 1, "v[2]", 7 } } << "{'v': [None, None, 7]}";
    QTest::newRow("two elements") << QList<Published>{ { 1, "v[0]", 1 }, { 2, "v[1]", 2 } } << "{'v': [1, 2]}";
    QTest::newRow("an object in an array") << QList<Published>{ { 1, "s[1]/t", 5 } } << "{'s': [{}, {'t': 5}]}";
    QTest::newRow("empty levels") << QList<Published>{ { 1, "/a//b/", 3 } } << "{'a': {'b': 3}}";
    // The first entry makes x an array and the second needs it as an object. The array is replaced
    // and its y of 1 is lost, so only the 2 remains.
    QTest::newRow("the later entry decides a member's shape")
        << QList<Published>{ { 1, "x[0]/y", 1 }, { 2, "x/y", 2 } } << "{'x': {'y': 2}}";
    // The other direction keeps what was there: the object holding z moves into element 1, where y
    // joins it, and element 0 is filled with an empty object.
    QTest::newRow("an object becomes an element")
        << QList<Published>{ { 1, "x/z", 1 }, { 2, "x[1]/y", 2 } } << "{'x': [{}, {'y': 2, 'z': 1}]}";
    QTest::newRow("a tag without a value is left out")
        << QList<Published>{ { 1, "a", QVariant() }, { 2, "b", 1 } } << "{'b': 1}";
    // The float must read 1.1, its shortest text as a float. Widened to double first it would show
    // digits such as 1.10000002384.
    QTest::newRow("values")
        << QList<Published>{ { 1, "text", QStringLiteral("Grüße") }, { 2, "down", QStringLiteral("#####") },
                             { 3, "on", true }, { 4, "real", 2.5 }, { 5, "single", QVariant(1.1f) },
                             { 6, "negative", -12 } }
        << "{'text': 'Grüße', 'down': '#####', 'on': True, 'real': 2.5, 'single': 1.1, 'negative': -12}";
    // Up to 2^53 a double holds every integer exactly. 9007199254740993 would come out of a reader
    // that uses doubles as 9007199254740992, so larger magnitudes are sent as strings. The limit
    // itself, 9007199254740992, is still a number.
    QTest::newRow("64-bit integers past 2^53 as text")
        << QList<Published>{ { 1, "exact", QVariant(exact) }, { 2, "past", QVariant(exact + 1) },
                             { 3, "low", QVariant(-exact - 1) },
                             { 4, "unsigned", QVariant(std::numeric_limits<quint64>::max()) } }
        << "{'exact': 9007199254740992, 'past': '9007199254740993', 'low': '-9007199254740993', "
           "'unsigned': '18446744073709551615'}";
}

void tst_MqttPayloads::payload()
{
    QFETCH(QList<Published>, rows);
    QFETCH(QString, python);
    QHash<int, QVariant> values;
    MQTTPublisherRun group = groupOf(rows, &values);
    // The flag asks for all entries. With false only the marked ones are written, as
    // pendingEntries shows.
    QVERIFY(group.buildPayload(true, [&values](int tagId) { return values.value(tagId); }));
    QCOMPARE(group.payload(), pythonJson(python));
    // The message is the group's.
    QCOMPARE(group.topic(), QStringLiteral("t"));
    QCOMPARE(int(group.qos()), 1);
}

// Partial publications: the marked entries once each, then the marks are gone.
void tst_MqttPayloads::pendingEntries()
{
    QHash<int, QVariant> values;
    // The tags are 1, 2 and 3, so the 20 passed to addPublishTag below can only be matched against
    // entry ids. It marks both b and c.
    MQTTPublisherRun group = groupOf({ { 10, "a", 1 }, { 20, "b", 2 }, { 20, "c", 3 } }, &values);
    const auto read = [&values](int tagId) { return values.value(tagId); };
    // With nothing marked, a partial build still succeeds and gives an empty object, not an empty
    // text.
    QVERIFY(group.buildPayload(false, read));
    QCOMPARE(group.payload(), QByteArray("{}"));
    group.addPublishTag(20);
    group.addPublishTag(99);   // no such entry
    QCOMPARE(group.pendingEntryIds(), (QList<int>{ 20, 20 }));
    QVERIFY(group.buildPayload(false, read));
    QCOMPARE(group.payload(), pythonJson("{'b': 2, 'c': 3}"));
    QVERIFY(group.pendingEntryIds().isEmpty());
    // A full build needs no marks: a, which was never marked, is back in the payload.
    QVERIFY(group.buildPayload(true, read));
    QCOMPARE(group.payload(), pythonJson("{'a': 1, 'b': 2, 'c': 3}"));
}

// The direct writer's text is Qt's, byte for byte: members sorted as Qt
// sorts keys, objects without a value left out, every kind of value.
void tst_MqttPayloads::writtenAsQtWrites_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    const qint64 exact = MQTTPayloadWriter::kExactDoubleLimit;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The emoji is U+1F600, stored as the surrogates D83D DE00, so by UTF-16 units it sorts before
    // the fullwidth A at U+FF21, although its code point is larger. The expected order is B, _, a,
    // b, é, the emoji, the fullwidth A. The empty name has no path parts, yet writer.isUsable()
    // must still hold for this row.
    QTest::newRow("nested, sorted by UTF-16 units")
        << QStringList{ "b", "a/z", "a/y/x", "B", QString::fromUtf8("é"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                        QString::fromUtf8("\xEF\xBC\xA1"), "", "_" }
        << QVariantList{ 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // Both values below a are missing, so a itself must vanish, nested c included, and the text is
    // {"e":{"f":1}}. In the next row nothing is left and the text is {}.
    QTest::newRow("an object whose values are all missing is left out")
        << QStringList{ "a/b", "a/c/d", "e/f", "g" } << QVariantList{ QVariant(), QVariant(), 1, QVariant() };
    QTest::newRow("nothing at all") << QStringList{ "a/b", "c" } << QVariantList{ QVariant(), QVariant() };
    // Covers the ends of the int, uint and qint64 ranges and both sides of the limit from which
    // integers become text, for signed and unsigned values.
    QTest::newRow("integers")
        << QStringList{ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j" }
        << QVariantList{ 0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                         std::numeric_limits<uint>::max(), QVariant(exact), QVariant(-exact), QVariant(exact + 1),
                         QVariant(std::numeric_limits<qint64>::min()), QVariant(quint64(exact) + 1) };
    // 18446744073709551616 is 2^64 and 18446744073709549568 is 2^64 - 2048, the next double below
    // it, so the pair straddles the end of the unsigned 64-bit range. 5e-324 is the smallest
    // denormal, and NaN and the infinities have no JSON number at all.
    QTest::newRow("doubles")
        << QStringList{ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p" }
        << QVariantList{ 0.1, -0.0, 1e-7, 1e16, double(exact), double(exact) + 2, 1e19, 18446744073709551616.0,
                         18446744073709549568.0, 1e20, -1e300, 5e-324, nan, inf, -inf, 123456.7 };
    QTest::newRow("floats and bools")
        << QStringList{ "a", "b", "c", "d", "e", "f" }
        << QVariantList{ QVariant(1.1f), QVariant(3.4e38f), QVariant(1e-45f), QVariant(-2.5f), true, false };
    // The space after \x7f matters: a hex escape takes every hex digit that follows, so the e of
    // end would otherwise become part of it. A QVariant holding a null QString is still valid, so
    // e is written and not left out like QVariant().
    QTest::newRow("texts")
        << QStringList{ "a", "b", "c", "d", "e" }
        << QVariantList{ QStringLiteral("\"\\/\b\f\n\r\t\x01\x1f\x7f end"), QString::fromUtf8("Grüße 中文"),
                         QString::fromUtf8("\xF0\x9F\x98\x80"), QString(QChar(0xffff)), QString() };
    // The slash in the second name separates levels, so the backslash is escaped in an outer key
    // and the tab in an inner one.
    QTest::newRow("keys that need escapes")
        << QStringList{ QStringLiteral("q\"uote"), QStringLiteral("back\\slash/tab\t") } << QVariantList{ 1, 2 };
}

void tst_MqttPayloads::writtenAsQtWrites()
{
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    const std::vector<QVariant> held(values.cbegin(), values.cend());
    // The writer gets its layout from the entries once and then takes values by position, so
    // held[i] belongs to names[i]; tag ids play no part in write().
    const MQTTPayloadWriter writer(entriesNamed(names));
    QVERIFY(writer.isUsable());
    QByteArray text;
    QVERIFY(writer.write(held, text));
    QCOMPARE(text, qtJson(names, held));
}

// Doubles of every size and precision: random bit patterns, whole numbers
// around 2^53 and 2^64, and the shortest texts of both forms.
void tst_MqttPayloads::numbersAsQtWrites()
{
    // The fixed seed makes the generator give the same sequence on every run, so a failing number
    // can be found again.
    std::mt19937_64 random(20261218);
    std::vector<double> numbers;
    // About one pattern in 2048 has all exponent bits set, so some two of the 4000 are expected to
    // be NaN or infinite.
    for (int i = 0; i < 4000; ++i)
        numbers.push_back(doubleOfBits(random()));
    for (int shift = 40; shift < 70; ++shift) {
        const double whole = std::ldexp(1.0, shift);
        // The neighbours on either side show whether enough digits are written to tell adjacent
        // doubles apart. From 2^53 on whole + 1 is no longer a new value: it rounds back to whole.
        for (const double near : { whole, std::nextafter(whole, 0.0), std::nextafter(whole, 2 * whole), whole + 1,
                                   whole * 3 / 2, -whole })
            numbers.push_back(near);
    }
    // 1.25 keeps the digits few while the exponent runs from -30 to 30, which leads through the
    // switches between plain and exponent notation.
    for (int exponent = -30; exponent <= 30; ++exponent)
        numbers.push_back(std::pow(10.0, exponent) * 1.25);
    QStringList names;
    std::vector<QVariant> values;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Padding to five digits keeps the names distinct and in numeric order when sorted: n00002
        // comes before n00010.
        names << QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
        values.emplace_back(numbers[i]);
    }
    // Floats go in as float variants, because their text is chosen at float precision and
    // converting them to double here would test something else. Their f names sort before the n
    // names, so the writer also has to reorder the entries.
    for (int i = 0; i < 500; ++i) {
        float single = 0;
        const quint32 bits = quint32(random());
        std::memcpy(&single, &bits, sizeof(single));
        names << QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0'));
        values.emplace_back(single);
    }
    const MQTTPayloadWriter writer(entriesNamed(names));
    QByteArray text;
    QVERIFY(writer.write(values, text));
    QCOMPARE(text, qtJson(names, values));
}

// Arrays, overlapping paths and values the writer does not take go the
// general way, and the group's text is still Qt's.
void tst_MqttPayloads::layoutsWrittenTheGeneralWay_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    // What writesDirectly() says before a value has been read. It depends on the names alone:
    // overlapping paths and arrays rule the direct writer out from the start, while the rows with
    // a list, bytes or a lone surrogate still say true and leave the general way for the build
    // itself.
    QTest::addColumn<bool>("direct");
    QTest::newRow("plain") << QStringList{ "a/b", "c" } << QVariantList{ 1, 2 } << true;
    QTest::newRow("an array") << QStringList{ "v[1]", "c" } << QVariantList{ 1, 2 } << false;
    QTest::newRow("a value, then an object of that name") << QStringList{ "a", "a/b" } << QVariantList{ 1, 2 }
                                                          << false;
    QTest::newRow("an object, then a value of that name") << QStringList{ "a/b", "a" } << QVariantList{ 1, 2 }
                                                           << false;
    QTest::newRow("one name twice, the later entry") << QStringList{ "a", "a" } << QVariantList{ 1, 2 } << false;
    QTest::newRow("a list") << QStringList{ "a", "b" } << QVariantList{ QVariantList{ 1, "x" }, 2 } << true;
    QTest::newRow("bytes") << QStringList{ "a" } << QVariantList{ QByteArray("ab") } << true;
    // 0xd800 is the first half of a surrogate pair without its second half, so it has no proper
    // UTF-8 form.
    QTest::newRow("a lone surrogate") << QStringList{ "a", "b" }
                                      << QVariantList{ QString(QChar(0xd800)) + QLatin1Char('x'), 1 } << true;
}

void tst_MqttPayloads::layoutsWrittenTheGeneralWay()
{
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(bool, direct);
    MQTTPublisherRun group(1, 0, 0, 1, false, QStringLiteral("t"), entriesNamed(names));
    QCOMPARE(group.writesDirectly(), direct);
    // Tags count from 1 and the list from 0, hence the subtraction.
    QVERIFY(group.buildPayload(true, [&values](int tagId) { return values.value(tagId - 1); }));
    const std::vector<QVariant> held(values.cbegin(), values.cend());
    QCOMPARE(group.payload(), qtJson(names, held));
}

// A publication writes over the last one's text, unless a copy of the
// message (one waiting in the outbox) still holds it: that copy keeps it.
void tst_MqttPayloads::payloadBufferReused()
{
    QHash<int, QVariant> values;
    MQTTPublisherRun group = groupOf({ { 1, "m/a", 1 }, { 2, "m/b", QStringLiteral("x") } }, &values);
    const auto read = [&values](int tagId) { return values.value(tagId); };
    QVERIFY(group.writesDirectly());
    QVERIFY(group.buildPayload(true, read));
    // Only the address is kept. Holding the QByteArray would be a second owner of the buffer and
    // would itself prevent the reuse tested here. As an integer it is compared by address, whereas
    // QCOMPARE on two char pointers compares their text.
    const quintptr buffer = quintptr(group.payload().constData());
    values[1] = 2;
    QVERIFY(group.buildPayload(true, read));
    QCOMPARE(group.payload(), QByteArray(R"({"m":{"a":2,"b":"x"}})"));
    QCOMPARE(quintptr(group.payload().constData()), buffer);

    // Now the payload has a second holder, so the next build must leave the old bytes alone:
    // waiting keeps a at 2 while the group moves on to 3.
    const QMQTT::Message waiting = group;
    values[1] = 3;
    QVERIFY(group.buildPayload(true, read));
    QCOMPARE(group.payload(), QByteArray(R"({"m":{"a":3,"b":"x"}})"));
    QCOMPARE(waiting.payload(), QByteArray(R"({"m":{"a":2,"b":"x"}})"));
}

void tst_MqttPayloads::received_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("names");   // tag id = position + 1
    // Writes come in the sorted order of the names, not in that of the entries or of the payload:
    // mode/bits[1] as tag 2 is written before setpoint as tag 1.
    QTest::addColumn<QString>("writes");      // [[tag, value], ...] in write order
    QTest::newRow("an element that exists, one that does not")
        << QByteArray("{\"v\": [10, 20]}") << QStringList{ "v[1]", "v[5]" } << "[[1,20]]";
    QTest::newRow("the demo's command") << QByteArray("{\"setpoint\":42,\"mode\":{\"bits\":[0,5]}}")
                                        << QStringList{ "setpoint", "mode/bits[1]" } << "[[2,5],[1,42]]";
    // A member that is null is present and is written as null to tag 5, unlike a path that is not
    // found, which writes nothing.
    QTest::newRow("values as parsed")
        << QByteArray("{\"s\":\"x\",\"b\":true,\"o\":{\"k\":1},\"a\":[1,\"y\"],\"n\":null}")
        << QStringList{ "s", "b", "o", "a", "n" } << "[[4,[1,\"y\"]],[2,true],[5,null],[3,{\"k\":1}],[1,\"x\"]]";
    QTest::newRow("an array at the top") << QByteArray("[1, 2]") << QStringList{ "a" } << "[]";
    QTest::newRow("a number at the top") << QByteArray("5") << QStringList{ "a" } << "[]";
    QTest::newRow("malformed") << QByteArray("{\"a\": 1") << QStringList{ "a" } << "[]";
    // Each path fails in its own way: a missing member, a step below a number, a step below an
    // array element that is a number, and a member name asked of an array.
    QTest::newRow("paths that lead nowhere")
        << QByteArray("{\"a\":{\"b\":1},\"c\":[1]}") << QStringList{ "a/x", "a/b/c", "c[0]/d", "c/d" } << "[]";
    QTest::newRow("one name, the later entry") << QByteArray("{\"a\": 3}") << QStringList{ "a", "a" } << "[[2,3]]";
}

void tst_MqttPayloads::received()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, names);
    QFETCH(QString, writes);
    QList<MQTTTagEntry> entries;
    for (int i = 0; i < names.size(); ++i)
        entries.append(MQTTTagEntry(-1, i + 1, names.at(i)));
    MQTTSubscriberRun group(1, 1, QStringLiteral("demo/cmd"), entries);
    QJsonArray written;
    // Results are compared right after the call, so the callback has to run before receivePayload
    // returns. Collecting pairs in an array checks the order and the JSON type of each value at
    // once.
    group.receivePayload(payload, [&written](int tagId, const QVariant &value) {
        written.append(QJsonArray{ tagId, QJsonValue::fromVariant(value) });
    });
    QCOMPARE(QJsonDocument(written).toJson(QJsonDocument::Compact), writes.toUtf8());
}

void tst_MqttPayloads::topics_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("matches");
    QTest::newRow("+ one level") << "p/+/q" << "p/x/q" << true;
    QTest::newRow("+ needs its level") << "p/+/q" << "p/q" << false;
    // A closing # also stands for no level at all, so the parent topic itself matches. A + always
    // needs exactly one level.
    QTest::newRow("# no level") << "p/#" << "p" << true;
    QTest::newRow("# one level") << "p/#" << "p/x" << true;
    QTest::newRow("# two levels") << "p/#" << "p/x/y" << true;
    QTest::newRow("# alone") << "#" << "a/b/c" << true;
    QTest::newRow("no more levels") << "p" << "p/x" << false;
    QTest::newRow("missing level") << "p/x" << "p" << false;
    QTest::newRow("case") << "P/x" << "p/x" << false;
    QTest::newRow("empty levels dropped") << "/p//x/" << "p/x" << true;
    // Only as the last level is # a wildcard. Elsewhere it is ordinary text and matches just
    // itself.
    QTest::newRow("# inside: the same text") << "p/#/q" << "p/#/q" << true;
    QTest::newRow("# inside: another text") << "p/#/q" << "p/x/q" << false;
}

void tst_MqttPayloads::topics()
{
    QFETCH(QString, filter);
    QFETCH(QString, topic);
    QFETCH(bool, matches);
    QCOMPARE(MQTTSubscriberRun::topicMatches(filter, topic), matches);
    // The same rows go through the member form, which takes the group's own topic as the filter
    // and needs no entries for it.
    QCOMPARE(MQTTSubscriberRun(1, 0, filter, {}).topicMatches(topic), matches);
}

void tst_MqttPayloads::cyclicTiming_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QList<int>>("dueTicks");   // of the first twelve 250 ms ticks, from 1
    // At tick 4 exactly 1000 ms have passed and the group is not yet due; the time must exceed the
    // cycle, which happens at 1250 ms. Counting then restarts from zero, so the next is tick 10
    // and not 9. By the same rule a cycle of 0 is exceeded at every tick.
    QTest::newRow("1 s: every 1250 ms") << 1 << 1 << QList<int>{ 5, 10 };
    QTest::newRow("0 s: every tick") << 1 << 0 << QList<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    QTest::newRow("on request only") << 0 << 1 << QList<int>();
}

void tst_MqttPayloads::cyclicTiming()
{
    QFETCH(int, mode);
    QFETCH(int, cycle);
    QFETCH(QList<int>, dueTicks);
    MQTTPublisherRun group(1, mode, cycle, 0, false, QStringLiteral("t"), { MQTTTagEntry(1, 1, "a") });
    QList<int> due;
    for (int tick = 1; tick <= 12; ++tick) {
        // advance() both adds the time and answers whether the group is due, so it must be called
        // exactly once for each tick.
        if (group.advance(250))
            due << tick;
    }
    QCOMPARE(due, dueTicks);
}

// The outbox keeps the newest within its limits, in order, counting what it drops.
void tst_MqttPayloads::outboxLimits()
{
    // The byte limit is far out of reach here, so only the count decides: of the messages 0 to 4
    // the first two go. takeDropped() also resets the counter, hence 2 and then 0.
    MQTTOutbox byCount(3, 1000);
    for (int i = 0; i < 5; ++i)
        byCount.append(QMQTT::Message(0, QStringLiteral("t"), QByteArray::number(i), 1));
    QCOMPARE(byCount.size(), 3);
    QCOMPARE(byCount.takeDropped(), qint64(2));
    QCOMPARE(byCount.takeDropped(), qint64(0));
    QCOMPARE(byCount.takeFirst().payload(), QByteArray("2"));
    QCOMPARE(byCount.takeFirst().payload(), QByteArray("3"));

    MQTTOutbox byBytes(100, 250);
    // append() returns how many messages it pushed out. a and b make 200 bytes and fit; c would
    // make 300, over the limit of 250, so a goes, and d pushes out b in the same way. The topic is
    // empty, so the payloads alone account for the 200 bytes.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(byBytes.append(QMQTT::Message(0, QString(), QByteArray(100, char('a' + i)), 1)), i < 2 ? 0 : 1);
    QCOMPARE(byBytes.size(), 2);
    QCOMPARE(byBytes.bytes(), qint64(200));
    QCOMPARE(byBytes.takeFirst().payload().at(0), 'c');
}

// Sets up a QCoreApplication, which is enough for QProcess and needs no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_MqttPayloads)
#include "tst_MqttPayloads.moc"
