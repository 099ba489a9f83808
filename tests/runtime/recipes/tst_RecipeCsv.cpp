#include "PanelRootDir.h"
#include "RecipeCsvFile.h"
#include "RecipeCsvReader.h"
#include "RecipeDbFixture.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"
#include "UtilsHelper.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// Recipe CSV files: exports read back by Python's csv module, files written
// by Python imported, on databases written by the sqlite3 shell.
class tst_RecipeCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exampleFileByteExact();
    void exportFileNames();
    void largeRecipeThroughScratchFile();
    void mediumPulledMidFile();
    void namedRecordExport();
    void versionLines_data();
    void versionLines();
    void encodingDetection();
    void roundTripKeepsIdsAndDisplayNames();
    void importFillsAndConverts();
    void dateCells_data();
    void dateCells();
    void importRefusals_data();
    void importRefusals();
    void importIntoAnotherRecipeByNames();
    void largeFileThroughScratchFile();
    void refusedRecordReported();

private:
    // Recipe 3: A (int16), B (int16[2]); records R1 (5; 1, 2), R2 (6; 3, 4).
    // Recipe 4: D (date-time), N (int16, default 9). Recipe 6: A only. Recipe 7: none.
    bool makeRecipes(const QString &extra = QString());
    static QByteArray readAll(const QString &path);
    static QJsonArray pythonCsv(const QString &path, const QString &encoding = QStringLiteral("utf-8-sig"));
    static bool pythonWrite(const QString &path, const QString &code);
    QString cell(int recipe, const QString &record, int column);
    QString storedIds(int recipe);

    RecipeDbFixture m_db;
    QTemporaryDir m_out;
};

void tst_RecipeCsv::init()
{
    UtilsHelper::setMountedUdiskStatus(false);
    RecipeCsvFile::setExportStamp(nullptr);
}

bool tst_RecipeCsv::makeRecipes(const QString &extra)
{
    if (!m_db.create(QStringLiteral(
                         "INSERT INTO RecipeList(Id,Name) VALUES(3,'Mix'),(4,'Dated'),(6,'Other'),(7,'Empty');"
                         "INSERT INTO Elements VALUES(3,1,'A','',10,3,1,0,0,'',2);"
                         "INSERT INTO Elements VALUES(3,2,'B','',11,3,2,0,0,'',4);"
                         "INSERT INTO Elements VALUES(4,1,'D','',12,11,1,0,0,'',8);"
                         "INSERT INTO Elements VALUES(4,2,'N','',13,3,1,9,0,'',2);"
                         "INSERT INTO Elements VALUES(6,1,'A','',10,3,1,0,0,'',2);"
                         "INSERT INTO Elements VALUES(7,1,'A','',10,3,1,0,0,'',2);")
                     + extra))
        return false;
    const QList<QList<int>> rows { { 1, 5, 1, 2 }, { 2, 6, 3, 4 } };
    for (const QList<int> &row : rows) {
        RecipeDataRecord record;
        if (!RecipeRecordStore::initDataRecord(record, 3))
            return false;
        record.name = record.displayName = QStringLiteral("R%1").arg(row[0]);
        record.id = row[0];
        for (int c = 1; c < 4; ++c)
            record.setValue(2 + c, row[c]);
        if (!RecipeRecordStore::insertDataRecord(record, 3))
            return false;
    }
    return true;
}

QByteArray tst_RecipeCsv::readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QJsonArray tst_RecipeCsv::pythonCsv(const QString &path, const QString &encoding)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import csv,json,sys\n"
                                  "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                  "    print(json.dumps(list(csv.reader(f))))"),
                   path, encoding });
    python.waitForFinished(30000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

bool tst_RecipeCsv::pythonWrite(const QString &path, const QString &code)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), code, path });
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

QString tst_RecipeCsv::cell(int recipe, const QString &record, int column)
{
    RecipeDataRecord r;
    if (!RecipeRecordStore::initDataRecord(r, recipe))
        return QStringLiteral("<no recipe>");
    const int id = RecipeRecordStore::dataRecordIdByName(recipe, record);
    if (!RecipeRecordStore::loadDataRecord(r, recipe, id, false))
        return QStringLiteral("<no record>");
    return r.value(column).toString();
}

QString tst_RecipeCsv::storedIds(int recipe)
{
    return m_db.query(QStringLiteral("select group_concat(Id || ':' || Name || ':' || DisplayName, ' ') "
                                     "from DataRecords where recipeId=%1")
                          .arg(recipe));
}

