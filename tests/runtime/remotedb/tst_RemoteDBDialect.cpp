/*
 * Checks the parts of the remote-database link that work without a server: the exact SQL and ODBC
 * text, the queue of waiting rows and the cycle timing. Throughout, type 1 selects MySQL and type
 * 0 SQL Server. Items built by item() carry a column name, a type code and a length into the
 * dialect, which answers a name it refuses with an empty statement. The outbox is worked by
 * position: nextBatch() gives positions and remove() takes them, after which the rows left move
 * up, so positions must be fetched again after each removal. Each test builds its own objects and
 * shares no state with the others.
 */
#include "RemoteDBDialect.h"
#include "RemoteDBOutbox.h"
#include "RemoteDBTask.h"
#include "RemoteDBWriteItem.h"

#include <QtTest>

namespace {

// Passes the entry through columnNameOf(), as a configured entry would have to be, so the tests
// see the cleaned column name and not the raw text. The length shows in the SQL only for varchar
// columns, so the default of 4 does not matter to the others.
RemoteDBWriteItem item(const QString &entry, int type, int length = 4)
{
    RemoteDBWriteItem i;
    i.columnName = RemoteDBWriteItem::columnNameOf(entry);
    i.tagDataType = type;
    i.tagLength = length;
    return i;
}

// The example task: "Temp 1" a float, "Name" a 20-byte bit-or-text column.
QList<RemoteDBWriteItem> exampleItems()
{
    // The blanks are deliberate: the outer ones are trimmed and the inner one becomes an
    // underscore, so " Temp 1 " must appear as Temp_1 in the expected statements. Code 7 gives
    // real, and code 9 with length 20 gives varchar(20).
    return { item(QStringLiteral(" Temp 1 "), 7), item(QStringLiteral("Name"), 9, 20) };
}

} // namespace

// The statements of the two kinds of remote database, the checked names, the
// ODBC connection text, the outbox's order and bounds and the tasks' cycles.
class tst_RemoteDBDialect : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its "_data" slot by name, fills the table first and then runs the
    // test once for each row. Rename both together, or QFETCH finds no data.
    void statements_data();
    void statements();
    void columnTypes_data();
    void columnTypes();
    void refusedNames_data();
    void refusedNames();
    void pages_data();
    void pages();
    void odbcText();
    void outboxDropsTheOldest();
    void outboxBatches();
    void outboxSettlesADoubt_data();
    void outboxSettlesADoubt();
    void outboxHoldsATask();
    void cyclicTask();
};

void tst_RemoteDBDialect::statements_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("insert");
    QTest::newRow("MySQL") << 1
        << "CREATE TABLE if Not Exists `db`.`t`( `Id` int unsigned Primary Key Auto_Increment,`DateTime` DateTime NULL "
           ",`Temp_1` real NULL,`Name` varchar(20))"
        << "INSERT INTO `db`.`t` (`DateTime`,`Temp_1`,`Name`) values( COALESCE(?, now()),?,? )";
    QTest::newRow("SQL Server") << 0
        << "CREATE TABLE [db].[dbo].[t]( [Id] [int] IDENTITY(1,1) NOT NULL,[DateTime] [datetime] NULL "
           ",[Temp_1] [real] NULL,[Name] [varchar] (20) NULL)"
        << "INSERT INTO [db].[dbo].[t] ([DateTime],[Temp_1],[Name]) values( COALESCE(?, getdate()),?,? )";
}

// The values never stand in the text: 21.5 and "abc" are bound, the time
// too (NULL: the server's clock).
void tst_RemoteDBDialect::statements()
{
    QFETCH(int, type);
    QFETCH(QString, create);
    QFETCH(QString, insert);
    const RemoteDBDialect dialect(type);
    QCOMPARE(dialect.createTableStatement(QStringLiteral("db"), QStringLiteral("t"), exampleItems()), create);
    QCOMPARE(dialect.insertStatement(QStringLiteral("db"), QStringLiteral("t"), exampleItems()), insert);
    QCOMPARE(dialect.driverName(), type == 1 ? QStringLiteral("QMYSQL") : QStringLiteral("QODBC"));
    // MySQL's create statement carries its own "if Not Exists"; SQL Server's does not, so only
    // type 0 supplies a separate query for the table's existence.
    QCOMPARE(dialect.tableExistsStatement().isEmpty(), type == 1);
}

