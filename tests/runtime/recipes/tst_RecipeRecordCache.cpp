/*
 * Exercises RecipeRecordCache against real SQLite databases. Records are written through
 * RecipeRecordStore or plain SQL, a cache with a window of at most 512 records is opened on recipe
 * 1, and its answers are compared with the rows written, with the page reads reported to an
 * observer, or with the tables queried directly. Fixture, store and cache meet on Qt's default
 * database connection, so a database has to be created before a cache is opened on it.
 */
#include "RecipeDbFixture.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The windowed record cache: page order, window moves, ids, the record
// limit and write-backs, on databases written by the sqlite3 shell.
class tst_RecipeRecordCache : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecipe();
    void sequentialPages();
    void jumpCentresWindow();
    void firstFreeIdOverAllRecipes();
    void saveByNameKeepsIdAndDisplayName();
    void recordLimit();
    void refusedWriteBackRedoneWhenDropped();

private:
    // Recipe 1 (one uint16 element A) with `count` records: ids from 1,
    // names "r<id>", A = id.
    bool makeRecords(int count, const QString &extra = QString());

    RecipeDbFixture m_db;
};

bool tst_RecipeRecordCache::makeRecords(int count, const QString &extra)
{
    // Recipe 2 has the same element, so `extra` can add records that belong to another recipe; it
    // runs last, when both recipes are in place.
    if (!m_db.create(QStringLiteral("INSERT INTO RecipeList(Id,Name) VALUES(1,'R'),(2,'S');"
                                    "INSERT INTO Elements VALUES(1,1,'A','',10,4,1,0,0,'',2);"
                                    "INSERT INTO Elements VALUES(2,1,'A','',10,4,1,0,0,'',2);")
                     + extra))
        return false;
    RecipeDataRecord record;
    if (!RecipeRecordStore::initDataRecord(record, 1))
        return false;
    // SQLite would otherwise commit each insert on its own, which is slow for the 10000 records of
    // recordLimit().
    QSqlDatabase::database().transaction();
    for (int id = 1; id <= count; ++id) {
        record.name = record.displayName = QStringLiteral("r%1").arg(id);
        record.id = id;
        // Columns 0 to 2 hold the record's own fields, name and id among them, so element A is
        // column 3.
        record.setValue(3, id);
        if (!RecipeRecordStore::insertDataRecord(record, 1))
            return false;
    }
    return QSqlDatabase::database().commit();
}

void tst_RecipeRecordCache::emptyRecipe()
{
    QVERIFY(makeRecords(0));
    RecipeRecordCache cache;
    QVERIFY(!cache.open(9, 512));
    // A failed open leaves no recipe selected, and the same object can be opened again afterwards.
    QCOMPARE(cache.recipeId(), -1);
    QVERIFY(cache.open(1, 512));
    QCOMPARE(cache.total(), 0);
    // Positions past the end give a null QVariant; recordData() reports them as -1, not as 0 bytes
    // copied.
    QVERIFY(cache.value(0, 0).isNull());
    QVERIFY(cache.value(5, 3).isNull());
    char buffer[2];
    QCOMPARE(cache.recordData(0, buffer, 2), -1);
}

void tst_RecipeRecordCache::sequentialPages()
{
    QVERIFY(makeRecords(300));
    RecipeRecordCache cache;
    QList<QPair<int, int>> pages;
    // Set before open(), so that a page read by open() itself is counted too.
    cache.setPageObserver([&pages](int offset, int rows) { pages.append({ offset, rows }); });
    QVERIFY(cache.open(1, 512));
    QCOMPARE(cache.total(), 300);
    for (int p = 0; p < 300; ++p) {
        QCOMPARE(cache.value(p, 2).toInt(), p + 1);
        QCOMPARE(cache.value(p, 3).toInt(), p + 1);
    }
    // 300 records make two full pages of 128 and a last one of 300 - 256 = 44 rows; these three
    // reads serve all 600 value() calls.
    QCOMPARE(pages, (QList<QPair<int, int>> { { 0, 128 }, { 128, 128 }, { 256, 44 } }));
    QCOMPARE(cache.windowStart(), 0);
    QCOMPARE(cache.windowCount(), 300);
    QVERIFY(cache.value(300, 0).isNull());
}

void tst_RecipeRecordCache::jumpCentresWindow()
{
    QVERIFY(makeRecords(1000));
    RecipeRecordCache cache;
    QVERIFY(cache.open(1, 512));
    // Steps of 100 are shorter than a page of 128, so the window grows page by page from 0 until
    // it holds its limit of 512 records.
    for (int p = 0; p < 512; p += 100)
        cache.value(p, 0);
    cache.value(511, 0);
    QCOMPARE(cache.windowStart(), 0);
    QCOMPARE(cache.windowCount(), 512);
    QList<QPair<int, int>> pages;
    // Attached once the window is full, so the list holds just the reads caused by the jump.
    cache.setPageObserver([&pages](int offset, int rows) { pages.append({ offset, rows }); });
    QCOMPARE(cache.value(700, 0).toString(), QStringLiteral("r701"));
    // The window is centred on the target: 700 - 512 / 2 = 444, up to position 955. Positions 444
    // to 511 were already held, so one read of 444 rows from offset 512 completes it.
    QCOMPARE(cache.windowStart(), 444);
    QCOMPARE(cache.windowCount(), 512);
    QCOMPARE(pages, (QList<QPair<int, int>> { { 512, 444 } }));
    QCOMPARE(cache.value(444, 3).toInt(), 445);
    QCOMPARE(cache.value(955, 3).toInt(), 956);
    QByteArray bytes(2, '\0');
    // Position 999 lies outside the window 444 to 955 and is still served. Its value 1000 is
    // 0x03e8, stored low byte first.
    QCOMPARE(cache.recordData(999, bytes.data(), 2), 2);
    QCOMPARE(bytes, QByteArray("\xe8\x03", 2));
}

