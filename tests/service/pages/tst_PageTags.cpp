/*
 * Drives one running HMI service through page changes and recipe calls, and checks which tags then
 * take values from a local Modbus server or from internal memory. The tests emit the fake window's
 * signals, change registers directly on the server and wait for the service's tag values to
 * follow. The service, the server and the current page are shared by all tests and not reset
 * between them. Qt Test runs the slots in declaration order, and later tests build on the page,
 * values and database table that earlier ones leave behind.
 */
#include "FakeMainWindow.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "TagNode.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int TcpId = 1;
constexpr int WaitMs = 8000;
// Internal memory address that must read 1 once the pre-read is over. It is read through the
// service, not from the Modbus server.
constexpr int PreReadFinishedRegister = 9248;

enum TagIds {
    ScreenWord = 1,    // screen 2
    NextWord = 2,      // screen 3
    PopupWord = 3,     // popup 4
    MemWord = 4,       // internal, screen 3
    GuardedWord = 5,   // pre-read: screens 5, 6 and 7
    Missing = 99
};

// These numbers are the keys of the page table handed to the service in initTestCase, so both must
// change together.
enum Pages { FirstScreen = 2, NextScreen = 3, Popup = 4 };

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

// Builds the address text of a device tag: holding(20) gives "36#20#-1".
QString holding(int address)
{
    return QStringLiteral("36#%1#-1").arg(address);
}

// Maps a tag id to its server register: tag 1 is at 20, tag 5 at 24. The preset values in
// initTestCase follow this order.
int address(int tagId)
{
    return 19 + tagId;   // device tags at 20..
}

// Describes one 16-bit word without a bit index. Area 1, address 100 and bit -1 are the same three
// numbers as in the text "1#100#-1" of the internal tag, so the tests can write the memory behind
// that tag. Callers pass a length of 2 because the service counts bytes there.
RegAddr memoryWord(int address)
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.bit = -1;
    addr.count = 1;
    return addr;
}

} // namespace

// Page groups, pre-read and recipe queries of the service, on a project with
// one Modbus TCP connection to a libmodbus server.
class tst_PageTags : public QObject
{
    Q_OBJECT

private slots:
    // Keep the order of these slots: screenChangeActivatesPageTags expects a service that has
    // shown no page yet, and recipeQueriesWithoutDatabase drops the table that the recipe tests
    // before it need.
    void initTestCase();
    void cleanupTestCase();

    void screenChangeActivatesPageTags();
    void preReadOfAllPagesEnds();
    void leavingScreenStopsItsPolling();
    void pageInternalTagsAreRegisteredAndRefreshed();
    void popupAddsAndRemovesItsTags();
    void ignoredScreenChanges_data();
    void ignoredScreenChanges();
    void readRecipeTags_data();
    void readRecipeTags();
    void recipeQueries_data();
    void recipeQueries();
    void recipeWriteWaitsForItsOwnTags();
    void recipeQueriesWithoutDatabase();

private:
    bool setServer(int tagId, quint16 value);
    int tagValue(int tagId) const { return m_service->tagValue(tagId).toInt(); }
    // Polling goes on: the value of `tagId` follows two changes on the server.
    bool pollingContinues(int tagId, quint16 first);

    PanelRootDir m_root;
    ModbusTestServer m_tcp;
    ServiceProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
    QTemporaryDir m_dbDir;
    // Not owned here: the pointer is fetched from HMIService after creation, and cleanupTestCase
    // shuts the service down through its static calls.
    HMIService *m_service = nullptr;
};

// Changes the register on the server side, bypassing the service, so a tag shows the new value
// only after the service has read it.
bool tst_PageTags::setServer(int tagId, quint16 value)
{
    return m_tcp.setValues(ModbusTestServer::HoldingRegisters, address(tagId), { value });
}

bool tst_PageTags::pollingContinues(int tagId, quint16 first)
{
    // Two values are needed because the first could still be picked up by a read already under
    // way, while the second calls for a further one. A call with 210 leaves the tag at 211, so
    // repeating it with the same start still begins with a real change. The cast keeps both list
    // elements quint16, since first + 1 is an int.
    for (quint16 value : { first, quint16(first + 1) }) {
        if (!setServer(tagId, value))
            return false;
        if (!QTest::qWaitFor([&] { return tagValue(tagId) == value; }, WaitMs))
            return false;
    }
    return true;
}