void tst_RemoteDBDialect::columnTypes_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("type");
    // Together the rows name each code from 0 to 17 exactly once; a changed mapping therefore
    // fails under the type it was expected to have.
    QTest::newRow("int") << QList<int>{ 1, 2, 3, 4, 5 } << "int";
    QTest::newRow("bigint") << QList<int>{ 6 } << "bigint";
    QTest::newRow("real") << QList<int>{ 7, 8, 15, 16 } << "real";
    QTest::newRow("datetime") << QList<int>{ 11 } << "datetime";
    QTest::newRow("varchar") << QList<int>{ 0, 9, 10, 12, 13, 14, 17 } << "varchar";
}

void tst_RemoteDBDialect::columnTypes()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, type);
    for (int code : codes)
        QCOMPARE(RemoteDBDialect::columnType(code), type);
}

void tst_RemoteDBDialect::refusedNames_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "Temp_1" << "t" << false;
    // The two bytes are the UTF-8 form of one letter outside ASCII, accepted like any other
    // letter. The hyphen in the table name is accepted too.
    QTest::newRow("letters of any script") << QString::fromUtf8("Temperatur_\xc3\xa4") << "t-2" << false;
    QTest::newRow("a quote of MySQL") << "x`;drop" << "t" << true;
    QTest::newRow("a quote of SQL Server") << "x];drop" << "t" << true;
    QTest::newRow("a table with a semicolon") << "a" << "t; drop table y" << true;
    QTest::newRow("a dot") << "a" << "db2.t" << true;
    QTest::newRow("empty") << "" << "t" << true;
    QTest::newRow("65 characters") << QString(65, QLatin1Char('c')) << "t" << true;
}

void tst_RemoteDBDialect::refusedNames()
{
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(bool, refused);
    // Both dialects must refuse the same names: a backtick is refused for SQL Server as well, and
    // a square bracket for MySQL, although neither is the quote character there.
    for (int type : { 0, 1 }) {
        const RemoteDBDialect dialect(type);
        const QList<RemoteDBWriteItem> items{ item(column, 3) };
        QCOMPARE(dialect.insertStatement(QStringLiteral("db"), table, items).isEmpty(), refused);
        QCOMPARE(dialect.createTableStatement(QStringLiteral("db"), table, items).isEmpty(), refused);
    }
}

void tst_RemoteDBDialect::pages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("newestFirst");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QList<int>>("binds");
    QTest::newRow("MySQL, oldest first") << 1 << false
        << "select * from `log` where `DateTime` >= ? and `DateTime` <= ? order by `DateTime` asc limit ? offset ?"
        << QList<int>{ 100, 200 };
    QTest::newRow("MySQL, newest first") << 1 << true
        << "select * from `log` where `DateTime` >= ? and `DateTime` <= ? order by `DateTime` desc limit ? offset ?"
        << QList<int>{ 100, 200 };
    QTest::newRow("SQL Server") << 0 << false
        << "select * from [log] where [DateTime] >= ? and [DateTime] <= ? order by [DateTime] asc "
           "OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"
        << QList<int>{ 200, 100 };
}

