/*
 * Exercises RecipeRecordStore and RecipeRecordReader on SQLite databases. Tests describe recipes
 * with SQL rows in RecipeList and Elements; the store turns these into a layout of byte offsets,
 * and records built on that layout are written, read back, renamed and deleted. Results are
 * checked through the store, through direct queries and, for the stored blob, through a separate
 * Python process. The store works on Qt's default connection, which the fixture's create() has to
 * set up first, and array naming also depends on the project version held globally in HMIMetaInfo.
 */
#include "HMIMetaInfo.h"
#include "RecipeDbFixture.h"
#include "RecipeRecordReader.h"
#include "RecipeRecordStore.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtEndian>
#include <QtTest>

// The recipe tables through the record store: layouts, records and their
// compressed bytes, on databases written by the sqlite3 shell.
class tst_RecipeStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, so the project version set by
    // arrayNamesByVersion() does not reach the tests that follow.
    void cleanup() { HMIMetaInfo::setClean(); }
    void layoutSlots();
    void arrayNamesByVersion_data();
    void arrayNamesByVersion();
    void defaultValueFormat_data();
    void defaultValueFormat();
    void recordRoundTripReadByPythonZlib();
    void blobsThatDoNotFit();
    void namesAreBoundNotSpliced();
    void deleteAllKeepsReservedRows();
    void updateOfMissingRowFails();
    void noRecipeTables();
    void keptReadFollowsItsConnection();

private:
    // Shared by the tests; each one that needs a database calls create() first and so does not
    // depend on rows left by another.
    RecipeDbFixture m_db;
};

void tst_RecipeStore::layoutSlots()
{
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name,SynchronizeOffline) VALUES(1,'R',1);"
        "INSERT INTO Elements VALUES(1,1,'A','',10,4,1,0,0,'',2);"     // uint16
        "INSERT INTO Elements VALUES(1,2,'None',NULL,11,3,0,0,0,'',2);" // ArrayCount 0: no slot
        "INSERT INTO Elements VALUES(1,3,'Gap','',0,0,3,0,0,'',0);"     // no data, three members
        "INSERT INTO Elements VALUES(1,4,'Arr','',12,4,4,0,0,'',10);"   // 4 members of 10 bytes
        "INSERT INTO Elements VALUES(2,1,'Orphan','',13,4,1,0,0,'',2);"))); // recipe 2 has no RecipeList row
    RecipeLayout layout;
    // Elements alone do not make a recipe: without its RecipeList row the load fails and the
    // layout stays empty.
    QVERIFY(!RecipeRecordStore::loadRecipeLayout(2, layout));
    QCOMPARE(layout.dataSize, 0);
    QVERIFY(RecipeRecordStore::loadRecipeLayout(1, layout));
    // One slot for A, three for Gap and four for Arr; an array takes one slot per member.
    QCOMPARE(layout.elements.size(), 1 + 3 + 4);
    QCOMPARE(layout.elements[0].byteSize, 2);
    for (int i = 1; i <= 3; ++i) {
        // Gap's members take slots but no bytes, so all three stay at offset 2, just behind A.
        // Their rowIndex is 2 because the zero-based row count includes the row of None, which has
        // no slot.
        QCOMPARE(layout.elements[i].byteSize, 0);
        QCOMPARE(layout.elements[i].byteOffset, 2);
        QCOMPARE(layout.elements[i].rowIndex, 2);
    }
    for (int i = 0; i < 4; ++i) {
        // The stored size of 10 is divided by 4 members with the remainder dropped, giving 2 bytes
        // each at offsets 2, 4, 6 and 8.
        QCOMPARE(layout.elements[4 + i].byteSize, 2);
        QCOMPARE(layout.elements[4 + i].byteOffset, 2 + 2 * i);
        QCOMPARE(layout.elements[4 + i].arrayIndex, i);
    }
    // The sum of the slots, 2 + 4 * 2 = 10, and not 2 + 10 from the size column.
    QCOMPARE(layout.dataSize, 10);
    // -1 marks an element that is no array, as 0 is the index of a first member.
    QCOMPARE(layout.elements[0].arrayIndex, -1);
}

