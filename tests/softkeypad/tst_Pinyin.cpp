/*
 * Checks the pinyin engine, XYInput, both directly and through a StringInputPanel driven by
 * simulated keys and clicks. initTestCase runs before the other tests and writes a small SQLite
 * dictionary, which most of them then open through m_path. Its rows are chosen so that ranking,
 * syllable limits and paging each have one known answer, so a changed row can alter several
 * expectations. Two tests use other files: noDictionary names a missing one, and builtDictionary
 * opens the full dictionary from the build.
 */
#include "KeypadTestMain.h"

#include "ChinesePanel.h"
#include "ControlButton.h"
#include "KeyButton.h"
#include "RequirePeer.h"
#include "StringInputPanel.h"
#include "XYInput.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

// Pinyin on a small dictionary written here.
class tst_Pinyin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls a _data slot first and then runs the slot of the same name once for each row it
    // added.
    void splitSyllables_data();
    void splitSyllables();
    void search_data();
    void search();
    void queriesStayInTheirTables();
    void digitsChooseOrType();
    void compositionLimit();
    void pagingEnds();
    void noDictionary();
    void builtDictionary();

private:
    void type(StringInputPanel *panel, const QString &keys);
    // The folder and the dictionary in it are deleted together with the test object, so nothing is
    // left to clean up.
    QTemporaryDir m_dir;
    QString m_path;
};

void tst_Pinyin::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("pinyin.db"));
    {
        // The connection has a name of its own, so it does not become the default connection of
        // the program.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(m_path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        const QString columns = QStringLiteral("(id INTEGER, pinyin TEXT, chinese TEXT, extra TEXT, times INTEGER)");
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE singlePinyin ") + columns));
        for (const char *table : {"basePinyin_N", "basePinyin_X", "basePinyin_A", "basePinyin_H"})
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE %1 ").arg(QLatin1String(table)) + columns));
        // One row holds a whole syllable, with its characters in a single field separated by
        // spaces; "ni" is stored once with three characters.
        const auto single = [&q](const QString &pinyin, const QString &chinese) {
            q.prepare(QStringLiteral("INSERT INTO singlePinyin VALUES (0, ?, ?, '', 0)"));
            q.addBindValue(pinyin);
            q.addBindValue(chinese);
            return q.exec();
        };
        // The table name goes in through arg() because SQL cannot bind an identifier, while the
        // values are bound. The fourth column holds the syllable count as text, and the last one
        // the use count that ranks 你好 (100) before 你们 (50).
        const auto word = [&q](const char *table, const QString &pinyin, const QString &chinese, int syllables,
                               int times) {
            q.prepare(QStringLiteral("INSERT INTO %1 VALUES (0, ?, ?, ?, ?)").arg(QLatin1String(table)));
            q.addBindValue(pinyin);
            q.addBindValue(chinese);
            q.addBindValue(QString::number(syllables));
            q.addBindValue(times);
            return q.exec();
        };
        QVERIFY(single(QStringLiteral("ni"), QStringLiteral("你 尼 泥")));
        QVERIFY(single(QStringLiteral("hao"), QStringLiteral("好 号")));
        QVERIFY(single(QStringLiteral("xi"), QStringLiteral("西 喜")));
        QVERIFY(single(QStringLiteral("xian"), QStringLiteral("先 线")));
        QVERIFY(word("basePinyin_N", QStringLiteral("ni'hao"), QStringLiteral("你好"), 2, 100));
        QVERIFY(word("basePinyin_N", QStringLiteral("ni'men"), QStringLiteral("你们"), 2, 50));
        // The spaces around the word are deliberate: the tests expect it back as 妮, without them.
        QVERIFY(word("basePinyin_N", QStringLiteral("ni"), QStringLiteral(" 妮 "), 1, 10));
        // The same four letters appear as two syllables here and as one in the next row, so a
        // search has to keep 西安 and 现 apart.
        QVERIFY(word("basePinyin_X", QStringLiteral("xi'an"), QStringLiteral("西安"), 2, 10));
        QVERIFY(word("basePinyin_X", QStringLiteral("xian"), QStringLiteral("现"), 1, 5));
        // Enough one-letter candidates for three pages.
        QString many;
        // Gives U+4E00 to U+4E13, each followed by a space. The last space must not become a
        // candidate, since pagingEnds expects exactly 20.
        for (int i = 0; i < 20; ++i)
            many += QChar(0x4e00 + i) + QLatin1Char(' ');
        QVERIFY(single(QStringLiteral("a"), many));
    }
    // A connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more, which
    // is why both live in the block that has just closed.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