// Both bounds are included in the count and in the page, and bound.
void tst_RemoteDBDialect::pages()
{
    QFETCH(int, type);
    QFETCH(bool, newestFirst);
    QFETCH(QString, page);
    QFETCH(QList<int>, binds);
    const RemoteDBDialect dialect(type);
    QCOMPARE(dialect.pageStatement(QStringLiteral("log"), newestFirst), page);
    // Pages count from 0, so page 2 of 100 rows skips 2 * 100 = 200. MySQL's text asks for the
    // limit first, giving 100, 200; SQL Server's asks for the offset first, giving 200, 100. Bound
    // in the wrong order, the query would still run but return other rows.
    QCOMPARE(dialect.pageBinds(2, 100), binds);
    // Only the opening quote; the closing one, which differs for SQL Server, stands in the
    // literals below.
    const QString quoted = type == 1 ? QStringLiteral("`") : QStringLiteral("[");
    QVERIFY(dialect.countStatement(QStringLiteral("log")).startsWith(QStringLiteral("select COUNT(*) from ") + quoted));
    QVERIFY(dialect.countStatement(QStringLiteral("log")).endsWith(QStringLiteral(">= ? and ") + quoted
                                                                  + (type == 1 ? "DateTime` <= ?" : "DateTime] <= ?")));
    // A refused table name yields no statement at all, not a quoted one.
    QVERIFY(dialect.pageStatement(QStringLiteral("x; drop table y"), false).isEmpty());
}

// Every value in braces: a password cannot add a key.
void tst_RemoteDBDialect::odbcText()
{
    const RemoteDBDialect dialect(0);
    // Inside braces a semicolon is plain text, but a closing brace would end the value, so it is
    // doubled: a;b}c becomes {a;b}}c}.
    QCOMPARE(RemoteDBDialect::odbcValue(QStringLiteral("a;b}c")), QStringLiteral("{a;b}}c}"));
    QCOMPARE(dialect.odbcConnectionString(QStringLiteral("10.0.0.5"), QStringLiteral("1433"), QStringLiteral("plant"),
                                          QStringLiteral("sa"), QStringLiteral("a;b}c")),
             QStringLiteral("DRIVER={SQL SERVER};SERVER={10.0.0.5,1433};DATABASE={plant};UID={sa};PWD={a;b}}c}"));
}

void tst_RemoteDBDialect::outboxDropsTheOldest()
{
    RemoteDBOutbox outbox;
    for (int i = 0; i < RemoteDBOutbox::kCapacity; ++i)
        QVERIFY(!outbox.append(RemoteDBRow{ 1, QDateTime(), false, { i } }));
    // The literal pins kCapacity at 10000, so changing the constant fails here.
    QCOMPARE(outbox.size(), 10000);
    // append() returns true when it had to drop a row to make room. Values 0 to 9999 fill the
    // outbox; adding 10000 pushes out 0, leaving 1 at the front and 10000 at the end.
    QVERIFY(outbox.append(RemoteDBRow{ 1, QDateTime(), false, { 10000 } }));
    QCOMPARE(outbox.size(), 10000);
    QCOMPARE(outbox.dropped(), qint64(1));
    QCOMPARE(outbox.at(0).values.at(0).toInt(), 1);
    QCOMPARE(outbox.at(outbox.size() - 1).values.at(0).toInt(), 10000);
}

// At most 500 rows a batch.
void tst_RemoteDBDialect::outboxBatches()
{
    RemoteDBOutbox outbox;
    for (int i = 0; i < 1200; ++i)
        outbox.append(RemoteDBRow{ 1, QDateTime(), false, { i } });
    std::vector<int> batch = outbox.nextBatch();
    QCOMPARE(int(batch.size()), 500);
    outbox.remove(batch);
    // 1200 rows leave as 500, 500 and 200, so the last batch starts at the row with value 1000.
    outbox.remove(outbox.nextBatch());
    batch = outbox.nextBatch();
    QCOMPARE(int(batch.size()), 200);
    QCOMPARE(outbox.at(batch.front()).values.at(0).toInt(), 1000);
}

void tst_RemoteDBDialect::outboxSettlesADoubt_data()
{
    QTest::addColumn<bool>("committed");
    QTest::newRow("the server holds the cut batch: it goes") << true;
    QTest::newRow("the server rolled it back: written again") << false;
}

