/*
 * Checks how references such as <Tag:Motor@5> are found in a text and replaced by tag values.
 * TagReference::find cuts the text into references, and TagTextResolver looks each one up in a
 * value source, here a fake filled with a few tags. The fake also records which reads were
 * requested and which tags were taken for a data record, so the tests check side effects as well
 * as the resulting text. Every test works on the same m_source, which init() rebuilds.
 */
#include "FakeTagValueSource.h"
#include "TagReference.h"
#include "TagTextResolver.h"

#include <QtTest>

class tst_TagTextResolver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void references_data();
    void references();
    void fromTagValue_data();
    void fromTagValue();
    void missingValueIsReadOnDemand();
    void dataRecordTexts();

private:
    FakeTagValueSource m_source;
};

// QtTest runs this before each test function and each data row, so changes to tags, answers or
// requests in one test do not reach the next.
void tst_TagTextResolver::init()
{
    m_source = FakeTagValueSource();
    m_source.add(5, { QStringLiteral("Motor"), 4, 12, true, true });
    m_source.add(6, { QStringLiteral("a"), 4, 1, true, true });
    m_source.add(7, { QStringLiteral("b"), 4, 2, true, true });
    // Holds the value 99 although its connection is down; 99 must not show up in the resolved
    // texts.
    m_source.add(8, { QStringLiteral("down"), 4, 99, false, true });
    // A text value that looks like a reference itself, for the row that checks against a second
    // expansion.
    m_source.add(9, { QStringLiteral("tricky"), 10, QStringLiteral("<Tag:a>"), true, true });
}

void tst_TagTextResolver::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<int>("firstId");
    QTest::addColumn<QString>("firstName");

    QTest::newRow("id body") << QStringLiteral("Speed <Tag:Motor@5> rpm") << QStringList{ "Motor@5" } << 5
                             << QStringLiteral("Motor");
    QTest::newRow("name body") << QStringLiteral("<Tag:a>/<Tag:b>") << QStringList{ "a", "b" } << -1
                               << QStringLiteral("a");
    // The id follows the last @ and the name ends at the first one: x@y@12 gives id 12 and name x,
    // and the y in between belongs to neither.
    QTest::newRow("last @ gives the id") << QStringLiteral("<Tag:x@y@12>") << QStringList{ "x@y@12" } << 12
                                         << QStringLiteral("x");
    QTest::newRow("too short") << QStringLiteral("<Tag> <Tg:x>") << QStringList{} << -1 << QString();
    QTest::newRow("search goes on after a skipped <") << QStringLiteral("a < b <Tag:c>") << QStringList{ "c" }
                                                      << -1 << QStringLiteral("c");
    QTest::newRow("no closing") << QStringLiteral("<Tag:abc") << QStringList{} << -1 << QString();
    // The search has to resume right after the rejected <. Skipping ahead to the next > would
    // swallow the real reference inside.
    QTest::newRow("skipped candidate then reference") << QStringLiteral("<x <Tag:c>") << QStringList{ "c" } << -1
                                                      << QStringLiteral("c");
}

// A reference without an id has tagId -1. Rows without references carry -1 and an empty name only
// as fillers, as the last two checks are left out for them.
void tst_TagTextResolver::references()
{
    QFETCH(QString, text);
    QFETCH(QStringList, bodies);
    QFETCH(int, firstId);
    QFETCH(QString, firstName);

    const QVector<TagReference> refs = TagReference::find(text);
    QStringList found;
    for (const TagReference &r : refs)
        found << r.body;
    QCOMPARE(found, bodies);
    if (!refs.isEmpty()) {
        QCOMPARE(refs.first().tagId, firstId);
        QCOMPARE(refs.first().namePart, firstName);
    }
}