void tst_Pinyin::splitSyllables_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("split");
    // Each syllable but the last gets the SQL wildcard % before its apostrophe, so an unfinished
    // syllable still matches: "n%'h" finds "ni'hao".
    QTest::newRow("nihao") << "nihao" << "ni%'hao";
    // Taking the longest syllable would give "xian" and "e"; because a vowel follows the n, it
    // opens the next syllable instead.
    QTest::newRow("xiane: n starts the next syllable") << "xiane" << "xia%'ne";
    QTest::newRow("ang") << "ang" << "ang";
    // Letters without a vowel still split, each standing for the start of a syllable of its own.
    QTest::newRow("bz") << "bz" << "b%'z";
    QTest::newRow("zhongguo") << "zhongguo" << "zhong%'guo";
    QTest::newRow("typed apostrophe") << "xi'an" << "xi%'an";
    // With nothing after the apostrophe there is no second syllable, so no wildcard is added.
    QTest::newRow("trailing apostrophe") << "ni'" << "ni'";
}

void tst_Pinyin::splitSyllables()
{
    QFETCH(QString, letters);
    QTEST(XYInput::splitSyllables(letters), "split");
}

void tst_Pinyin::search_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QStringList>("firsts");
    // A candidate that must not occur anywhere in the result; an empty string skips this check.
    QTest::addColumn<QString>("absent");
    // Two-syllable words first, ranked; then the first syllable's characters
    // in pinyin order, then its words.
    QTest::newRow("nihao") << "nihao" << QStringList{"你好", "你", "尼", "泥", "妮"} << "你们";
    QTest::newRow("n'h: each syllable a prefix") << "n'h" << QStringList{"你好"} << "";
    QTest::newRow("xi'an: two syllables") << "xi'an" << QStringList{"西安", "西", "喜"} << "";
    // Without a typed apostrophe the letters count as one syllable, so 西安, stored as "xi'an", must
    // stay out.
    QTest::newRow("xian: one syllable") << "xian" << QStringList{"先", "线", "现"} << "西安";
    // With no expected candidates the comparison covers an empty list, so this row asks only that
    // the search returns.
    QTest::newRow("quote in the letters") << "a\"b" << QStringList{} << "";
}

void tst_Pinyin::search()
{
    QFETCH(QString, letters);
    QFETCH(QStringList, firsts);
    QFETCH(QString, absent);
    XYInput engine(m_path, nullptr);
    const QStringList found = engine.searchCandidates(letters, 200);
    // Only the head of the list is compared, so further candidates may follow. A result shorter
    // than the expected list fails.
    QCOMPARE(found.mid(0, firsts.size()), firsts);
    if (!absent.isEmpty())
        QVERIFY2(!found.contains(absent), qPrintable(found.join(QLatin1Char(' '))));
}

