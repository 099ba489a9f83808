// The operation-record view over a seeded ring: the searched range and its
// order, slots beyond the ring's line count, the automatic range (the last
// 24 hours on the panel clock, or since the view was made), the automatic
// query only on a moved ring, no logon offer from the automatic refresh, and
// the scrolling description of the selected row.

#include "CalendarLineEdit.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "ModalAcceptor.h"
#include "OperationRecordTable.h"
#include "OperationRecordView.h"
#include "PanelRootDir.h"
#include "QSSPushButton.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

namespace {

// Fields run from year to second and are zero-padded, so text in this form sorts in time order;
// the view's start and end texts are parsed with it too.
const char *const kFormat = "yyyy-MM-dd hh:mm:ss";
// Name of the test's own connection to the record database; the helpers look the connection up by
// this name instead of keeping a handle.
const QString kSeed = QStringLiteral("seed");

// The stored forms of the two byte properties, as the project file holds them.
QByteArray widthBytes(qint32 count, const QList<qint32> &widths)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // The count is written as given, not taken from the list, so a row can promise more widths
    // than it holds: widthBytes(5, { 55, 66 }) is 12 bytes, the 5 and two widths of 4 bytes each.
    out << count;
    for (qint32 width : widths)
        out << width;
    return bytes;
}

QByteArray fontBytes(const QMap<QString, QFont> &fonts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream form of a QFont differs between stream versions, so the version must be set
    // before the map is written.
    out.setVersion(QDataStream::Qt_4_8);
    out << fonts;
    return bytes;
}

// The size is set in pixels so that pixelSize() returns the same number later; a font sized in
// points reports -1 there.
QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

class tst_OperationRecordView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void search_data();
    void search();
    void automaticRange();
    void automaticQueryOnlyWhenTheRingMoves();
    void automaticRefreshOffersNoLogon();
    void selectedDescriptionScrolls();
    void columnWidths_data();
    void columnWidths();
    void tableFontFollowsTheLanguage();

private:
    void seed(int lineCount, int currPos, const QList<QPair<QString, QDateTime>> &rows);
    void setPosition(int currPos);
    static QStringList descriptions(const OperationRecordView &view);

    // Lives as long as the test object, so the database file made in initTestCase() serves every
    // test.
    PanelRootDir m_root;
    // The panel clock as init() read it; the seeded times of the automatic tests are counted from
    // it.
    QDateTime m_now;
};

void tst_OperationRecordView::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QString path = UtilsHelper::HMIFunctionPath(HMIFunction_OperationRecord);
    // SQLite creates a missing database file on open but not a missing folder.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kSeed);
    db.setDatabaseName(path);
    QVERIFY(db.open());
}

void tst_OperationRecordView::cleanupTestCase()
{
    UserModel::releaseInstance();
    // The handle is a temporary that is gone after this statement. removeDatabase() must find no
    // copy of the connection still in use, which is also why no member holds one.
    QSqlDatabase::database(kSeed).close();
    QSqlDatabase::removeDatabase(kSeed);
}

// Runs before each test and each data row. The clock offset is put back here as well, because a
// failed check in automaticRange() returns before that test's own reset.
void tst_OperationRecordView::init()
{
    UtilsHelper::setTestClockOffset(0);
    m_now = UtilsHelper::getCurrentDateTime();
}

// Rebuilds both tables from nothing, so no row of an earlier test remains. The line count is
// independent of the number of rows, which lets a test leave rows in slots the ring does not
// count. A failed QVERIFY here leaves only this helper; the calling test goes on.
void tst_OperationRecordView::seed(int lineCount, int currPos, const QList<QPair<QString, QDateTime>> &rows)
{
    QSqlQuery query(QSqlDatabase::database(kSeed));
    QVERIFY(query.exec("DROP TABLE IF EXISTS OperationRecordInfo"));
    QVERIFY(query.exec("DROP TABLE IF EXISTS OperationRecordTable"));
    QVERIFY(query.exec("CREATE TABLE OperationRecordInfo (LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,OldPos INTEGER)"));
    QVERIFY(query.exec("CREATE TABLE OperationRecordTable (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,UserName TEXT,"
                       "ComponentName TEXT,Date TEXT,Time TEXT,ActionDescription TEXT,ModifyTime TEXT)"));
    query.prepare("INSERT INTO OperationRecordInfo VALUES (?, 10, ?, ?)");
    query.addBindValue(lineCount);
    query.addBindValue(currPos);
    query.addBindValue(rows.size());
    QVERIFY(query.exec());
    int slot = 0;
    for (const auto &row : rows) {
        query.prepare("INSERT INTO OperationRecordTable VALUES (?, 'admin', 'Button', ?, ?, ?, ?)");
        // Slots count from 1 in list order: in search() the fourth row, "D", gets slot 4 while the
        // line count is 3.
        query.addBindValue(++slot);
        query.addBindValue(row.second.toString("yyyy-MM-dd"));
        query.addBindValue(row.second.toString("hh:mm:ss"));
        query.addBindValue(row.first);
        query.addBindValue(row.second.toString(kFormat));
        QVERIFY(query.exec());
    }
}

