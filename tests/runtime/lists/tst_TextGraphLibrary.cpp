/*
 * Checks how values are turned into states of text and graphic lists, and what is left after
 * reading damaged data. The library keeps its tables in static state, so init() writes the sample
 * tables to bytes and parses them again before every test and data row. The lookups then read
 * those tables, while the damage test parses altered bytes over them and probes each part. The
 * tables are written in a fixed order, on which the damage rows depend.
 */
#include "TextGraphLibrary.h"
#include "TextGraphTables.h"

#include <QtTest>

namespace {

constexpr int TextList = 1;
constexpr int GraphicOnly = 2;

// Text list 1: (0,0) (1,5) (6,10); graphic list 2: (0,3) (4,4).
TextGraphTables sampleTables()
{
    TextGraphTables t;
    // A point holds the lowest and highest value of a state, both included. Its place in the list
    // is the state index and also picks the entry, so 3 falls in (1,5), index 1, "Low".
    t.texts.ranges.insert(TextList, { QPoint(0, 0), QPoint(1, 5), QPoint(6, 10) });
    t.texts.kinds.insert(TextList, 2);
    t.texts.entries.insert(TextList, { "Off", "Low", "High" });
    t.graphics.ranges.insert(GraphicOnly, { QPoint(0, 3), QPoint(4, 4) });
    t.graphics.kinds.insert(GraphicOnly, 0);
    t.graphics.entries.insert(GraphicOnly, { "lamp_off.png", "lamp_on.png" });
    return t;
}

} // namespace

class tst_TextGraphLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TextGraphLibrary::parse(TextGraphTables::write(sampleTables()))); }
    void cleanupTestCase() { TextGraphLibrary::clear(); }
    void stateIndex_data();
    void stateIndex();
    void lookups();
    void damagedFileKeepsWhatCameBefore_data();
    void damagedFileKeepsWhatCameBefore();
};

void tst_TextGraphLibrary::stateIndex_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("textList");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("index");

    QTest::newRow("3 in (1,5)") << TextList << true << 3 << 1;
    QTest::newRow("low bound") << TextList << true << 6 << 2;
    QTest::newRow("high bound") << TextList << true << 10 << 2;
    QTest::newRow("above all") << TextList << true << 11 << -1;
    QTest::newRow("below all") << TextList << true << -1 << -1;
    QTest::newRow("graphic list") << GraphicOnly << false << 4 << 1;
    // Text and graphic lists are looked up apart: id 2 exists only among the graphics.
    QTest::newRow("graphic id asked as text") << GraphicOnly << true << 4 << -1;
    QTest::newRow("no such list") << 99 << true << 0 << -1;
}

void tst_TextGraphLibrary::stateIndex()
{
    QFETCH(int, id);
    QFETCH(bool, textList);
    QFETCH(int, value);
    QFETCH(int, index);
    QCOMPARE(TextGraphLibrary::stateIndex(id, value, textList), index);
}

void tst_TextGraphLibrary::lookups()
{
    // The way back gives the low bound of the range: index 2 is (6,10), hence 6. Index 3 is one
    // past the end.
    QCOMPARE(TextGraphLibrary::stateValue(TextList, 2, true), 6);
    QCOMPARE(TextGraphLibrary::stateValue(TextList, 3, true), -1);
    QCOMPARE(TextGraphLibrary::stateValue(TextList, -1, true), -1);
    QCOMPARE(TextGraphLibrary::stateItem(TextList, true), (QList<int>{ 0, 1, 6 }));
    QCOMPARE(TextGraphLibrary::valueOf(TextList, true), 2);
    QCOMPARE(TextGraphLibrary::valueOf(GraphicOnly, false), 0);
    QCOMPARE(TextGraphLibrary::valueOf(GraphicOnly, true), -1);
    QCOMPARE(TextGraphLibrary::listOf(TextList, true), (QStringList{ "Off", "Low", "High" }));
    QCOMPARE(TextGraphLibrary::listOf(GraphicOnly, true), QStringList());
    // No bytes at all count as a valid file without lists: parsing succeeds and the earlier tables
    // are gone.
    QVERIFY(TextGraphLibrary::parse(QByteArray()));
    QCOMPARE(TextGraphLibrary::valueOf(TextList, true), -1);
    QCOMPARE(TextGraphLibrary::stateItem(TextList, true), QList<int>());
}

void tst_TextGraphLibrary::damagedFileKeepsWhatCameBefore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("wholeHashes");   // read whole before the damage, of six

    const QByteArray whole = TextGraphTables::write(sampleTables());
    QTest::newRow("cut inside the graphic entries") << whole.left(whole.size() - 30) << 5;
    // The ranges take 36 bytes and the kinds 12, so a cut at 60 falls 12 bytes into the third hash
    // and leaves two whole.
    QTest::newRow("cut inside the text entries") << whole.left(60) << 2;
    QByteArray absurd = whole;
    absurd.replace(0, 4, QByteArray::fromHex("7fffffff"));   // the first hash claims 2^31 lists
    QTest::newRow("absurd first count") << absurd << 0;
    QByteArray absurdList = whole;
    absurdList.replace(8, 4, QByteArray::fromHex("10000000"));   // list 1 claims 2^28 ranges
    // A list that cannot be read to its end takes its whole hash with it, so none is kept.
    QTest::newRow("absurd range count") << absurdList << 0;
}

void tst_TextGraphLibrary::damagedFileKeepsWhatCameBefore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, wholeHashes);
    // Set up before parsing, because the warning comes during it; the test also fails if no such
    // warning appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("textgraph.dat is damaged"));
    QVERIFY(!TextGraphLibrary::parse(bytes));
    // The probes stand in the order in which the hashes are written, texts before graphics, so
    // their index can be compared with the number read whole.
    const bool kept[] = {
        TextGraphLibrary::stateIndex(TextList, 3, true) == 1,
        TextGraphLibrary::valueOf(TextList, true) == 2,
        !TextGraphLibrary::listOf(TextList, true).isEmpty(),
        TextGraphLibrary::stateIndex(GraphicOnly, 4, false) == 1,
        TextGraphLibrary::valueOf(GraphicOnly, false) == 0,
        !TextGraphLibrary::listOf(GraphicOnly, false).isEmpty(),
    };
    // Works both ways: hashes before the damage must be there and those after it must be empty.
    // All six were filled by init(), so an old table left standing would be noticed.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(kept[i] == (i < wholeHashes), qPrintable(QStringLiteral("hash %1").arg(i)));
}

QTEST_APPLESS_MAIN(tst_TextGraphLibrary)
#include "tst_TextGraphLibrary.moc"