// Calls queryDictionary with a pattern, a syllable count and a table name. Text that carries SQL
// of its own, in the name or in the pattern, must yield nothing.
void tst_Pinyin::queriesStayInTheirTables()
{
    XYInput engine(m_path, nullptr);
    QVERIFY(engine.queryDictionary(QStringLiteral("ni%"), QString(), QStringLiteral("singlePinyin; DROP TABLE singlePinyin"), 10).isEmpty());
    QVERIFY(engine.queryDictionary(QStringLiteral("%\" OR 1=1 --"), QStringLiteral("%"), QStringLiteral("singlePinyin"), 10).isEmpty());
    // The word table follows from the first letter of the pattern, as "ni%" leads to basePinyin_N;
    // a digit leads to no table.
    QVERIFY(engine.queryDictionary(QStringLiteral("1ni%"), QStringLiteral("1"), QStringLiteral("basePinyin"), 10).isEmpty());
    QVERIFY(engine.queryDictionary(QStringLiteral("ni%"), QStringLiteral("7"), QStringLiteral("basePinyin"), 10).isEmpty());
    // The pattern also fits "ni'hao" and "ni'men", but both have two syllables, so the count "1"
    // leaves only 妮.
    QCOMPARE(engine.queryDictionary(QStringLiteral("ni%"), QStringLiteral("1"), QStringLiteral("basePinyin"), 10),
             QStringList{QStringLiteral("妮")});
    // One row comes back, with its three characters still in one string. It also shows that the
    // table outlived the first query of this test.
    QCOMPARE(engine.queryDictionary(QStringLiteral("ni%"), QString(), QStringLiteral("singlePinyin"), 10).size(), 1);
}

// Sends the keys straight to the panel widget. Only Latin-1 characters can be typed this way,
// because each one is narrowed to a char.
void tst_Pinyin::type(StringInputPanel *panel, const QString &keys)
{
    for (QChar key : keys)
        QTest::keyClick(panel, key.toLatin1());
}

void tst_Pinyin::digitsChooseOrType()
{
    StringInputPanel panel(nullptr, m_path, nullptr);
    panel.show();
    // One click on the language key of a new panel leads to pinyin; the later tests rely on this
    // without checking the mode again.
    QTest::mouseClick(panel.languageKey(), Qt::LeftButton);
    QCOMPARE(panel.mode(), int(StringInputPanel::Pinyin));
    QSignalSpy committed(&panel, &StringInputPanel::textGenerated);
    // With no composition open, a digit is ordinary text and is committed at once.
    type(&panel, QStringLiteral("1"));
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.takeFirst().first().toString(), QStringLiteral("1"));

    type(&panel, QStringLiteral("ni"));
    QCOMPARE(panel.candidateBar()->pinyinKey()->text(), QStringLiteral("ni|"));
    QVERIFY(panel.candidateBar()->isVisible());
    QCOMPARE(committed.count(), 0);
    // The few candidates for "ni" do not reach 9 or 0, so these keys commit nothing. They must
    // also leave the composition alone, as the 2 that follows still picks the second candidate.
    type(&panel, QStringLiteral("9"));
    type(&panel, QStringLiteral("0"));
    QCOMPARE(committed.count(), 0);
    type(&panel, QStringLiteral("2"));
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.takeFirst().first().toString(), QStringLiteral("尼"));
    QVERIFY(panel.candidates().isEmpty());
    QVERIFY(panel.candidateBar()->pinyinKey()->text().isEmpty());

    // Backspace edits the composition, then the editor.
    QSignalSpy keys(&panel, &BaseInputPanel::characterGenerated);
    // The first backspace removes the only letter and sends no key on; the second finds the
    // composition empty and is passed on as one key.
    type(&panel, QStringLiteral("n"));
    QTest::mouseClick(panel.bspKey(), Qt::LeftButton);
    QVERIFY(panel.candidateBar()->pinyinKey()->text().isEmpty());
    QCOMPARE(keys.count(), 0);
    QTest::mouseClick(panel.bspKey(), Qt::LeftButton);
    QCOMPARE(keys.count(), 1);
}

void tst_Pinyin::compositionLimit()
{
    StringInputPanel panel(nullptr, m_path, nullptr);
    panel.show();
    QTest::mouseClick(panel.languageKey(), Qt::LeftButton);
    // Types one letter more than fits: the 31st is dropped and the first 30 stay, followed by the
    // cursor bar.
    type(&panel, QString(31, QLatin1Char('a')));
    QCOMPARE(panel.candidateBar()->pinyinKey()->text(), QString(30, QLatin1Char('a')) + QLatin1Char('|'));
}