void tst_RecipeCsv::exampleFileByteExact()
{
    QVERIFY(makeRecipes());
    QVERIFY(RecipeCsvFile::exportDataRecords(m_out.path(), 3, QStringLiteral("UTF-8"), QStringLiteral("plan")) == 0);
    const QString path = m_out.filePath(QStringLiteral("plan.csv"));
    QCOMPARE(readAll(path), QByteArray("\xef\xbb\xbf#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\n"
                                       "\"name\",\"R1\",\"R2\"\n\"A\",\"5\",\"6\"\n"
                                       "\"B[0]\",\"1\",\"3\"\n\"B[1]\",\"2\",\"4\"\n"));
    const QJsonArray rows = pythonCsv(path);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(3).toArray(), (QJsonArray { "B[0]", "1", "3" }));
}

void tst_RecipeCsv::exportFileNames()
{
    QVERIFY(makeRecipes());
    const QDir dir(m_out.path());
    QCOMPARE(RecipeCsvFile::exportDataRecords(dir.path(), 3, QStringLiteral("UTF-8"), QStringLiteral("plan.CSV")), 0);
    QVERIFY(dir.exists(QStringLiteral("plan.CSV.csv")));
    UtilsHelper::setTestClockOffset(0);
    // Every recipe: names from the recipes and the clock; recipes without
    // records (4, 6, 7) give no file and do not stop the others.
    QTemporaryDir all;
    QCOMPARE(RecipeCsvFile::exportDataRecords(all.path(), 0, QStringLiteral("UTF-8"), QStringLiteral("plan")), 0);
    const QStringList files = QDir(all.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Mix_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.csv$"))
                 .match(files.first()).hasMatch(),
             qPrintable(files.first()));
    QCOMPARE(RecipeCsvFile::exportDataRecords(all.path(), 7, QStringLiteral("UTF-8")), 7);
    QCOMPARE(RecipeCsvFile::exportDataRecords(all.path(), 99, QStringLiteral("UTF-8")), 7);
}

void tst_RecipeCsv::largeRecipeThroughScratchFile()
{
    QVERIFY(makeRecipes());
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 3));
    QSqlDatabase::database().transaction();
    for (int i = 3; i <= 600; ++i) {
        record.name = record.displayName = QStringLiteral("R%1").arg(i);
        record.id = i;
        record.setValue(3, i);
        record.setValue(5, -i);
        QVERIFY(RecipeRecordStore::insertDataRecord(record, 3));
    }
    QVERIFY(QSqlDatabase::database().commit());
    RecipeRecordCache cache;
    QVERIFY(cache.open(3, 512));
    QStringList labels;
    QVERIFY(RecipeCsvFile::rowLabels(3, labels));
    RecipeCsvExportOptions options;
    options.fileName = m_out.filePath(QStringLiteral("big.csv"));
    const QString scratch = m_out.filePath(QStringLiteral(".recipe.map"));
    bool scratchSeen = false;
    QCOMPARE(RecipeCsvFile::writeAllRecords(options, labels, cache,
                                            [&](int) { scratchSeen = scratchSeen || QFile::exists(scratch); }),
             0);
    QVERIFY(scratchSeen);
    QVERIFY(!QFile::exists(scratch));
    const QJsonArray rows = pythonCsv(options.fileName);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(1).toArray().size(), 601);
    QCOMPARE(rows.at(1).toArray().at(600).toString(), QStringLiteral("R600"));
    QCOMPARE(rows.at(2).toArray().at(599).toString(), QStringLiteral("599"));
    QCOMPARE(rows.at(4).toArray().at(600).toString(), QStringLiteral("-600"));
}