void tst_RecipeStore::arrayNamesByVersion_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("build");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("subIds");
    // Version 1.3 puts the index into the name and lets all members share one text key and sub id
    // 0.
    QTest::newRow("1.3.x") << 3 << 9 << QStringList { "Speed[0]", "Speed[1]", "Speed[2]" }
                           << QStringList { "E_5_7_DisplayName", "E_5_7_DisplayName", "E_5_7_DisplayName" }
                           << QList<int> { 0, 0, 0 };
    // From this version on the name is plain and the index moves to the key. Member 0 keeps the
    // bare key and sub id 0; member i above it gets "[i]" and 20000 + i.
    QTest::newRow("1.4.0.1") << 4 << 1 << QStringList { "Speed", "Speed", "Speed" }
                             << QStringList { "E_5_7_DisplayName", "E_5_7_DisplayName[1]", "E_5_7_DisplayName[2]" }
                             << QList<int> { 0, 20001, 20002 };
}

void tst_RecipeStore::arrayNamesByVersion()
{
    QFETCH(int, minor);
    QFETCH(int, build);
    QVERIFY(m_db.create(QStringLiteral("INSERT INTO RecipeList(Id,Name) VALUES(5,'R5');"
                                       "INSERT INTO Elements VALUES(5,7,'Speed','',20,3,3,0,0,'',6);")));
    // Must come before the layout is loaded, since the names and keys are built during the load.
    HMIMetaInfo::setProjectVersion(ShortVersionInfo::make(1, minor, 0, build));
    RecipeLayout layout;
    QVERIFY(RecipeRecordStore::loadRecipeLayout(5, layout));
    QCOMPARE(layout.elements.size(), 3);
    QStringList names, keys;
    QList<int> subIds;
    for (const RecipeElement &e : layout.elements) {
        names << e.name;
        keys << e.displayNameKey;
        subIds << e.subId;
        // The infotext key is the same for every member in both versions; 5 is the recipe id and 7
        // the element id.
        QCOMPARE(e.infotextKey, QStringLiteral("E_5_7_Infotext"));
    }
    QTEST(names, "names");
    QTEST(keys, "keys");
    QTEST(subIds, "subIds");
}

void tst_RecipeStore::defaultValueFormat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Integers are scaled: the decimals shift the point, so 1234 with 2 decimals is 12.34.
    // Floating-point values keep their size and are only rounded or padded to that many digits.
    QTest::newRow("int16 2 decimals") << 2 << 3 << QVariant(1234) << "12.34";
    QTest::newRow("int16 no decimals") << 0 << 3 << QVariant(1234) << "1234";
    QTest::newRow("float 0 decimals") << 0 << 7 << QVariant(2.25) << "2";
    QTest::newRow("double 3 decimals") << 3 << 8 << QVariant(2.5) << "2.500";
    // Text is passed through even when decimals are given.
    QTest::newRow("text untouched") << 2 << 10 << QVariant("abc") << "abc";
}

void tst_RecipeStore::defaultValueFormat()
{
    QFETCH(int, decimals);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QTEST(RecipeRecordStore::formatDefaultValue(decimals, type, value).toString(), "text");
}