void tst_Pinyin::pagingEnds()
{
    StringInputPanel panel(nullptr, m_path, nullptr);
    panel.show();
    QTest::mouseClick(panel.languageKey(), Qt::LeftButton);
    type(&panel, QStringLiteral("a"));
    ChinesePanel *bar = panel.candidateBar();
    QCOMPARE(panel.candidates().size(), 20);
    QVERIFY(!bar->prevPageKey()->isEnabled());
    int pages = 1;
    // The bound of 10 ends the loop even if the key never becomes disabled.
    while (bar->nextPageKey()->isEnabled() && pages < 10) {
        QTest::mouseClick(bar->nextPageKey(), Qt::LeftButton);
        ++pages;
    }
    QCOMPARE(pages, 3);
    // Candidates are numbered from 1 on each page. The 20 fill pages of 8, 8 and 4, so the last
    // one is number 4 on the third page and number 5 is empty.
    QCOMPARE(bar->candidateAt(4), QString(QChar(0x4e00 + 19)));
    QCOMPARE(bar->candidateAt(5), QString());
    // A click on the disabled key must change nothing. page() counts from 0, so the third page is
    // 2.
    QTest::mouseClick(bar->nextPageKey(), Qt::LeftButton);
    QCOMPARE(bar->page(), 2);
    while (bar->prevPageKey()->isEnabled())
        QTest::mouseClick(bar->prevPageKey(), Qt::LeftButton);
    QCOMPARE(bar->page(), 0);
    QCOMPARE(bar->candidateAt(1), QString(QChar(0x4e00)));
    QVERIFY(bar->nextPageKey()->isEnabled());
}

void tst_Pinyin::noDictionary()
{
    XYInput engine(m_dir.filePath(QStringLiteral("missing.db")), nullptr);
    QVERIFY(engine.searchCandidates(QStringLiteral("nihao"), 200).isEmpty());
    // SQLite normally creates a missing database file when it opens one, so this makes sure that
    // the search left none behind.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.db"))));

    StringInputPanel panel(nullptr, m_dir.filePath(QStringLiteral("missing.db")), nullptr);
    panel.show();
    QTest::mouseClick(panel.languageKey(), Qt::LeftButton);
    QSignalSpy committed(&panel, &StringInputPanel::textGenerated);
    type(&panel, QStringLiteral("ab"));
    QCOMPARE(committed.count(), 0);
    // Without candidates the letters can still be entered: a click on the composition commits them
    // as typed, without the cursor bar.
    QTest::mouseClick(panel.candidateBar()->pinyinKey(), Qt::LeftButton);
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.first().first().toString(), QStringLiteral("ab"));
}

// The dictionary the build makes beside the programs from Debian's Rime
// table: "zhong" offers its characters and words, the most used first.
void tst_Pinyin::builtDictionary()
{
    const QString path = QDir(qEnvironmentVariable("PANEL_TEST_BIN")).filePath(QStringLiteral("pinyin.db"));
    PANEL_REQUIRE_PEER(QFile::exists(path), QStringLiteral("the build's pinyin.db"),
                       debianPackage(QStringLiteral("rime-data-pinyin-simp")));
    XYInput engine(path, nullptr);
    const QStringList zhong = engine.searchCandidates(QStringLiteral("zhong"), 200);
    // Checked before first() is called, which must not be used on an empty list.
    QVERIFY2(zhong.size() > 10, qPrintable(zhong.join(QLatin1Char(' '))));
    QCOMPARE(zhong.first(), QStringLiteral("中"));
    const QStringList zhongguo = engine.searchCandidates(QStringLiteral("zhongguo"), 200);
    // value(0) gives an empty string for an empty list, so a search without results fails the
    // comparison instead of crashing.
    QCOMPARE(zhongguo.value(0), QStringLiteral("中国"));
}

KEYPAD_TEST_MAIN(tst_Pinyin)
#include "tst_Pinyin.moc"