void tst_RecipeRecordCache::firstFreeIdOverAllRecipes()
{
    QVERIFY(makeRecords(2, QStringLiteral("INSERT INTO DataRecords(recipeId,Id,Name) VALUES(2,4,'other');")));
    RecipeRecordCache cache;
    QVERIFY(cache.open(1, 512));
    // Ids are unique across recipes: 1 and 2 are taken here and 4 by recipe 2, so 3 is free. Once
    // 3 is appended the next gap is 5, not 4.
    QCOMPARE(cache.firstFreeId(), 3);
    RecipeDataRecord record(cache.layout());
    record.name = record.displayName = QStringLiteral("new");
    record.id = 3;
    QVERIFY(cache.appendRecord(record));
    QCOMPARE(cache.firstFreeId(), 5);
    QCOMPARE(cache.total(), 3);
}

void tst_RecipeRecordCache::saveByNameKeepsIdAndDisplayName()
{
    QVERIFY(makeRecords(3));
    QSqlQuery().exec(QStringLiteral("update DataRecords set DisplayName='Shown' where Id=2"));
    RecipeRecordCache cache;
    QVERIFY(cache.open(1, 512));
    QCOMPARE(cache.value(1, 3).toInt(), 2);
    RecipeDataRecord record(cache.layout());
    // Neither id nor display name is set: an existing name keeps the stored ones, while a new name
    // gets the free id 4 and its own name as display name.
    record.name = QStringLiteral("r2");
    record.setValue(3, 42);
    QVERIFY(cache.saveByName(record));
    QCOMPARE(cache.value(1, 3).toInt(), 42);
    record.name = QStringLiteral("fresh");
    QVERIFY(cache.saveByName(record));
    // One byte instead of the two of the layout: data of the wrong size is refused.
    record.data.chop(1);
    QVERIFY(!cache.saveByName(record));
    // After the reset the recipe is still open, and position 1 still reads 42.
    cache.reset();
    QCOMPARE(m_db.query(QStringLiteral("select group_concat(Id || ':' || Name || ':' || DisplayName, ' ') from DataRecords")),
             QStringLiteral("1:r1:r1 2:r2:Shown 3:r3:r3 4:fresh:fresh"));
    QCOMPARE(cache.value(1, 3).toInt(), 42);
}

void tst_RecipeRecordCache::recordLimit()
{
    QVERIFY(makeRecords(RecipeRecordCache::kMaxRecords));
    RecipeRecordCache cache;
    QVERIFY(cache.open(1, 512));
    RecipeDataRecord record(cache.layout());
    record.name = QStringLiteral("one too many");
    // At the limit a new name is refused and nothing is inserted, but a name that exists can still
    // be saved because the count does not grow.
    QVERIFY(!cache.saveByName(record));
    QCOMPARE(m_db.query(QStringLiteral("select count(*) from DataRecords")), QStringLiteral("10000"));
    record.name = QStringLiteral("r10000");
    QVERIFY(cache.saveByName(record));
}

void tst_RecipeRecordCache::refusedWriteBackRedoneWhenDropped()
{
    // Record 1's blob is short, so the cache rewrites it at full length; a
    // trigger refuses the first rewrite.
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R');"
        "INSERT INTO Elements VALUES(1,1,'A','',10,4,2,0,0,'',4);"
        "INSERT INTO DataRecords VALUES(1,1,'r1','r1',NULL,0);"
        "CREATE TABLE Gate(open INTEGER); INSERT INTO Gate VALUES(0);"
        "CREATE TRIGGER refuse BEFORE UPDATE ON DataRecords WHEN (SELECT open FROM Gate) = 0 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    {
        // The inner scope destroys the cache while the database is still open; its destructor has
        // to make the write that the trigger refused.
        RecipeRecordCache cache;
        QVERIFY(cache.open(1, 512));
        QCOMPARE(cache.value(0, 3).toInt(), 0);
        QVERIFY(cache.isDirty());
        // flush() returns true even though the row was refused, so isDirty() is what shows that
        // the write is still pending.
        QVERIFY(cache.flush());
        QVERIFY(cache.isDirty());
        QVERIFY(QSqlQuery().exec(QStringLiteral("update Gate set open=1")));
    }
    // The blob starts with a 4-byte length, so more than 4 bytes means that compressed data
    // follows. The column was NULL before.
    QCOMPARE(m_db.query(QStringLiteral("select length(Data) > 4 from DataRecords")), QStringLiteral("1"));
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    DataRecord stored;
    stored.name = QStringLiteral("r1");
    QVERIFY(RecipeRecordStore::findDataRecordByName(stored, 1, true));
    QCOMPARE(stored.data, QByteArray(4, '\0'));
}

QTEST_GUILESS_MAIN(tst_RecipeRecordCache)
#include "tst_RecipeRecordCache.moc"
