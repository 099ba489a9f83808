/*
 * Tests the logging front from its small text and blob helpers up to a full run, in which ticks go
 * through a log thread into SQLite files whose rows are then counted. Tag nodes reach the front
 * through a lookup function, so the tests decide which ids exist. The database tests use the
 * default Qt SQL connection, and the full run also sets process-wide state such as PANEL_ROOT.
 * Both are undone at the end, after the objects using them are gone.
 */
#include "DataLogThread.h"
#include "HMIMetaInfo.h"
#include "LogConfigWriter.h"
#include "LoggingFront.h"
#include "ManageTagSets.h"
#include "ResourceBundle.h"
#include "ST_GROUPINFO.h"
#include "SqliteShell.h"
#include "TagNode.h"
#include "TagTable.h"
#include "TagTableContents.h"
#include "UtilsHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>

#include <QDataStream>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a tag id blob: a four-byte count, then four bytes per id. The count is written as given
// and not taken from the list, so the two can be made to disagree.
QByteArray tagIdBlob(qint32 count, const QList<qint32> &ids)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << count;
    for (qint32 id : ids)
        out << id;
    return blob;
}

// A tag of data log 1 that is logged by period. A period of 0 is allowed here and gives a tag that
// the front must leave out of its cycle map.
TagDefinition cyclicTag(int id, qint64 periodMs)
{
    TagDefinition d;
    d.tagId = id;
    d.name = QStringLiteral("T%1").arg(id);
    d.dataLogId = 1;
    d.logMode = 2;
    d.logCycleMs = periodMs;
    return d;
}

} // namespace

class tst_LoggingFront : public QObject
{
    Q_OBJECT

private slots:
    void decodeTagIds_data();
    void decodeTagIds();
    void valueTexts_data();
    void valueTexts();
    void repeatedGroupReplacesTheEarlierOne();
    void inertWithoutLogConfiguration();
    void manageTagSets();
    void tickLogsCyclicTagsAndGroups();
};

void tst_LoggingFront::decodeTagIds_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("three") << tagIdBlob(3, { 7, 8, 9 }) << QList<int> { 7, 8, 9 };
    // The count promises five ids but the blob ends after two; the list must stop there and not be
    // filled up with zeros.
    QTest::newRow("count past the end") << tagIdBlob(5, { 1, 2 }) << QList<int> { 1, 2 };
    // The full blob is 4 + 2 * 4 = 12 bytes. Ten bytes leave half of the second id, which must be
    // dropped and not decoded from what remains.
    QTest::newRow("last id cut") << tagIdBlob(2, { 1, 2 }).left(10) << QList<int> { 1 };
    QTest::newRow("empty blob") << QByteArray() << QList<int> {};
    // The id behind the negative count is intact but must be ignored.
    QTest::newRow("negative count") << tagIdBlob(-1, { 4 }) << QList<int> {};
}

void tst_LoggingFront::decodeTagIds()
{
    QFETCH(QByteArray, blob);
    QFETCH(QList<int>, ids);
    QCOMPARE(LoggingFront::decodeTagIds(blob), ids);
}

void tst_LoggingFront::valueTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("dataText");
    QTest::addColumn<QString>("groupText");
    // The data log text keeps six significant digits, the group log text 13 decimals. One third as
    // a float widens to 0.3333333432674, so the float's rounding error shows in the group text.
    QTest::newRow("float") << int(TagType_Float) << QVariant(1.0f / 3.0f) << "0.333333" << "0.3333333432674";
    // Seven digits before the point are more than six significant ones can hold, so the data log
    // text switches to an exponent.
    QTest::newRow("double") << int(TagType_Double) << QVariant(1234567.5) << "1.23457e+06" << "1234567.5000000000000";
    // Text in a float tag passes unchanged into the data log, but the group log formats a number,
    // and the failed conversion gives 0.
    QTest::newRow("float not a number") << int(TagType_Float) << QVariant(QStringLiteral("#####")) << "#####"
                                        << "0.0000000000000";
    QTest::newRow("int") << int(TagType_Int16) << QVariant(-12) << "-12" << "-12";
    QTest::newRow("text") << int(TagType_String) << QVariant(QStringLiteral("ab")) << "ab" << "ab";
}

void tst_LoggingFront::valueTexts()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, dataText);
    QFETCH(QString, groupText);
    UDRuntime::TagNode node;
    node.dataType = TagDataType(type);
    QCOMPARE(LoggingFront::dataLogText(node, value), dataText);
    QCOMPARE(LoggingFront::groupLogText(type, value), groupText);
}