void tst_PageTags::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(m_dbDir.isValid());
    // Five values fill registers 20 to 24. The 0 at 23 is only a filler for tag 4, which lives in
    // internal memory.
    QVERIFY2(m_tcp.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20,
                                                          { 201, 301, 401, 0, 501 }) }),
             qPrintable(m_tcp.errorString()));
    // The port is asked from the running server, so startTcp has to come first.
    const QJsonArray properties{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                 pair("Port", m_tcp.tcpPort()), pair("timeout", 300), pair("resendCounts", 0) };
    const QJsonArray records{ QJsonObject{ { "id", TcpId }, { "name", "TCP PLC" }, { "port", "Ethernet" },
                                           { "driver", "MODBUS TCP/IP" }, { "properties", properties } } };
    m_project.tags = {
        ServiceProject::tag(ScreenWord, TagType_UInt16, TcpId, holding(address(ScreenWord))),
        ServiceProject::tag(NextWord, TagType_UInt16, TcpId, holding(address(NextWord))),
        ServiceProject::tag(PopupWord, TagType_UInt16, TcpId, holding(address(PopupWord))),
        ServiceProject::tag(MemWord, TagType_UInt16, 0, QStringLiteral("1#100#-1")),
        ServiceProject::tag(GuardedWord, TagType_UInt16, TcpId, holding(address(GuardedWord))),
    };
    // The list holds the tags in id order starting at 1, so index 4 is tag 5. Inserting a tag out
    // of order would mark the wrong one.
    m_project.tags[GuardedWord - 1].writeGuarded = 1;
    QString error;
    QVERIFY2(m_project.write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } },
                             &error),
             qPrintable(error));
    QVERIFY(m_project.registerResources());

    HMIMetaInfo::setPreReadType(1);
    QHash<int, QList<int>> screens;
    // Tag 99 is not defined in the project; listing it here checks that an unknown id does not
    // keep the page's other tags from being read.
    screens.insert(FirstScreen, { ScreenWord, Missing });
    screens.insert(NextScreen, { NextWord, MemWord });
    screens.insert(Popup, { PopupWord });
    // No test shows pages 5 to 7, so showing a page can never be what brings this tag its value.
    for (int page : { 5, 6, 7 })
        screens.insert(page, { GuardedWord });
    HMIService::createHMIService(false, m_project.path(), &m_window, &m_alarmManager, {}, screens);
    m_service = HMIService::getHMIService();
    QVERIFY(m_service);
}

void tst_PageTags::cleanupTestCase()
{
    // The service is stopped before its project resources are unregistered and the database
    // connection is removed.
    HMIService::stop();
    HMIService::setClean();
    HMIMetaInfo::setClean();
    m_project.unregisterResources();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_PageTags::screenChangeActivatesPageTags()
{
    // No page has been shown so far, hence the tag must not be connected yet.
    QCOMPARE(bool(m_service->tagNode(ScreenWord)->connected), false);
    emit m_window.screenChanged(FirstScreen, false);
    // Compared without waiting: the page change has to take effect within the emit itself.
    QCOMPARE(m_service->getCurrentPageId(), int(FirstScreen));
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(ScreenWord), 201, WaitMs);
    QVERIFY(pollingContinues(ScreenWord, 210));
}

void tst_PageTags::preReadOfAllPagesEnds()
{
    // The guarded tag stands on three pages that are not shown: the first
    // screen change pre-reads it, and its first value ends the pre-read.
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(GuardedWord), 501, WaitMs);
    quint16 word = 0;
    RegAddr addr = memoryWord(PreReadFinishedRegister);
    // Both the byte count and the value must match. As word starts at 0, a read that delivers
    // nothing cannot pass.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->readInternalRegisters(addr, &word, 2) == 2 && word == 1, WaitMs);
    QVERIFY(HMIMetaInfo::preReadFinished());
}