void tst_RecipeStore::recordRoundTripReadByPythonZlib()
{
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R');"
        "INSERT INTO Elements VALUES(1,1,'W','',10,4,1,0,0,'',2);"
        "INSERT INTO Elements VALUES(1,2,'T','',11,7,1,0,0,'',4);"
        "INSERT INTO Elements VALUES(1,3,'S','',12,3,3,0,0,'',6);"
        "INSERT INTO Elements VALUES(1,4,'D','',13,11,1,0,0,'',8);")));
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    // W takes 2 bytes, T 4, the three members of S 6 and D 8, 20 in all.
    QCOMPARE(record.data.size(), 2 + 4 + 6 + 8);
    // Three fixed columns, then one for each of the six slots: W is column 3, T is 4, S is 5 to 7
    // and D is 8.
    QCOMPARE(record.columnCount(), 3 + 6);
    const QDateTime when(QDate(2024, 3, 5), QTime(8, 7, 9));
    record.name = QStringLiteral("Batch A");
    record.displayName = QStringLiteral("Batch A");
    record.id = 3;
    QVERIFY(record.setValue(3, 600));
    QVERIFY(record.setValue(4, 21.5));
    QVERIFY(record.setValue(5, -1));
    QVERIFY(record.setValue(6, 2));
    QVERIFY(record.setValue(7, 300));
    QVERIFY(record.setValue(8, when));
    // Column 9 is one past the last slot; writing it fails, and reading it below gives a null
    // value.
    QVERIFY(!record.setValue(9, 1));
    QVERIFY(RecipeRecordStore::insertDataRecord(record, 1));

    // An independent reader: Python's zlib on the stored blob.
    QProcess python;
    // The script checks the format itself: a big-endian length of 4 bytes, then a plain zlib
    // stream. '<Hfhhhq' reads 2 + 4 + 3 * 2 + 8 = 20 little-endian bytes without padding. A failed
    // assert prints nothing to standard output, so the comparison below fails as well.
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import sqlite3,zlib,struct,sys\n"
                                  "b=sqlite3.connect(sys.argv[1]).execute('select Data from DataRecords').fetchone()[0]\n"
                                  "n=struct.unpack('>I',b[:4])[0]\n"
                                  "d=zlib.decompress(b[4:])\n"
                                  "assert n==len(d)\n"
                                  "print(struct.unpack('<Hfhhhq',d))"),
                   m_db.path() });
    QVERIFY(python.waitForFinished(30000));
    // The date is stored as a 64-bit count of milliseconds since the epoch.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QStringLiteral("(600, 21.5, -1, 2, 300, %1)").arg(when.toMSecsSinceEpoch()));

    RecipeDataRecord back;
    // The layout has to be set up before the load, because value() needs it to find and convert
    // the bytes of a column.
    QVERIFY(RecipeRecordStore::initDataRecord(back, 1));
    QVERIFY(RecipeRecordStore::loadDataRecord(back, 1, 3, false));
    QCOMPARE(back.value(0).toString(), QStringLiteral("Batch A"));
    QCOMPARE(back.value(3).toInt(), 600);
    QCOMPARE(back.value(4).toDouble(), 21.5);
    QCOMPARE(back.value(7).toInt(), 300);
    QCOMPARE(back.value(8).toDateTime(), when);
    QVERIFY(back.value(9).isNull());
    QCOMPARE(RecipeRecordStore::maxDataRecordId(1), 3);
    // A recipe without records gives 0, whereas missing tables give -1, as noRecipeTables()
    // checks.
    QCOMPARE(RecipeRecordStore::maxDataRecordId(2), 0);
}

void tst_RecipeStore::blobsThatDoNotFit()
{
    // Record 1: a short blob (2 of 6 bytes); 2: no zlib stream; 3: a length
    // field claiming 2 GB on a stream of 6 bytes.
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R');"
        "INSERT INTO Elements VALUES(1,1,'A','',10,4,3,0,0,'',6);")));
    const QByteArray shortBlob = RecipeRecordStore::compressData(QByteArray("\x07\x00", 2));
    QByteArray huge = RecipeRecordStore::compressData(QByteArray("\x01\x00\x02\x00\x03\x00", 6));
    // Overwrites just the length field; the compressed stream behind it stays intact.
    qToBigEndian<quint32>(0x7fffffff, huge.data());
    QSqlQuery q;
    QVERIFY(q.prepare(QStringLiteral("insert into DataRecords(recipeId,Id,Name,DisplayName,Data) values(1,?,?,?,?)")));
    const QList<QByteArray> blobs { shortBlob, QByteArray("\x00\x00\x00\x06garbage!", 11), huge };
    for (int i = 0; i < blobs.size(); ++i) {
        // Positional binding starts again at the first placeholder after each exec(), so one
        // prepared insert serves all three rows.
        q.addBindValue(i + 1);
        q.addBindValue(QStringLiteral("r%1").arg(i + 1));
        q.addBindValue(QStringLiteral("r%1").arg(i + 1));
        q.addBindValue(blobs[i]);
        QVERIFY(q.exec());
    }
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    // Filled with 0xff so that bytes left over from before the load would show; the part that the
    // blob does not cover must come back as zeros.
    record.data.fill('\xff');
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 1, false));
    QCOMPARE(record.data, QByteArray("\x07\x00\x00\x00\x00\x00", 6));
    record.data.fill('\xff');
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 2, false));
    // A blob that cannot be unpacked still counts as a record found, with all its data zero.
    QCOMPARE(record.data, QByteArray(6, '\0'));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 3, false));
    // Column 5 is the third uint16, bytes 03 00, so the stream was read in full despite the false
    // length.
    QCOMPARE(record.value(5).toInt(), 3);
    DataRecord byName;
    byName.name = QStringLiteral("r3");
    QVERIFY(RecipeRecordStore::findDataRecordByName(byName, 1, true));
    // A plain DataRecord brings no layout, so the 6 bytes come from the stream itself, not from
    // the length field.
    QCOMPARE(byName.data.size(), 6);
}