void tst_LoggingFront::repeatedGroupReplacesTheEarlierOne()
{
    QTemporaryDir dir;
    {
        // The front is handed no database; initGroup() finds the table through this default
        // connection, so it must be open before that call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dir.filePath(QStringLiteral("runtime.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table GroupRecord (GroupId INTEGER, RecordId INTEGER, LogType INTEGER, "
                       "LogCycle INTEGER, TagIds BLOB, SqlCreate TEXT)"));
        QVERIFY(q.prepare("insert into GroupRecord values (?, ?, ?, ?, ?, '')"));
        // Values are in column order: group, record, log type, cycle, tags. The two rows for group
        // 2 differ in record and tags, so the checks can tell which one survived.
        const QList<QVariantList> rows {
            { 2, 1, 1, 1000, tagIdBlob(1, { 5 }) },
            { 2, 3, 1, 2000, tagIdBlob(2, { 6, 7 }) },   // same group again
            { 1, 1, 1, 1000, tagIdBlob(1, { 5 }) },      // group ids from 2 on only
            { 4, 0, 1, 1000, tagIdBlob(1, { 5 }) },      // needs a data log
        };
        // After exec() the next addBindValue() starts at the first placeholder again, so one
        // prepared statement serves all rows.
        for (const QVariantList &r : rows) {
            for (const QVariant &v : r)
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
        // The lookup finds no tag, so the ticks below also run with group tags that have no node.
        LoggingFront front(this, [](int) { return nullptr; });
        front.initGroup();
        const ST_GROUPINFO *g = front.group(2);
        QVERIFY(g);
        QCOMPARE(g->RecordId, 3);
        QCOMPARE(g->tagIds, (QList<int> { 6, 7 }));
        QVERIFY(!front.group(1));
        QVERIFY(!front.group(4));
        // The tick must not reach the replaced group (it would be freed memory).
        for (int i = 0; i < 3; ++i)
            front.tick();
        db.close();
    }
    // Done outside the block because Qt wants no QSqlDatabase or QSqlQuery left on a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_LoggingFront::inertWithoutLogConfiguration()
{
    QTemporaryDir dir;
    UDRuntime::TagNode node;
    node.id = 1;
    node.internal = true;
    // Tag 1 does exist, so the calls below are not stopped merely by a failed lookup.
    LoggingFront front(this, [&](int id) { return id == 1 ? &node : nullptr; });
    front.setConfigFile(dir.filePath(QStringLiteral("missing.dat")));
    QVERIFY(!front.initHisdata(dir.path(), nullptr, nullptr));
    QVERIFY(!front.isRunning());
    QVERIFY(!front.thread());
    // With no thread behind the front, each of these calls must return without effect; the test
    // passes if none of them crashes.
    front.dataLog(&node, 5);
    front.logTagInfo(1);
    front.clearLog(1, true);
    front.copyDataLog(1, 2, QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-01-02 00:00:00"), 1);
    // An unknown group gives an invalid database object, which callers can test for.
    QVERIFY(!front.groupLogDatabase(99).isValid());
}

// add() reports whether the id was newly stored, so a duplicate returns false and the list keeps
// one entry. The sets are separate: 4 in Trend is not in Pie. Negative ids depend on the set, as
// Xy refuses -1 while Pie takes it, and 0 is a valid id for Xy.
void tst_LoggingFront::manageTagSets()
{
    ManageTagSets sets;
    QVERIFY(sets.add(ManageTagSets::Trend, 4));
    QVERIFY(!sets.add(ManageTagSets::Trend, 4));
    QCOMPARE(sets.tags(ManageTagSets::Trend), QList<int> { 4 });
    QVERIFY(!sets.contains(ManageTagSets::Pie, 4));
    QVERIFY(!sets.add(ManageTagSets::Xy, -1));
    QVERIFY(sets.add(ManageTagSets::Pie, -1));
    QVERIFY(!sets.contains(ManageTagSets::Xy, -5));
    QVERIFY(sets.add(ManageTagSets::Xy, 0));
    QVERIFY(sets.contains(ManageTagSets::Xy, 0));
}

// The one-second tick against a running log thread: a 2500 ms tag is logged at
// every third tick, a 1000 ms tag at every tick, and a group with a 100 ms
// cycle once per tick (its rest is reset, not accumulated).
void tst_LoggingFront::tickLogsCyclicTagsAndGroups()
{
    DataLogThread::resetState();
    QTemporaryDir root;
    QTemporaryDir project;
    qputenv("PANEL_ROOT", root.path().toUtf8());
    HMIMetaInfo::setProjectPath(project.path());
    HMIMetaInfo::setLogMD5("digest-1");
    // The temporary QSettings writes its file when it is destroyed at the end of this statement,
    // so the value is on disk before the front starts.
    QSettings(project.filePath("runtime.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("AlarmLog/LogRefreshRate"), QStringLiteral("Slow"));
    const QJsonObject logs {
        { "dataLogs", QJsonArray { QJsonObject { { "id", 1 }, { "name", "d1" }, { "maxRows", 100 }, { "mode", 2 },
                                                 { "location", "0" }, { "enabled", true }, { "keep", true } } } },
        { "groups", QJsonArray { QJsonObject { { "groupId", 2 }, { "recordId", 1 }, { "logType", 1 },
                                               { "logCycle", 100 }, { "tagIds", QJsonArray { 5 } } } } },
    };
    LogConfigWriter writer;
    ResourceBundle bundle;
    QString error;
    QVERIFY2(writer.write(QJsonObject { { "logs", logs } }, project.path(), bundle, &error), qPrintable(error));
    // The writer leaves log.dat in the bundle in memory, while the front reads a file, so the
    // bytes are copied to disk. Closing it flushes them before initHisdata() reads the path.
    QFile config(project.filePath("log.dat"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(bundle.file(QStringLiteral("log.dat")));
    config.close();
    {
        // The connection outlives this block, because Qt keeps it registered under the default
        // name; initGroup() uses it later.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(project.filePath("runtime.db"));
        QVERIFY(db.open());
    }

    UDRuntime::TagNode slow, fast;
    slow.id = 5;
    fast.id = 6;
    for (UDRuntime::TagNode *n : { &slow, &fast }) {
        n->internal = true;
        n->dataType = TagType_Int16;
        n->name = QStringLiteral("T%1").arg(n->id);
        n->setValue(n->id * 10);
    }
    TagTableContents contents;
    // Tag 7 has period 0 and must be missing from the cycle map checked below. The lookup does not
    // know it either.
    contents.tags = { cyclicTag(5, 2500), cyclicTag(6, 1000), cyclicTag(7, 0) };
    TagTable table;
    table.load(contents);
    {
        LoggingFront front(this, [&](int id) { return id == 5 ? &slow : id == 6 ? &fast : nullptr; });
        front.setConfigFile(config.fileName());
        // Tags and groups are loaded before initHisdata() starts the thread, so the first tick
        // already finds them.
        front.loadTags(table);
        QCOMPARE(front.cycleLogTagInfoMap(), (QMap<int, int> { { 5, 2500 }, { 6, 1000 } }));
        front.initGroup();
        QVERIFY(front.initHisdata(project.path(), nullptr, nullptr));
        QVERIFY(front.isRunning());
        // Emitted by the logging thread: a spy would record it there while
        // this thread reads it, so the news comes over as a queued call.
        bool ready = false;
        connect(front.thread(), &DataLogThread::createDataLogDBFinished, this, [&ready] { ready = true; },
                Qt::QueuedConnection);
        // The waiting macro runs the event loop, which delivers the queued call; blocking here
        // instead would leave "ready" false.
        QTRY_VERIFY_WITH_TIMEOUT(ready, 10000);
        // Ticks are called directly, so no real seconds pass. For tag 5 the time adds up to 1000,
        // 2000 and 3000, which reaches 2500 at the third tick and again at the sixth: two rows.
        // Tag 6 and the group are due at all six.
        for (int i = 0; i < 6; ++i)
            front.tick();
        // The rows are counted from the database files, so whatever the thread still holds must be
        // written first.
        QVERIFY(front.thread()->writeNow(10000));
        const QString db = UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog);
        QCOMPARE(sqliteQuery(db, "select count(*) from dataLog_1 where TagName='T5'"), QStringLiteral("2"));
        QCOMPARE(sqliteQuery(db, "select count(*) from dataLog_1 where TagName='T6'"), QStringLiteral("6"));
        QCOMPARE(sqliteQuery(db, "select count(*) from GroupLog_2"), QStringLiteral("6"));

        // Clearing keeps a running log running.
        QVERIFY(front.thread()->getDataLogging(1));
        front.clearLog(1, true);
        QVERIFY(front.thread()->getDataLogging(1));
        // The thread is ended while the front still exists and before the default connection is
        // closed below.
        front.endLoggingThread();
    }
    {
        // Fetches the default connection by name in a block of its own, so this handle is gone
        // before removeDatabase().
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // Static thread state and the environment variable outlast this slot, so both are put back for
    // whatever runs next in the process.
    DataLogThread::resetState();
    qunsetenv("PANEL_ROOT");
}

QTEST_GUILESS_MAIN(tst_LoggingFront)
#include "tst_LoggingFront.moc"