void tst_RecipeCsv::mediumPulledMidFile()
{
    PanelRootDir root;
    QVERIFY(root.makeDir(QStringLiteral("/mnt/udisk/DataRecord")));
    QVERIFY(makeRecipes());
    UtilsHelper::setMountedUdiskStatus(true);
    RecipeRecordCache cache;
    QVERIFY(cache.open(3, 512));
    QStringList labels;
    QVERIFY(RecipeCsvFile::rowLabels(3, labels));
    RecipeCsvExportOptions options;
    options.fileName = root.filePath(QStringLiteral("/mnt/udisk/DataRecord/x.csv"));
    QCOMPARE(RecipeCsvFile::writeAllRecords(options, labels, cache,
                                            [](int line) {
                                                if (line == 3)
                                                    UtilsHelper::setMountedUdiskStatus(false);
                                            }),
             1);
    QVERIFY(!QFile::exists(options.fileName));
    UtilsHelper::setMountedUdiskStatus(true);
    static QStringList stamped;
    stamped.clear();
    RecipeCsvFile::setExportStamp([](const QString &path) { stamped << path; });
    QCOMPARE(RecipeCsvFile::writeAllRecords(options, labels, cache), 0);
    QCOMPARE(stamped, QStringList { options.fileName });
}

void tst_RecipeCsv::namedRecordExport()
{
    QVERIFY(makeRecipes());
    QCOMPARE(RecipeCsvFile::exportDataRecord(m_out.path(), 3, QStringLiteral("R2"), QStringLiteral("UTF-8"),
                                             QStringLiteral("one")),
             0);
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("one.csv"))),
             QByteArray("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\n"
                        "\"name\",\"R2\"\n\"A\",\"6\"\n\"B[0]\",\"3\"\n\"B[1]\",\"4\"\n"));
    QCOMPARE(RecipeCsvFile::exportDataRecord(m_out.path(), 3, QStringLiteral("none"), QStringLiteral("UTF-8"),
                                             QStringLiteral("none")),
             0);
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("none.csv"))),
             QByteArray("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\n\"name\"\n\"A\"\n\"B[0]\"\n\"B[1]\"\n"));
}

void tst_RecipeCsv::versionLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QByteArray("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\n") << true;
    QTest::newRow("commas") << QByteArray("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!,,,\r\n") << true;
    QTest::newRow("quoted") << QByteArray("\"#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\"\n") << true;
    QTest::newRow("lower case") << QByteArray("#version:0.1 ID:3 Mode:1 DO NOT edit this line!\n") << false;
    QTest::newRow("garbage") << QByteArray("name,R1\n") << false;
}

void tst_RecipeCsv::versionLines()
{
    QFETCH(QByteArray, line);
    QBuffer buffer(&line);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    RecipeCsvHeader header;
    QTEST(RecipeCsvFile::readHeader(buffer, header, "UTF-8"), "valid");
    if (header.mode) {
        QCOMPARE(header.version, QStringLiteral("0.1"));
        QCOMPARE(header.recipeId, 3);
        QCOMPARE(header.mode, 1);
    }
}

void tst_RecipeCsv::encodingDetection()
{
    const QString gbk = m_out.filePath(QStringLiteral("gbk.csv"));
    QVERIFY(pythonWrite(gbk, QStringLiteral("import sys\n"
                                            "open(sys.argv[1],'wb').write(('#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\\n'"
                                            "'name,\\u914d\\u65b9\\nA,1\\n').encode('gbk'))")));
    QFile file(gbk);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(RecipeCsvFile::detectEncoding(file), QByteArray("GBK"));
    QByteArray ascii("plain,text\n");
    QBuffer buffer(&ascii);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(RecipeCsvFile::detectEncoding(buffer), QByteArray("UTF-8"));

    QVERIFY(makeRecipes());
    QCOMPARE(RecipeCsvFile::importRecipeDataRecords(3, gbk), 0);
    QCOMPARE(cell(3, QString::fromUtf8("配方"), 3), QStringLiteral("1"));
}

void tst_RecipeCsv::roundTripKeepsIdsAndDisplayNames()
{
    QVERIFY(makeRecipes());
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE DataRecords SET DisplayName='First' WHERE Id=1")));
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE DataRecords SET Id=9 WHERE Name='R2'")));
    QCOMPARE(RecipeCsvFile::exportDataRecords(m_out.path(), 3, QStringLiteral("UTF-8"), QStringLiteral("rt")), 0);
    const QString path = m_out.filePath(QStringLiteral("rt.csv"));
    QByteArray changed = readAll(path);
    changed.replace("\"A\",\"5\",\"6\"", "\"A\",\"15\",\"16\"");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(changed);
    file.close();
    QCOMPARE(RecipeCsvFile::headerRecipeId(path), 3);
    QCOMPARE(RecipeCsvFile::importDataRecords(path), 0);
    QCOMPARE(storedIds(3), QStringLiteral("1:R1:First 9:R2:R2"));
    QCOMPARE(cell(3, QStringLiteral("R1"), 3), QStringLiteral("15"));
    QCOMPARE(cell(3, QStringLiteral("R2"), 3), QStringLiteral("16"));
    QCOMPARE(cell(3, QStringLiteral("R2"), 5), QStringLiteral("4"));
}