void tst_RecipeStore::namesAreBoundNotSpliced()
{
    // SQL writes a quote inside a string as two, so the stored names are a'b and x' OR '1'='1.
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R');"
        "INSERT INTO Elements VALUES(1,1,'A','',10,4,1,0,0,'',2);"
        "INSERT INTO DataRecords VALUES(1,4,'a''b','shown',NULL,0);"
        "INSERT INTO DataRecords VALUES(1,5,'x'' OR ''1''=''1','y',NULL,0);")));
    const QString quoted = QStringLiteral("a'b");
    QVERIFY(RecipeRecordStore::dataRecordNameExists(1, quoted));
    QCOMPARE(RecipeRecordStore::dataRecordIdByName(1, quoted), 4);
    // Pasted into the SQL text, this name would make the condition true for other rows and return
    // an id. Bound, it is compared as a whole and matches no record.
    QCOMPARE(RecipeRecordStore::dataRecordIdByName(1, QStringLiteral("' OR '1'='1")), -1);
    DataRecord record;
    record.name = quoted;
    QVERIFY(RecipeRecordStore::findDataRecordByName(record, 1, false));
    QCOMPARE(record.displayName, QStringLiteral("shown"));
    QCOMPARE(RecipeRecordStore::dataRecordName(1, 4), quoted);
    QString name;
    RecipeRecordStore::findDataRecordName(1, 4, name);
    QCOMPARE(name, quoted);
    QVariantList shown;
    QVERIFY(RecipeRecordStore::allDataRecordDisplayNames(1, shown));
    QCOMPARE(shown, (QVariantList { QStringLiteral("shown"), QStringLiteral("y") }));
}

void tst_RecipeStore::deleteAllKeepsReservedRows()
{
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R'),(2,'S');"
        "INSERT INTO DataRecords(recipeId,Id,Name) VALUES(1,0,'keep'),(1,-1,'keep too'),(1,1,'a'),(2,2,'b'),(2,3,'c');")));
    // A positive id deletes that one record, here 3 of recipe 2.
    QVERIFY(RecipeRecordStore::deleteDataRecords(2, 3, false));
    QCOMPARE(m_db.query(QStringLiteral("select group_concat(Id) from DataRecords")), QStringLiteral("0,-1,1,2"));
    // Id 0 stands for all records of the recipe, which leaves recipe 1 alone.
    QVERIFY(RecipeRecordStore::deleteDataRecords(2, 0, false));
    QCOMPARE(m_db.query(QStringLiteral("select group_concat(Id) from DataRecords")), QStringLiteral("0,-1,1"));
    // With true the delete covers all recipes, yet it takes only ids above 0: record 1 goes, while
    // 0 and -1 stay.
    QVERIFY(RecipeRecordStore::deleteDataRecords(0, 0, true));
    QCOMPARE(m_db.query(QStringLiteral("select group_concat(Id) from DataRecords")), QStringLiteral("0,-1"));
}