void tst_PageTags::leavingScreenStopsItsPolling()
{
    emit m_window.screenChanged(NextScreen, false);
    QCOMPARE(m_service->getCurrentPageId(), int(NextScreen));
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(NextWord), 301, WaitMs);
    const int before = tagValue(ScreenWord);
    QVERIFY(setServer(ScreenWord, 299));
    // The two changes followed on screen 3 give the service time to poll after 299 was written. If
    // screen 2 were still polled, its tag would have left the old value by then.
    QVERIFY(pollingContinues(NextWord, 310));
    QCOMPARE(tagValue(ScreenWord), before);
}

void tst_PageTags::pageInternalTagsAreRegisteredAndRefreshed()
{
    // While screen 2 is shown the internal tag of screen 3 is not watched.
    emit m_window.screenChanged(FirstScreen, false);
    const quint16 first = 55;
    RegAddr addr = memoryWord(100);
    QCOMPARE(m_service->writeInternalRegisters(addr, &first, 2, false), 2);
    QVERIFY(pollingContinues(ScreenWord, 220));
    // The polling just checked gave the service time to notice the 55 in memory, so a watched tag
    // would show it here.
    QVERIFY(tagValue(MemWord) != first);

    // Showing screen 3 refreshes it at once from the memory...
    emit m_window.screenChanged(NextScreen, false);
    // No wait here on purpose: the refresh must be done when the emit returns. The later change to
    // 66 may take its time and is waited for.
    QCOMPARE(tagValue(MemWord), int(first));
    // ...and keeps it registered for later memory changes.
    const quint16 second = 66;
    QCOMPARE(m_service->writeInternalRegisters(addr, &second, 2, false), 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(MemWord), int(second), WaitMs);
}

void tst_PageTags::popupAddsAndRemovesItsTags()
{
    // Relies on the previous test having left screen 3 shown, which is also the page that must
    // return when the popup hides.
    QCOMPARE(m_service->getCurrentPageId(), int(NextScreen));
    emit m_window.popupAboutToShow(Popup, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->getCurrentPageId(), int(Popup), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(PopupWord), 401, WaitMs);
    QVERIFY(pollingContinues(PopupWord, 410));
    // The screen under the popup stays polled.
    QVERIFY(pollingContinues(NextWord, 320));

    emit m_window.popupAboutToHide(Popup, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->getCurrentPageId(), int(NextScreen), WaitMs);
    // A cycle already under way as the popup went keeps its list: the
    // screen's own cycles first, then the popup's word must stay.
    QVERIFY(pollingContinues(NextWord, 330));
    const int before = tagValue(PopupWord);
    QVERIFY(setServer(PopupWord, 499));
    QVERIFY(pollingContinues(NextWord, 340));
    QCOMPARE(tagValue(PopupWord), before);
}

void tst_PageTags::ignoredScreenChanges_data()
{
    // In all rows the service must stay on screen 3 and keep polling it, whether the page is
    // already shown or its id is not positive.
    QTest::addColumn<int>("pageId");
    QTest::newRow("current screen") << int(NextScreen);
    QTest::newRow("page 0") << 0;
    QTest::newRow("negative page") << -3;
}

void tst_PageTags::ignoredScreenChanges()
{
    QFETCH(int, pageId);
    emit m_window.screenChanged(pageId, false);
    QCOMPARE(m_service->getCurrentPageId(), int(NextScreen));
    QVERIFY(pollingContinues(NextWord, 340));
}

void tst_PageTags::readRecipeTags_data()
{
    QTest::addColumn<bool>("splitArrays");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<int>("value");
    // Each row uses its own value, so a value left by the previous row cannot satisfy the next
    // one.
    QTest::newRow("split, waiting") << true << true << 420;
    QTest::newRow("split, not waiting") << true << false << 421;
    QTest::newRow("one by one") << false << false << 422;
}