// The rows of a commit cut off are in doubt, with the Ids the server gave
// them, until the server tells whether it holds them.
void tst_RemoteDBDialect::outboxSettlesADoubt()
{
    QFETCH(bool, committed);
    RemoteDBOutbox outbox;
    for (int i = 0; i < 5; ++i)
        outbox.append(RemoteDBRow{ 1, QDateTime(), false, { i }, 0 });
    QVERIFY(!outbox.hasDoubt());
    QCOMPARE(outbox.firstInDoubtWithId(), -1);
    outbox.at(1).insertedId = 41;
    outbox.at(2).insertedId = 42;
    // Takes positions, not Ids: the rows at 1 and 2 hold Ids 41 and 42, and firstInDoubtWithId()
    // likewise answers 1, not 41.
    outbox.markInDoubt({ 1, 2 });
    QVERIFY(outbox.hasDoubt());
    QCOMPARE(outbox.firstInDoubtWithId(), 1);
    outbox.settleDoubt(committed);
    QVERIFY(!outbox.hasDoubt());
    QList<int> left;
    for (int i = 0; i < outbox.size(); ++i)
        left << outbox.at(i).values.at(0).toInt();
    // A commit the server holds removes just the two doubtful rows; otherwise all five stay in
    // their old places, ready to be sent again. The parentheses keep the commas of the braced
    // lists from splitting the macro's arguments.
    QCOMPARE(left, committed ? (QList<int>{ 0, 3, 4 }) : (QList<int>{ 0, 1, 2, 3, 4 }));
    QCOMPARE(outbox.firstInDoubtWithId(), -1);
}

// The rows of a held task stay, in order, while the others pass them by.
void tst_RemoteDBDialect::outboxHoldsATask()
{
    RemoteDBOutbox outbox;
    for (int i = 0; i < 6; ++i)
        outbox.append(RemoteDBRow{ 1 + i % 2, QDateTime(), false, { i } });
    // The first field of a row is its task, so tasks 1 and 2 alternate and the held task 2 owns
    // positions 1, 3 and 5.
    outbox.hold(2);
    const std::vector<int> batch = outbox.nextBatch();
    QCOMPARE(batch, (std::vector<int>{ 0, 2, 4 }));
    QCOMPARE(outbox.firstOf(2), 1);
    outbox.remove(batch);
    // Rows remain, but all belong to the held task: an empty batch does not mean an empty outbox.
    QVERIFY(outbox.nextBatch().empty());
    QCOMPARE(outbox.firstReady(), -1);
    QCOMPARE(outbox.countOf(2), 3);
    outbox.release(2);
    // The three rows kept have moved up to positions 0 to 2 and still carry the values 1, 3 and 5
    // in that order.
    QCOMPARE(outbox.nextBatch(), (std::vector<int>{ 0, 1, 2 }));
    QCOMPARE(outbox.at(0).values.at(0).toInt(), 1);
    QCOMPARE(outbox.at(2).values.at(0).toInt(), 5);
}

// A cyclic task runs once its elapsed time passed the cycle; a task on
// request never runs by itself.
void tst_RemoteDBDialect::cyclicTask()
{
    RemoteDBTask cyclic(1, RemoteDBTask::kCyclicMode, 2, QStringLiteral("t"), {});
    int runs = 0;
    int firstAt = 0;
    for (int tick = 1; tick <= 18; ++tick) {
        // The short circuit counts a run only when advance() reports one, and the first such tick
        // is noted.
        if (cyclic.advance(250) && ++runs == 1)
            firstAt = tick;
    }
    // With a cycle of 2 and steps of 250 ms, tick 8 reaches exactly 2000 ms, which is not yet past
    // the cycle; tick 9 is, at 2250 ms. The elapsed time starts over after a run: a task that
    // stayed due would have run ten times by tick 18, not twice.
    QCOMPARE(firstAt, 9);
    QCOMPARE(runs, 2);
    // Mode 0 with a cycle of 1: the 5 s stepped through below exceed that cycle several times, so
    // it is the mode that keeps the task still.
    RemoteDBTask onRequest(2, 0, 1, QStringLiteral("t"), {});
    for (int tick = 0; tick < 20; ++tick)
        QVERIFY(!onRequest.advance(250));
}

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_RemoteDBDialect)
#include "tst_RemoteDBDialect.moc"