// Moves the ring's position and leaves the rows alone, which is enough to make the next automatic
// refresh query again.
void tst_OperationRecordView::setPosition(int currPos)
{
    QSqlQuery query(QSqlDatabase::database(kSeed));
    query.prepare("UPDATE OperationRecordInfo SET CurrPos=?");
    query.addBindValue(currPos);
    QVERIFY(query.exec());
}

// Collects the descriptions in the model's row order, so a comparison checks the sorting as well
// as the selection.
QStringList tst_OperationRecordView::descriptions(const OperationRecordView &view)
{
    QStringList texts;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        texts.append(view.model()->index(row, OperationRecordTable::kDescriptionColumn).data().toString());
    return texts;
}

void tst_OperationRecordView::search_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("oldestFirst");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("whole ring, slots beyond the line count left out")
        << "2026-01-01 00:00:00" << "2026-12-31 23:59:59" << true << QStringList{ "A", "B", "C" };
    QTest::newRow("newest first") << "2026-01-01 00:00:00" << "2026-12-31 23:59:59" << false
                                  << QStringList{ "C", "B", "A" };
    // Of the rows search() seeds, only B at 11:00 lies between 10:30 and 11:30 and within the line
    // count; D has the same time but sits in slot 4 of 3.
    QTest::newRow("a part of the day") << "2026-06-01 10:30:00" << "2026-06-01 11:30:00" << true << QStringList{ "B" };
    QTest::newRow("end before start: no query") << "2026-12-31 00:00:00" << "2026-01-01 00:00:00" << true
                                                << QStringList{};
    // Set between double quotes in a statement, this start would add a condition that holds for
    // every row; neither rows nor a query are expected.
    QTest::newRow("quote in a date: refused") << "2026-01-01\" or \"1\"=\"1" << "2026-12-31 23:59:59" << true
                                              << QStringList{};
}

// Each data row gets a freshly seeded ring and a new view, so the query count starts at 0 and no
// earlier result can be taken for this one.
void tst_OperationRecordView::search()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, oldestFirst);
    QFETCH(QStringList, shown);

    const QDate day(2026, 6, 1);
    seed(3, 3,
         { { "A", QDateTime(day, QTime(10, 0)) }, { "B", QDateTime(day, QTime(11, 0)) },
           { "C", QDateTime(day, QTime(12, 0)) }, { "D", QDateTime(day, QTime(11, 0)) } });
    OperationRecordView view;
    view.setIsOrder(oldestFirst);
    view.startEdit()->setText(start);
    view.endEdit()->setText(end);
    view.searchButton()->click();
    QCOMPARE(descriptions(view), shown);
    // An empty table could also come from a query that matched nothing; the count shows that none
    // was run.
    if (shown.isEmpty())
        QCOMPARE(view.queryCount(), 0);
}

