/*
 * Checks how TagLimits works out the bounds of a tag, tests values against them and reports limit
 * states. TagLimits reads the limit entries from a TagTable and the current values from the fake
 * source, so a bound can move when another tag's value changes. init() rebuilds the same seven
 * tags and four limit entries before each data row, and the tests then alter single tags in the
 * source before they build a TagLimits on top.
 */
#include "FakeTagValueSource.h"
#include "TagLimits.h"
#include "TagTable.h"
#include "TagTableContents.h"

#include <QtTest>

namespace {

struct LimitRow
{
    int tagId;
    TagLimit limit;
};

} // namespace

class tst_TagLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tagLimit_data();
    void tagLimit();
    void testLimit_data();
    void testLimit();
    void limitTagIds();
    void ownStateAndReports_data();
    void ownStateAndReports();
    void dependantsReported_data();
    void dependantsReported();

private:
    void load(const QVector<LimitRow> &rows);

    // Qt Test runs all slots on one object, so these two outlive a single test.
    FakeTagValueSource m_source;
    TagTable m_table;
};

void tst_TagLimits::init()
{
    // Drops values and connection flags that an earlier row changed, such as tag 1 being set to
    // disconnected.
    m_source.tags.clear();
    m_source.add(1, { QStringLiteral("u16"), 4, 10, true, true });
    m_source.add(2, { QStringLiteral("upperTag"), 4, 50, true, true });
    m_source.add(3, { QStringLiteral("offlineTag"), 4, 70, false, true });
    m_source.add(4, { QStringLiteral("float"), 7, 1.0f, true, true });
    m_source.add(5, { QStringLiteral("lowerTag"), 3, -20, true, true });
    m_source.add(6, { QStringLiteral("double"), 8, 0.0, true, true });
    m_source.add(7, { QStringLiteral("plain"), 4, 3, true, true });
    // Each entry gives the upper kind, lower kind, upper value and lower value. For LimitTag the
    // value is a tag id: tag 1 is bounded by tag 2 above (50) and tag 5 below (-20), and tag 6
    // takes its upper bound from the disconnected tag 3.
    load({ { 2, { TagLimit::Constant, TagLimit::Constant, 100, 0 } },
           { 4, { TagLimit::Constant, TagLimit::None, 1.1, 0 } },
           { 6, { TagLimit::LimitTag, TagLimit::Constant, 3, 10 } },
           { 1, { TagLimit::LimitTag, TagLimit::LimitTag, 2, 5 } } });
}

void tst_TagLimits::load(const QVector<LimitRow> &rows)
{
    // Goes through TagTableContents, the same structure the file reader fills, so the table builds
    // its lookups as it would for a file.
    TagTableContents contents;
    for (const LimitRow &row : rows)
        contents.limits.append(qMakePair(qint32(row.tagId), row.limit));
    m_table.load(contents);
}

void tst_TagLimits::tagLimit_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("lower");
    QTest::addColumn<int>("resultEx");
    QTest::addColumn<double>("upperEx");
    QTest::addColumn<double>("lowerEx");
    QTest::addColumn<int>("offline");

    // The result adds 1 for an upper limit and 2 for a lower one. A side without a limit falls
    // back to the range of the data type, here 0 to 65535.
    QTest::newRow("type 4 without limits") << 7 << 0 << 65535.0 << 0.0 << 0 << 65535.0 << 0.0 << 0;
    QTest::newRow("two constants") << 2 << 3 << 100.0 << 0.0 << 3 << 100.0 << 0.0 << 0;
    // QCOMPARE on doubles tolerates only about one part in 10^12, so the fallback has to be this
    // rounded figure; the exact float minimum would fail.
    QTest::newRow("upper constant only") << 4 << 1 << 1.1 << -3.402823e38 << 1 << 1.1 << -3.402823e38 << 0;
    // With tag 3 offline, tagLimit() falls back to the type maximum, while tagLimitEx() gives 9,
    // one below the lower limit of 10, and sets the offline output to 2.
    QTest::newRow("upper limit tag offline") << 6 << 2 << 1.7976931348623e308 << 10.0 << 2 << 9.0 << 10.0 << 2;
    QTest::newRow("two limit tags") << 1 << 3 << 50.0 << -20.0 << 3 << 50.0 << -20.0 << 0;
}

void tst_TagLimits::tagLimit()
{
    QFETCH(int, tagId);
    QFETCH(int, result);
    QFETCH(double, upper);
    QFETCH(double, lower);
    QFETCH(int, resultEx);
    QFETCH(double, upperEx);
    QFETCH(double, lowerEx);
    QFETCH(int, offline);

    const TagLimits limits(m_table, m_source);
    // No row expects -1, so an output that is left unwritten fails the comparison.
    double u = -1;
    double l = -1;
    QCOMPARE(limits.tagLimit(tagId, &u, &l), result);
    QCOMPARE(u, upper);
    QCOMPARE(l, lower);
    int off = -1;
    QCOMPARE(limits.tagLimitEx(tagId, &u, &l, &off), resultEx);
    QCOMPARE(off, offline);
    QCOMPARE(u, upperEx);
    QCOMPARE(l, lowerEx);
}