void tst_RecipeCsv::importFillsAndConverts()
{
    // R1 exists (5; 1, 2), New does not; ids 1, 2 and 4 are taken (4 in recipe 6).
    QVERIFY(makeRecipes("INSERT INTO DataRecords(recipeId,Id,Name) VALUES(6,4,'elsewhere');"));
    const QString path = m_out.filePath(QStringLiteral("fill.csv"));
    QVERIFY(pythonWrite(path, QStringLiteral(
        "import csv,sys\n"
        "with open(sys.argv[1],'w',newline='') as f:\n"
        "    f.write('#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\\n')\n"
        "    w=csv.writer(f, lineterminator='\\n')\n"
        "    w.writerow(['name','New','R1','Third'])\n"
        "    w.writerow(['B[1]','7','8'])\n"             // short line: 8 repeats into Third
        "    w.writerow(['A','abc','abc','11'])\n"       // bad cells: R1's own value, else the default 0
        "    w.writerow(['Unknown','1','2','3'])\n")));
    QCOMPARE(RecipeCsvFile::importRecipeDataRecords(3, path), 0);
    QCOMPARE(storedIds(3), QStringLiteral("1:R1:R1 2:R2:R2 3:New:New 5:Third:Third"));
    QCOMPARE(cell(3, QStringLiteral("New"), 5), QStringLiteral("7"));
    QCOMPARE(cell(3, QStringLiteral("R1"), 5), QStringLiteral("8"));
    QCOMPARE(cell(3, QStringLiteral("Third"), 5), QStringLiteral("8"));
    QCOMPARE(cell(3, QStringLiteral("New"), 3), QStringLiteral("0"));
    QCOMPARE(cell(3, QStringLiteral("R1"), 3), QStringLiteral("5"));
    QCOMPARE(cell(3, QStringLiteral("Third"), 3), QStringLiteral("11"));
    // B[0] is named by no line: the stored value of the same name, else the default.
    QCOMPARE(cell(3, QStringLiteral("R1"), 4), QStringLiteral("1"));
    QCOMPARE(cell(3, QStringLiteral("New"), 4), QStringLiteral("0"));

    // A line of one cell fills every record.
    const QString one = m_out.filePath(QStringLiteral("one.csv"));
    QVERIFY(pythonWrite(one, QStringLiteral(
        "import sys\nopen(sys.argv[1],'w').write('#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\\n"
        "name,R1,R2,New\\nA,9\\n')")));
    QCOMPARE(RecipeCsvFile::importRecipeDataRecords(3, one), 0);
    for (const char *name : { "R1", "R2", "New" })
        QCOMPARE(cell(3, QLatin1String(name), 3), QStringLiteral("9"));
    QCOMPARE(cell(3, QStringLiteral("R2"), 5), QStringLiteral("4"));
}

void tst_RecipeCsv::dateCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("stored");
    const QDateTime none = QDateTime::fromMSecsSinceEpoch(0);
    QTest::newRow("slashes") << "2024/3/5 8:07:09" << QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    QTest::newRow("date only") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("exported form") << "2024-03-05T08:07:09" << QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    QTest::newRow("hour 24") << "2024-03-05 24:00:00" << none;
    QTest::newRow("minute 60") << "2024-03-05 10:60" << none;
    QTest::newRow("no date") << "junk" << none;
}

void tst_RecipeCsv::dateCells()
{
    QFETCH(QString, text);
    QVERIFY(makeRecipes());
    const QString path = m_out.filePath(QStringLiteral("date.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("#Version:0.1 ID:4 Mode:1 DO NOT edit this line!\nname,T1\nD,\"" + text + "\"\nN,3\n").toUtf8());
    file.close();
    QCOMPARE(RecipeCsvFile::importDataRecords(path), 0);
    QTEST(QDateTime::fromString(cell(4, QStringLiteral("T1"), 3), Qt::ISODate), "stored");
    QCOMPARE(cell(4, QStringLiteral("T1"), 4), QStringLiteral("3"));
}

void tst_RecipeCsv::importRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::newRow("no final line feed") << QByteArray("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\nname,X\nA,1") << 4;
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage,,\n\"unclosed") << 2;
    QTest::newRow("version 0.2") << QByteArray("#Version:0.2 ID:3 Mode:1 DO NOT edit this line!\nname,X\nA,1\n") << 2;
    QTest::newRow("mode 2") << QByteArray("#Version:0.1 ID:3 Mode:2 DO NOT edit this line!\nname,X\nA,1\n") << 2;
    QTest::newRow("no such recipe") << QByteArray("#Version:0.1 ID:99 Mode:1 DO NOT edit this line!\nname,X\nA,1\n")
                                    << 4;
}