void tst_OperationRecordView::automaticRange()
{
    // Relative to the clock: "old" is 48 hours back, B 3 hours back, C 1 hour back and D 1 hour
    // ahead. "beyond" has C's time but slot 5 with a line count of 4, so only its slot can keep it
    // out.
    seed(4, 4,
         { { "old", m_now.addDays(-2) }, { "B", m_now.addSecs(-3 * 3600) }, { "C", m_now.addSecs(-3600) },
           { "D", m_now.addSecs(3600) }, { "beyond", m_now.addSecs(-3600) } });
    OperationRecordView sinceMade;
    sinceMade.setIsHideFindOptions(true);
    sinceMade.slot_timeout();
    // B and C are older than the view. D lies an hour ahead of the clock and is still shown, so
    // this range does not end at the present moment.
    QCOMPARE(descriptions(sinceMade), QStringList{ "D" });

    OperationRecordView lastDay;
    lastDay.setIsHideFindOptions(true);
    lastDay.setIsPreviousDay(true);
    lastDay.slot_timeout();
    // Here the range does end at the clock, which leaves out D, and "old" is more than a day back.
    QCOMPARE(descriptions(lastDay), QStringList({ "B", "C" }));
    // The window now runs from 2 hours before m_now to 22 hours after it: B at 3 hours before
    // drops out, C stays and D comes in.
    UtilsHelper::setTestClockOffset(22 * 3600 * 1000LL); // the window slides with the panel clock
    // Without a moved position the next timeout would run no query and the table would keep B and
    // C.
    setPosition(1);
    lastDay.slot_timeout();
    QCOMPARE(descriptions(lastDay), QStringList({ "C", "D" }));
    const QDateTime end = QDateTime::fromString(lastDay.endText(), kFormat);
    // Both texts are written to the second, so start and end must be exactly one day apart.
    QCOMPARE(QDateTime::fromString(lastDay.startText(), kFormat), end.addDays(-1));
    UtilsHelper::setTestClockOffset(0);
}

void tst_OperationRecordView::automaticQueryOnlyWhenTheRingMoves()
{
    // Both times lie ahead of the clock, so the rows fall in the range that begins when the view
    // is made.
    seed(2, 2, { { "A", m_now.addSecs(60) }, { "B", m_now.addSecs(120) } });
    OperationRecordView view;
    view.setIsHideFindOptions(true);
    view.slot_timeout();
    QCOMPARE(view.queryCount(), 1);
    view.slot_timeout();
    QCOMPARE(view.queryCount(), 1);
    // The position goes back from 2 to 1: a change counts, not only growth.
    setPosition(1);
    view.slot_timeout();
    QCOMPARE(view.queryCount(), 2);
    // isHidden() is asked because the view itself was never shown, and isVisible() would be false
    // for any child of it.
    QVERIFY(view.searchButton()->isHidden());
}

void tst_OperationRecordView::automaticRefreshOffersNoLogon()
{
    seed(1, 1, { { "A", m_now.addSecs(60) } });
    OperationRecordView view;
    view.setAuthorizationId(5);
    view.setIsHideFindOptions(true);
    // Must exist before the first timeout, so that a dialog opened by the refresh would be seen
    // and answered.
    ModalAcceptor acceptor(ModalAcceptor::Reject);
    for (int i = 0; i < 3; ++i)
        view.slot_timeout();
    // Lets the event loop run, so a dialog opened with a delay would still be recorded before the
    // check.
    QTest::qWait(300);
    QVERIFY(acceptor.seen().isEmpty());
    // Without the authorization the automatic refresh does not query either.
    QCOMPARE(view.queryCount(), 0);
    view.searchButton()->click(); // the operator's own search offers the logon
    QCOMPARE(acceptor.seen().size(), 1);
}

void tst_OperationRecordView::selectedDescriptionScrolls()
{
    const QString text = QString("a long description of what the operator did, ").repeated(2);
    seed(1, 1, { { text, m_now.addSecs(60) } });
    OperationRecordView view;
    view.setIsHideFindOptions(true);
    view.resize(900, 200); // the description column in sight
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.slot_timeout();
    // Far narrower than the text, so there is something to scroll. It comes after the first query,
    // which gives the table its columns.
    view.table()->setColumnWidth(OperationRecordTable::kDescriptionColumn, 40);
    view.table()->setCurrentIndex(view.model()->index(0, OperationRecordTable::kDescriptionColumn));
    view.updateTable(); // a new row: starts at 0
    QCOMPARE(view.table()->scrollOffset(), 0);
    QList<int> offsets;
    // Ends when the offset is back at 0; the cap of 60 ticks stops the loop if that never happens.
    for (int tick = 0; tick < 60 && (offsets.isEmpty() || offsets.last() != 0); ++tick) {
        QTest::qWait(5); // the delegate measures the text while it paints
        view.updateTable();
        offsets.append(view.table()->scrollOffset());
    }
    QCOMPARE(offsets.first(), 3);
    QCOMPARE(offsets.at(1), 6);
    QCOMPARE(offsets.last(), 0);
    // The text has 90 characters and the offset grows by 3 a tick: 3, 6 and so on to 90 are 30
    // ticks, and the return to 0 makes 31.
    QCOMPARE(offsets.size(), text.size() / 3 + 1);
}