// valuesIn and valuesOut are the list of values before and after the call, one part per reference,
// joined with ##.
void tst_TagTextResolver::fromTagValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("useStored");
    QTest::addColumn<QString>("valuesIn");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("valuesOut");

    QTest::newRow("live id reference") << QStringLiteral("Speed <Tag:Motor@5> rpm") << false << QString()
                                       << QStringLiteral("Speed 12 rpm") << QStringLiteral("12");
    QTest::newRow("stored values") << QStringLiteral("<Tag:a>/<Tag:b>") << true << QStringLiteral("3##7")
                                   << QStringLiteral("3/7") << QStringLiteral("3##7");
    // The list has one part for two references: a takes the stored 3, b falls back to its live
    // value 2. The list is not filled up with the live value.
    QTest::newRow("stored list too short") << QStringLiteral("<Tag:a>/<Tag:b>") << true << QStringLiteral("3")
                                           << QStringLiteral("3/2") << QStringLiteral("3");
    QTest::newRow("empty stored part takes the live value") << QStringLiteral("<Tag:a>/<Tag:b>") << true
                                                            << QStringLiteral("##7") << QStringLiteral("1/7")
                                                            << QStringLiteral("##7");
    QTest::newRow("connection down") << QStringLiteral("v=<Tag:down@8>") << false << QString()
                                     << QStringLiteral("v=#####") << QString();
    // The down tag leaves an empty part in the list, not the ##### shown in the text, which would
    // itself contain the ## separator. Hence 1## and not 1#######.
    QTest::newRow("two references, one down") << QStringLiteral("<Tag:a> <Tag:down>") << false << QString()
                                              << QStringLiteral("1 #####") << QStringLiteral("1##");
    // Without a reference the list stays as it came in; it is not cleared.
    QTest::newRow("no references") << QStringLiteral("<Tag> <Tg:x>") << false << QStringLiteral("keep")
                                   << QStringLiteral("<Tag> <Tg:x>") << QStringLiteral("keep");
    QTest::newRow("a value is not expanded again") << QStringLiteral("<Tag:tricky>") << false << QString()
                                                   << QStringLiteral("<Tag:a>") << QStringLiteral("<Tag:a>");
    // An unknown name becomes empty text here, while fromDataRecordTagValue leaves the reference
    // as written.
    QTest::newRow("unknown name") << QStringLiteral("[<Tag:nothing>]") << false << QString()
                                  << QStringLiteral("[]") << QString();
}

void tst_TagTextResolver::fromTagValue()
{
    QFETCH(QString, text);
    QFETCH(bool, useStored);
    QFETCH(QString, valuesIn);
    QFETCH(QString, expected);
    QFETCH(QString, valuesOut);

    // A copy, because the resolver changes the list through the pointer.
    QString values = valuesIn;
    QCOMPARE(TagTextResolver(m_source).fromTagValue(text, useStored, &values, false), expected);
    QCOMPARE(values, valuesOut);
}

void tst_TagTextResolver::missingValueIsReadOnDemand()
{
    // Connected but without a value: the one state here in which the resolver asks the source for
    // a read, which the fake answers with 42.
    m_source.tags[8].value = QVariant();
    m_source.tags[8].connected = true;
    m_source.answers.insert(QStringLiteral("down"), 42);
    QString values;
    QCOMPARE(TagTextResolver(m_source).fromTagValue(QStringLiteral("<Tag:down>"), false, &values, false),
             QStringLiteral("42"));
    QCOMPARE(values, QString());   // the value came after the read
    QCOMPARE(m_source.requests, QStringList{ "down" });

    // A tag whose connection is down is not asked for unless always.
    m_source.requests.clear();
    m_source.tags[8].connected = false;
    TagTextResolver(m_source).fromTagValue(QStringLiteral("<Tag:down>"), false, &values, false);
    QVERIFY(m_source.requests.isEmpty());
    // The last argument set to true forces the request even though the connection is down.
    TagTextResolver(m_source).fromTagValue(QStringLiteral("<Tag:down>"), false, &values, true);
    QVERIFY(!m_source.requests.isEmpty());
}

void tst_TagTextResolver::dataRecordTexts()
{
    QMap<QString, int> used;
    // Covers a reference with an id, one by name, one unknown and one whose connection is down.
    const QString text = QStringLiteral("<Tag:Motor@5>|<Tag:b>|<Tag:nothing>|<Tag:down@8>");
    // The unknown reference stays as written, and the down tag gives an empty text instead of
    // #####.
    QCOMPARE(TagTextResolver(m_source).fromDataRecordTagValue(text, &used),
             QStringLiteral("12|2|<Tag:nothing>|"));
    // The keys are the whole references, not the tag names. The unknown one gets no entry; the
    // down one does, although its text is empty.
    QCOMPARE(used.size(), 3);
    QCOMPARE(used.value(QStringLiteral("<Tag:b>")), 7);
    QCOMPARE(used.value(QStringLiteral("<Tag:down@8>")), 8);
    // The ids are noted in the order of the text, and no read is requested even for the down tag.
    QCOMPARE(m_source.recipeTags, QList<int>() << 5 << 7 << 8);
    QVERIFY(m_source.requests.isEmpty());
}

QTEST_GUILESS_MAIN(tst_TagTextResolver)
#include "tst_TagTextResolver.moc"