void tst_TagLimits::testLimit_data()
{
    QTest::addColumn<int>("tagId");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("no limits") << 5 << QVariant(99999) << true;
    // Bounds are inclusive: 100 equals the upper constant and passes, 100.5 does not.
    QTest::newRow("inside constants") << 2 << QVariant(100) << true;
    QTest::newRow("above constant") << 2 << QVariant(100.5) << false;
    QTest::newRow("below constant") << 2 << QVariant(-1) << false;
    // As a float, 1.1 becomes slightly larger than the double 1.1. Narrowing only the value would
    // reject it, so the limit has to be narrowed too.
    QTest::newRow("float compares in float") << 4 << QVariant(1.1) << true;
    QTest::newRow("float above") << 4 << QVariant(1.2) << false;
    // Only the offline side is dropped. The lower constant 10 still applies, which is why 9 is
    // refused in the next row.
    QTest::newRow("offline upper side ignored") << 6 << QVariant(1e9) << true;
    QTest::newRow("lower constant of that tag") << 6 << QVariant(9) << false;
    QTest::newRow("above limit tag") << 1 << QVariant(51) << false;
    QTest::newRow("below limit tag") << 1 << QVariant(-21) << false;
    QTest::newRow("between limit tags") << 1 << QVariant(0) << true;
}

void tst_TagLimits::testLimit()
{
    QFETCH(int, tagId);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QCOMPARE(TagLimits(m_table, m_source).testLimit(tagId, value), accepted);
}

void tst_TagLimits::limitTagIds()
{
    const TagLimits limits(m_table, m_source);
    QCOMPARE(limits.getUpperLimitTagId(1), 2);
    QCOMPARE(limits.getLowerLimitTagId(1), 5);
    // Tag 2 has constant limits and tag 77 has no entry at all; both give -1.
    QCOMPARE(limits.getUpperLimitTagId(2), -1);
    QCOMPARE(limits.getLowerLimitTagId(77), -1);
    double u = 7;
    double l = 8;
    // Result 0 does not say whether the outputs were filled: tag 7 also returns 0 but receives its
    // type range.
    QCOMPARE(limits.tagLimit(77, &u, &l), 0);
    QCOMPARE(u, 7.0);   // unknown tag: outputs untouched
    QCOMPARE(l, 8.0);
}

void tst_TagLimits::ownStateAndReports_data()
{
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QVariant>("previous");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("ownOnly");
    QTest::addColumn<bool>("screenShown");
    QTest::addColumn<int>("reports");
    QTest::addColumn<int>("state");

    // State -1 is a placeholder for rows without a report and is not compared.
    QTest::newRow("same value, not always") << QVariant(40) << QVariant(40) << false << false << false << 0 << -1;
    // State 3 marks an unchanged value that is reported only because of the always flag. The
    // changed rows use 0 for in range, 1 for above 100 and 2 for below 0.
    QTest::newRow("same value, always") << QVariant(40) << QVariant(40) << true << false << false << 1 << 3;
    QTest::newRow("changed in range") << QVariant(41) << QVariant(40) << false << false << false << 1 << 0;
    QTest::newRow("above upper") << QVariant(101) << QVariant(40) << false << false << false << 1 << 1;
    QTest::newRow("below lower") << QVariant(-3) << QVariant(40) << false << false << false << 1 << 2;
    QTest::newRow("own only, no screen") << QVariant(41) << QVariant(40) << false << true << false << 0 << -1;
    QTest::newRow("own only, screen shown") << QVariant(41) << QVariant(40) << false << true << true << 1 << 0;
}

void tst_TagLimits::ownStateAndReports()
{
    QFETCH(QVariant, current);
    QFETCH(QVariant, previous);
    QFETCH(bool, always);
    QFETCH(bool, ownOnly);
    QFETCH(bool, screenShown);
    QFETCH(int, reports);
    QFETCH(int, state);

    // limitDisposal() is given only the previous value, so the current one must be in the source
    // before the call.
    m_source.tags[2].value = current;
    const QVector<TagLimits::Report> out = TagLimits(m_table, m_source).limitDisposal(2, previous, always, ownOnly,
                                                                                      screenShown);
    // Tag 2 is also the upper limit of tag 1: drop that dependant's report.
    QVector<TagLimits::Report> own;
    for (const TagLimits::Report &r : out) {
        if (r.tagId == 2)
            own.append(r);
    }
    QCOMPARE(own.size(), reports);
    if (reports) {
        QCOMPARE(own.at(0).state, state);
        QCOMPARE(own.at(0).value, current);
    }
}

void tst_TagLimits::dependantsReported_data()
{
    QTest::addColumn<QVariant>("limitValue");
    QTest::addColumn<QVariant>("dependantValue");
    QTest::addColumn<int>("state");

    // Tag 2 supplies the upper bound of tag 1, and tag 5 the lower one at -20. So 10 against 5
    // gives state 4, and -30 gives state 5. Both limit values differ from the previous 40, which
    // is what triggers the reports.
    QTest::newRow("dependant above") << QVariant(5) << QVariant(10) << 4;
    QTest::newRow("dependant below") << QVariant(5) << QVariant(-30) << 5;
    QTest::newRow("dependant in range") << QVariant(50) << QVariant(10) << 0;
}

void tst_TagLimits::dependantsReported()
{
    QFETCH(QVariant, limitValue);
    QFETCH(QVariant, dependantValue);
    QFETCH(int, state);

    m_source.tags[2].value = limitValue;
    m_source.tags[1].value = dependantValue;
    // The state must come from the stored number although the report carries the offline text.
    m_source.tags[1].connected = false;   // shown as "#####"
    const QVector<TagLimits::Report> out = TagLimits(m_table, m_source).limitDisposal(2, QVariant(40), false, false,
                                                                                      false);
    QCOMPARE(out.size(), 2);
    // The changed tag's own report comes first, its dependant second.
    QCOMPARE(out.at(1).tagId, 1);
    QCOMPARE(out.at(1).state, state);
    QCOMPARE(out.at(1).value, QVariant(TagValueConverter::offlineText()));

    // No change and not always: the dependants are not reported either.
    QVERIFY(TagLimits(m_table, m_source).limitDisposal(2, limitValue, false, false, false).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TagLimits)
#include "tst_TagLimits.moc"