void tst_RecipeCsv::importRefusals()
{
    QFETCH(QByteArray, content);
    QVERIFY(makeRecipes());
    const QString path = m_out.filePath(QStringLiteral("bad.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QTEST(RecipeCsvFile::importDataRecords(path), "result");
    QCOMPARE(storedIds(3), QStringLiteral("1:R1:R1 2:R2:R2"));
    QCOMPARE(RecipeCsvFile::importDataRecords(m_out.filePath(QStringLiteral("missing.csv"))), 1);
}

void tst_RecipeCsv::importIntoAnotherRecipeByNames()
{
    QVERIFY(makeRecipes());
    QCOMPARE(RecipeCsvFile::exportDataRecords(m_out.path(), 3, QStringLiteral("UTF-8"), QStringLiteral("five")), 0);
    QCOMPARE(RecipeCsvFile::importRecipeDataRecords(6, m_out.filePath(QStringLiteral("five.csv"))), 0);
    QCOMPARE(storedIds(6), QStringLiteral("3:R1:R1 4:R2:R2"));
    QCOMPARE(cell(6, QStringLiteral("R2"), 3), QStringLiteral("6"));
}

void tst_RecipeCsv::largeFileThroughScratchFile()
{
    // 2000 records x 2 elements, padded with long names past 10 MiB.
    QVERIFY(makeRecipes());
    const QString path = m_out.filePath(QStringLiteral("large.csv"));
    QVERIFY(pythonWrite(path, QStringLiteral(
        "import sys\n"
        "n=2000\n"
        "names=['R%d_' % i + 'x'*6000 for i in range(n)]\n"
        "with open(sys.argv[1],'w') as f:\n"
        "    f.write('#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\\n')\n"
        "    f.write('name,' + ','.join(names) + '\\n')\n"
        "    f.write('A,' + ','.join(str(i) for i in range(n)) + '\\n')\n"
        "    f.write('B[1],' + ','.join(str(-i) for i in range(n)) + '\\n')\n")));
    QVERIFY(QFileInfo(path).size() >= RecipeCsvReader::kMemoryLimit);
    QCOMPARE(RecipeCsvFile::importRecipeDataRecords(3, path), 0);
    QCOMPARE(m_db.query(QStringLiteral("select count(*) from DataRecords where recipeId=3")), QStringLiteral("2002"));
    const QString last = QStringLiteral("R1999_") + QString(6000, QLatin1Char('x'));
    QCOMPARE(cell(3, last, 3), QStringLiteral("1999"));
    QCOMPARE(cell(3, last, 5), QStringLiteral("-1999"));
}

void tst_RecipeCsv::refusedRecordReported()
{
    QVERIFY(makeRecipes("CREATE TRIGGER refuse BEFORE INSERT ON DataRecords WHEN NEW.Name = 'Bad' "
                        "BEGIN SELECT RAISE(IGNORE); END;"
                        "CREATE TRIGGER refuse2 BEFORE UPDATE ON DataRecords WHEN NEW.Name = 'R2' "
                        "BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
    const QString path = m_out.filePath(QStringLiteral("refused.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#Version:0.1 ID:3 Mode:1 DO NOT edit this line!\nname,R1,R2,Good\nA,21,22,23\n");
    file.close();
    QCOMPARE(RecipeCsvFile::importDataRecords(path), 4);
    QCOMPARE(cell(3, QStringLiteral("R1"), 3), QStringLiteral("21"));
    QCOMPARE(cell(3, QStringLiteral("R2"), 3), QStringLiteral("6"));
    QCOMPARE(cell(3, QStringLiteral("Good"), 3), QStringLiteral("23"));
}

QTEST_GUILESS_MAIN(tst_RecipeCsv)
#include "tst_RecipeCsv.moc"