void tst_RecipeStore::updateOfMissingRowFails()
{
    QVERIFY(m_db.create(QStringLiteral(
        "INSERT INTO RecipeList(Id,Name) VALUES(1,'R');"
        "INSERT INTO Elements VALUES(1,1,'A','',10,4,1,10,0,'',2);"
        "INSERT INTO DataRecords(recipeId,Id,Name,DisplayName) VALUES(1,1,'a','A shown');")));
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    record.name = QStringLiteral("renamed");
    record.id = 9;
    // An UPDATE that matches no row is no error in SQL, so the save has to report the missing id 9
    // as a failure itself.
    QVERIFY(!RecipeRecordStore::saveDataRecord(record, 1, false, false));
    record.id = 1;
    QVERIFY(record.setValue(3, 77));
    QVERIFY(RecipeRecordStore::saveDataRecord(record, 1, false, false));
    // The record's display name was never set, and the stored one survives the save.
    QCOMPARE(m_db.query(QStringLiteral("select Name || '|' || DisplayName from DataRecords")),
             QStringLiteral("renamed|A shown"));
    QVERIFY(RecipeRecordStore::applyDefaultValues(record, 1));
    // The default replaces the 77 set above.
    QCOMPARE(record.value(3).toInt(), 10);
}

void tst_RecipeStore::noRecipeTables()
{
    // With false the fixture leaves out the recipe tables, so each call below has to fail by its
    // return value.
    QVERIFY(m_db.create(QStringLiteral("CREATE TABLE Other(x);"), false));
    RecipeLayout layout;
    QVERIFY(!RecipeRecordStore::loadRecipeLayout(1, layout));
    QVERIFY(!RecipeRecordStore::dataRecordExists(1, 1));
    QCOMPARE(RecipeRecordStore::maxDataRecordId(1), -1);
    QCOMPARE(RecipeRecordStore::dataRecordIdByName(1, QStringLiteral("a")), -1);
    RecipeDataRecord record;
    QVERIFY(!RecipeRecordStore::initDataRecord(record, 1));
    // The three fixed columns are there even without a layout.
    QCOMPARE(record.columnCount(), 3);
    QVERIFY(!RecipeRecordStore::insertDataRecord(record, 1));
}

// The reader keeps its statement between reads; a closed and reopened
// connection, or another database on the connection, is read all the same.
void tst_RecipeStore::keptReadFollowsItsConnection()
{
    // Writes record 1 with two equal bytes, so that name and byte together tell which database a
    // later read came from.
    const auto store = [](const QString &name, char byte) {
        DataRecord record;
        record.id = 1;
        record.name = name;
        record.displayName = name;
        record.data = QByteArray(2, byte);
        return RecipeRecordStore::insertDataRecord(record, 1);
    };
    const auto read = [](RecipeRecordReader &reader, int id, QString *name) {
        DataRecord record;
        // The buffer is sized by the caller, as there is no layout here; its zeros would show if a
        // read did not fill it.
        record.data = QByteArray(2, '\0');
        const bool found = reader.read(record, 1, id);
        *name = record.displayName + QLatin1Char('/') + QString::number(record.data.at(1));
        return found;
    };
    QVERIFY(m_db.create(QString()));
    QVERIFY(store(QStringLiteral("One"), 7));
    RecipeRecordReader reader;
    QString seen;
    QVERIFY(read(reader, 1, &seen));
    QCOMPARE(seen, QStringLiteral("One/7"));
    // A miss comes between two hits on the same reader, so it must not leave the kept statement
    // unusable.
    QVERIFY(!read(reader, 2, &seen));

    // Closing the connection ends the statements prepared on it, so the reader has to prepare its
    // own again after the reopening.
    QSqlDatabase::database().close();
    QVERIFY(QSqlDatabase::database().open());
    QVERIFY(read(reader, 1, &seen));
    QCOMPARE(seen, QStringLiteral("One/7"));

    // The connection now leads to a new database that also has a record 1; a reader still tied to
    // the old one would not return "Two/9".
    QVERIFY(m_db.create(QString()));
    QVERIFY(store(QStringLiteral("Two"), 9));
    QVERIFY(read(reader, 1, &seen));
    QCOMPARE(seen, QStringLiteral("Two/9"));
}

// A QCoreApplication is enough here. The .moc include below is needed because the Q_OBJECT class
// is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_RecipeStore)
#include "tst_RecipeStore.moc"