void tst_OperationRecordView::columnWidths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("widths");

    // The same five widths the constructor sets, so the empty row expects no change.
    const QList<int> defaults{ 100, 200, 100, 100, 200 };
    QTest::newRow("as the project gives them") << widthBytes(5, { 50, 60, 70, 80, 90 }) << QList<int>{ 50, 60, 70, 80, 90 };
    QTest::newRow("fewer: the others keep theirs") << widthBytes(2, { 60, 70 }) << QList<int>{ 60, 70, 100, 100, 200 };
    QTest::newRow("more: the first five") << widthBytes(7, { 61, 62, 63, 64, 65, 66, 67 })
                                          << QList<int>{ 61, 62, 63, 64, 65 };
    // The count says five but two widths follow; the three missing columns keep their defaults, as
    // with an honest count of two.
    QTest::newRow("cut short: what is there") << widthBytes(5, { 55, 66 }) << QList<int>{ 55, 66, 100, 100, 200 };
    QTest::newRow("empty") << QByteArray() << defaults;
}

void tst_OperationRecordView::columnWidths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, widths);

    seed(1, 1, { { "A", QDateTime(QDate(2026, 6, 1), QTime(10, 0)) } });
    OperationRecordView view;
    QCOMPARE(view.columnWidths(), widthBytes(5, { 100, 200, 100, 100, 200 })); // the constructor's default
    view.setProperty("columnWidths", bytes);
    QCOMPARE(view.property("columnWidths").toByteArray(), bytes); // kept as given
    // Reads the widths from the table itself, since the property returns the given bytes even when
    // they are cut short.
    auto shown = [&view] {
        QList<int> list;
        for (int column = 0; column < OperationRecordView::kColumns; ++column)
            list.append(view.table()->columnWidth(column));
        return list;
    };
    // Set before the first query gave the table its columns, and kept over the next.
    view.startEdit()->setText("2026-01-01 00:00:00");
    view.endEdit()->setText("2026-12-31 23:59:59");
    view.searchButton()->click();
    QCOMPARE(descriptions(view), QStringList{ "A" });
    QCOMPARE(shown(), widths);
    // A second query fills the model again, and the widths must survive that as well.
    view.searchButton()->click();
    QCOMPARE(view.queryCount(), 2);
    QCOMPARE(shown(), widths);
}

// The table and its header take the font stored for the current language, on
// setting and at a language change; a language without one, or unreadable
// bytes, leave the table's font as it is.
void tst_OperationRecordView::tableFontFollowsTheLanguage()
{
    // The current language is shared by the whole program, so it is kept here and put back at the
    // end.
    const QString before = HMIMetaInfo::currentI18n();
    const QFont english = pixelFont(QStringLiteral("DejaVu Sans"), 21);
    const QFont chinese = pixelFont(QStringLiteral("Droid Sans Fallback"), 13);
    OperationRecordView view;
    // Taken before any font is stored, to compare with the view that gets unreadable bytes.
    const QFont original = view.table()->font();
    HMIMetaInfo::setCurrentI18n(QStringLiteral("English"));
    view.setProperty("tableFont", fontBytes({ { QStringLiteral("English"), english },
                                              { QStringLiteral("Chinese"), chinese } }));
    QCOMPARE(view.table()->font().pixelSize(), 21);
    QCOMPARE(view.table()->horizontalHeader()->font().pixelSize(), 21);

    HMIMetaInfo::setCurrentI18n(QStringLiteral("Chinese"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers before it returns and does not take ownership, so the font can be
    // checked at once and the same event on the stack can be sent again.
    QCoreApplication::sendEvent(&view, &change);
    QCOMPARE(view.table()->font().pixelSize(), 13);
    QCOMPARE(view.table()->horizontalHeader()->font().family(), chinese.family());

    HMIMetaInfo::setCurrentI18n(QStringLiteral("German"));
    QCoreApplication::sendEvent(&view, &change);
    // There is no German font, so the Chinese 13 pixels stay; the view does not go back to its
    // original font.
    QCOMPARE(view.table()->font().pixelSize(), 13);

    OperationRecordView garbled;
    // The length is passed because the bytes begin with zeros; without it QByteArray would stop at
    // the first one and the test would only cover an empty value.
    garbled.setProperty("tableFont", QByteArray("\x00\x00\x00\x05xyz", 8));
    QCOMPARE(garbled.table()->font(), original);
    HMIMetaInfo::setCurrentI18n(before);
}

QTEST_MAIN(tst_OperationRecordView)
#include "tst_OperationRecordView.moc"