void tst_PageTags::readRecipeTags()
{
    // The popup's tag is not polled: only the recipe read brings its value.
    QFETCH(bool, splitArrays);
    QFETCH(bool, wait);
    QFETCH(int, value);
    QVERIFY(setServer(PopupWord, quint16(value)));
    // The unknown tag 99 in the list must not prevent the read of the valid one. The timed compare
    // that follows serves all rows, whether the call waits or returns at once.
    m_service->readRecipeTags({ PopupWord, Missing }, splitArrays, wait);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(PopupWord), value, WaitMs);
}

void tst_PageTags::recipeQueries_data()
{
    QTest::addColumn<int>("recipeId");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("readFinished");
    QTest::addColumn<int>("readState");
    QTest::newRow("read tags") << 1 << true << true << 0;
    // Recipe 2 lists tag 99 first. It counts as not connected, yet its read counts as finished,
    // with state 3. Recipe 4 has no rows and gives the same results as a recipe whose tags are all
    // fine.
    QTest::newRow("first tag missing") << 2 << false << true << 3;
    QTest::newRow("internal tag") << 3 << true << true << 0;
    QTest::newRow("no rows") << 4 << true << true << 0;
}

void tst_PageTags::recipeQueries()
{
    QFETCH(int, recipeId);
    QFETCH(bool, connected);
    QFETCH(bool, readFinished);
    QFETCH(int, readState);
    // Only the first row finds the default connection closed and creates the table; later rows and
    // the following tests reuse it. cleanupTestCase removes the connection.
    if (!QSqlDatabase::database().isOpen()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_dbDir.filePath(QStringLiteral("recipe.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("create table Elements (RecipeId integer, TagId integer)")));
        QVERIFY(query.exec(QStringLiteral("insert into Elements values (1, 1), (1, 2), (2, 99), (2, 1), (3, 4)")));
    }
    QCOMPARE(m_service->isRecipeConnected(recipeId), connected);
    QCOMPARE(m_service->recipeTagsReady(recipeId, 0), connected ? 1 : 0);
    QCOMPARE(m_service->isRecipeReadFinished(recipeId), readFinished);
    QCOMPARE(m_service->recipeReadState(recipeId), readState);
    // No write is pending.
    QVERIFY(m_service->isRecipeWriteFinished(recipeId));
}

void tst_PageTags::recipeWriteWaitsForItsOwnTags()
{
    // Recipe 3 holds tag 4, which its recipe item registered as a manage tag:
    // the pending write of tag 4 keeps recipe 3 unfinished, and concerns no
    // other recipe.
    m_service->addRecipeManageTag(MemWord);
    UDRuntime::TagNode *node = m_service->tagNode(MemWord);
    QVERIFY(node);
    const UDRuntime::Error before = node->writeError;
    // The error is set by hand to stand for a pending write of tag 4, without any real write.
    node->writeError = UDRuntime::Error(1, 4);
    const bool own = m_service->isRecipeWriteFinished(3);
    const bool other = m_service->isRecipeWriteFinished(1);
    // The results are kept in variables and the node is restored before the checks, because a
    // failing QVERIFY returns at once and would leave the changed error to later tests.
    node->writeError = before;
    QVERIFY(!own);
    QVERIFY(other);
    QVERIFY(m_service->isRecipeWriteFinished(3));
}

void tst_PageTags::recipeQueriesWithoutDatabase()
{
    // A failing query (table gone) is reported, never taken as success.
    QSqlQuery drop(QSqlDatabase::database());
    // This has to stay the last test: the table is created only while the connection is closed, so
    // it would not come back.
    QVERIFY(drop.exec(QStringLiteral("drop table Elements")));
    m_service->addRecipeManageTag(1);
    QVERIFY(!m_service->isRecipeConnected(1));
    QCOMPARE(m_service->recipeTagsReady(1, 0), 0);
    QVERIFY(!m_service->isRecipeReadFinished(1));
    QVERIFY(!m_service->isRecipeWriteFinished(1));
    // State 0 is also what a finished read gives in recipeQueries, so only isRecipeReadFinished
    // tells the failed query from success.
    QCOMPARE(m_service->recipeReadState(1), 0);
}

// The class is declared in this source file, so the generated moc code must be included after it.
QTEST_MAIN(tst_PageTags)
#include "tst_PageTags.moc"
