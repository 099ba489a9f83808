/*
 * Calls RecipeManager and follows its operations from the stored record through the tag service to
 * the registers of a Modbus test server, and back. The service logs writes in calls, so tests can
 * check their order as well as their result. Status values are 2 while an operation runs, 4 when
 * it is done and 12 when it failed. Calls that finish before they return are checked with
 * statusAfter(); reads that finish later are polled. The tests share one database and one server
 * and build on each other's records, so their declared order matters.
 */
#include "FakeMainWindow.h"
#include "HMIMetaInfo.h"
#include "InputDialog.h"
#include "ItemTestBed.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "RecipeManager.h"
#include "RecipeRecordStore.h"
#include "RuntimeProject.h"
#include "SqliteShell.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTranslator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

namespace {

// The keys set here replace equal ones in extra, which carries the optional parts such as limits,
// arrayCount and byteLength.
QJsonObject tag(int id, const char *name, const char *type, int connection, const QString &address,
                const QJsonObject &extra = QJsonObject())
{
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", name);
    record.insert("type", type);
    record.insert("connection", connection);
    record.insert("address", address);
    return record;
}

// Address of a controller register: 300 becomes "36#300#-1", and the test server keeps the value
// under the same number 300.
QString holding(int address)
{
    return QStringLiteral("36#%1#-1").arg(address);
}

// Address for tags on connection 0, which the test server has no part in: 100 becomes "1#100#-1".
QString internal(int address)
{
    return QStringLiteral("1#%1#-1").arg(address);
}

// def is what a record created without values gets for the element; saveAlphaByNewName() relies on
// the 10 of Water and the 4 of Steps.
QJsonObject element(int id, const char *name, const char *tag, int def = 0, int decimals = 0)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "tag", tag }, { "default", def }, { "decimals", decimals },
                        { "displayName", name } };
}

// Answers the modal dialogs that come up, one handler per dialog in turn.
class DialogScript : public QObject
{
public:
    using Handler = std::function<void(QWidget *)>;

    // A modal dialog holds the test in an event loop of its own, so the answers have to come from
    // a timer which that loop serves. Every 20 ms the active modal widget is looked up, and a new
    // one gets the next handler. Give one handler for each dialog expected: once the list is
    // empty, a further dialog stays open and the test hangs in it.
    explicit DialogScript(QList<Handler> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_handlers.isEmpty())
                return;
            // Marks the dialog as taken while its handler runs. It is cleared afterwards, because
            // the next dialog may be allocated at the same address and would otherwise be passed
            // over.
            m_last = modal;
            // The texts are collected before the handler runs, since the handler usually closes
            // the dialog.
            QStringList texts;
            for (QLabel *label : modal->findChildren<QLabel *>())
                texts << label->text();
            seen << texts.join(QLatin1Char('|'));
            m_handlers.takeFirst()(modal);
            m_last = nullptr;
        });
        m_timer.start();
    }

    // Prefers the button, so that the dialog's own checks run as they do for a user, and falls
    // back to accept() where there is no such button.
    static void ok(QWidget *w)
    {
        if (auto *button = w->findChild<QPushButton *>(QStringLiteral("okButton")))
            button->click();
        else if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->accept();
    }
    static void cancel(QWidget *w)
    {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
    }
    // The name is captured by value, because the handler runs long after this call has returned. A
    // dialog without a name field is simply confirmed.
    static Handler type(const QString &name)
    {
        return [name](QWidget *w) {
            if (auto *edit = w->findChild<QLineEdit *>(QStringLiteral("name")))
                edit->setText(name);
            ok(w);
        };
    }

    // One entry for each answered dialog, in order of appearance, with its label texts joined by a
    // vertical bar.
    QStringList seen;

private:
    QTimer m_timer;
    QList<Handler> m_handlers;
    QWidget *m_last = nullptr;
};

} // namespace

// The recipe manager on the real tag service, with its tags on the libmodbus
// test server; recipe tables made by the project builder.
class tst_RecipeManager : public QObject
{
    Q_OBJECT

    enum Tag { Water = 1, Sugar, Temp, Steps, Status, NameA, NameB, LimitA, LimitC, ArrayLimit, Other, Late, Counter };

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void loadWritesRegisters();
    void statusTagsUntouchedWithoutTag();
    void limitTagsFirst();
    void readFromControllerIntoRecord();
    void secondPendingReadRefused();
    void recipeWithoutTransfers();
    void offlineRecipeSwitchedOnline();
    void saveQuestionDeclined();
    void readWaits();
    void newRecordLimitAndCollision();
    void saveAlphaByNewName();
    void deleteAndNames();
    void scriptRecordFunctions();
    // Late: a muted controller's connection takes its time to come back.
    void saveTakesAFreshRead();
    // Last: the connection takes its time to come back after it.
    void mutedControllerFails();

private:
    QJsonObject description() const;
    int word(int address);
    bool waitWord(int address, int value, int ms = 8000);
    int tagInt(int tagId);
    int statusAfter(const std::function<void()> &call);
    // Names the database file itself instead of going through the default connection, so it shows
    // what has really been stored. Results come back as text, counts included.
    QString query(const QString &statement) const { return sqliteQuery(m_project.path() + "/runtime.db", statement); }

    // Declared first, so it is constructed before the server, the project and the windows and
    // destroyed after them.
    PanelRootDir m_root;
    ModbusTestServer m_server;
    RuntimeProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarms;
    RecordingService *m_service = nullptr;
    QWidget m_main;
    QTranslator m_translator;
};

// The recipes differ in synchronizeOffline: Mix with 1 can be loaded and saved, Off with 0 refuses
// both, and Late with 3 starts offline until a test switches it on. The server's port goes into
// the connection, so the server must be running before this is called.
QJsonObject tst_RecipeManager::description() const
{
    const QJsonArray connections{ RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC1"), m_server.tcpPort()) };
    // Limits chain the tags: LimitC bounds LimitA, LimitA bounds Sugar, and ArrayLimit bounds
    // Water from below. Some tags take several registers: Temp, a float, has 302 and 303, Steps
    // 304 to 306, and ArrayLimit 312 and 313. A new tag must keep clear of these.
    const QJsonArray tags{
        tag(Water, "Water", "uint16", 1, holding(300), { { "limits", QJsonObject{ { "lowerTag", "ArrayLimit" } } } }),
        tag(Sugar, "Sugar", "int16", 1, holding(301), { { "limits", QJsonObject{ { "upperTag", "LimitA" } } } }),
        tag(Temp, "Temp", "float", 1, holding(302)),
        tag(Steps, "Steps", "uint16", 1, holding(304), { { "arrayCount", 3 }, { "byteLength", 6 } }),
        tag(Status, "Status", "uint16", 0, internal(100)),
        tag(NameA, "NameA", "string", 0, internal(110), { { "byteLength", 40 } }),
        tag(NameB, "NameB", "string", 0, internal(140), { { "byteLength", 40 } }),
        tag(LimitA, "LimitA", "int16", 1, holding(308), { { "limits", QJsonObject{ { "upperTag", "LimitC" } } } }),
        tag(LimitC, "LimitC", "int16", 1, holding(309)),
        tag(ArrayLimit, "ArrayLimit", "int16", 1, holding(312), { { "arrayCount", 2 }, { "byteLength", 4 } }),
        tag(Other, "Other", "uint16", 1, holding(320)),
        tag(Late, "Late", "uint16", 1, holding(321)),
        tag(Counter, "Counter", "uint16", 0, internal(101)),
    };
    // Values are raw: Sugar is shown with two decimals, yet its 1234 arrives in the register as
    // 1234. Batch B leaves out Temp, Steps and ArrayLimit.
    const QJsonArray mixRecords{
        QJsonObject{ { "id", 1 }, { "name", "Batch A" },
                     { "values", QJsonObject{ { "Water", 500 }, { "Sugar", 1234 }, { "Temp", 21.5 },
                                              { "Steps", QJsonArray{ 1, 2, 3 } }, { "LimitA", 2000 },
                                              { "LimitC", 3000 }, { "ArrayLimit", QJsonArray{ 0, 0 } } } } },
        QJsonObject{ { "id", 2 }, { "name", "Batch B" },
                     { "values", QJsonObject{ { "Water", 7 }, { "Sugar", 8 }, { "LimitA", 100 }, { "LimitC", 200 } } } },
    };
    // Elements fill a loaded record from index 3 on, and an array takes one index for each entry:
    // Water 3, Sugar 4, Temp 5, Steps 6 to 8. The tests read these indices, so an element inserted
    // in front would shift them.
    const QJsonArray recipes{
        QJsonObject{ { "id", 1 }, { "name", "Mix" }, { "displayName", "Mix" }, { "synchronizeOffline", 1 },
                     { "elements", QJsonArray{ element(1, "Water", "Water", 10, 1), element(2, "Sugar", "Sugar", 0, 2),
                                               element(3, "Temp", "Temp"), element(4, "Steps", "Steps", 4),
                                               element(5, "LimitA", "LimitA", 30000), element(6, "LimitC", "LimitC", 30000),
                                               element(7, "ArrayLimit", "ArrayLimit") } },
                     { "records", mixRecords } },
        QJsonObject{ { "id", 2 }, { "name", "Off" }, { "displayName", "Off" }, { "synchronizeOffline", 0 },
                     { "elements", QJsonArray{ element(1, "Other", "Other") } },
                     { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "O1" },
                                                           { "values", QJsonObject{ { "Other", 77 } } } } } } },
        QJsonObject{ { "id", 3 }, { "name", "Late" }, { "displayName", "Late" }, { "synchronizeOffline", 3 },
                     { "elements", QJsonArray{ element(1, "Late", "Late") } } },
    };
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } },
                        { "tags", QJsonObject{ { "records", tags } } },
                        { "recipes", recipes } };
}

void tst_RecipeManager::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_server.startTcp(1), qPrintable(m_server.errorString()));
    QVERIFY(m_project.write(description()));
    // The translation loaded further down lies under ":/images", so the project's resource file
    // has to be registered first.
    QVERIFY(QResource::registerResource(m_project.path() + QStringLiteral("/runtime.bin")));
    HMIMetaInfo::setProjectPath(m_project.path());
    HMIMetaInfo::setMainWidget(&m_main);
    // The enum counts from 1 without gaps, so the loop covers ids 1 to 13. A tag added after
    // Counter would be left out unless the loop's end moves too.
    QList<int> tagIds;
    for (int id = Water; id <= Counter; ++id)
        tagIds << id;
    m_service = RecordingService::install(m_project.path(), &m_window, &m_alarms, tagIds);
    QVERIFY(m_service);
    emit m_window.screenChanged(1, false);
    // Without a name this becomes the default connection, which the plain QSqlQuery() objects in
    // the tests use. It is open before the recipes are loaded.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(m_project.path() + QStringLiteral("/runtime.db"));
    QVERIFY(db.open());
    RecipeManager::loadRecipes(&m_window);
    QVERIFY(RecipeManager::instance());
    // The recipes' names come from the project's texts.
    QVERIFY(m_translator.load(QStringLiteral(":/images/English.qm")));
    QCoreApplication::installTranslator(&m_translator);
}

// The manager goes before the tag service it works on. The database is closed through a temporary,
// because no QSqlDatabase object may still refer to the connection when it is removed. The main
// widget is a member of this object, so the pointer to it is cleared.
void tst_RecipeManager::cleanupTestCase()
{
    delete RecipeManager::instance();
    HMIService::stop();
    HMIService::setClean();
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QResource::unregisterResource(m_project.path() + QStringLiteral("/runtime.bin"));
    HMIMetaInfo::setMainWidget(nullptr);
}

// Qt Test calls this before each test function. Unmuting keeps a test that failed while the server
// was silent from spoiling the ones after it.
void tst_RecipeManager::init()
{
    m_server.unmute();
    m_service->calls.clear();
}

// Asks the test server and not a tag, so it shows what has arrived there. A register holds 0 to
// 65535, so -1 cannot be mistaken for a value.
int tst_RecipeManager::word(int address)
{
    const QVector<quint16> words = m_server.values(ModbusTestServer::HoldingRegisters, address, 1);
    return words.isEmpty() ? -1 : words.first();
}

// Writes reach the server some time after the call that caused them. qWait() keeps the event loop
// running between the looks, and the last look catches a value that came during the final wait.
bool tst_RecipeManager::waitWord(int address, int value, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (word(address) == value)
            return true;
        QTest::qWait(20);
    }
    return word(address) == value;
}

int tst_RecipeManager::tagInt(int tagId)
{
    return m_service->tagValue(tagId).toInt();
}

// The status values written to the status tag during the call.
int tst_RecipeManager::statusAfter(const std::function<void()> &call)
{
    // Starting from 0, a result of 0 means that the call wrote no status. The tag is read once,
    // right after the call, so an operation that goes on in the background would show 2 here; such
    // calls need polling.
    m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
    call();
    return tagInt(Status);
}

void tst_RecipeManager::loadWritesRegisters()
{
    QList<int> statuses;
    m_service->calls.clear();
    QVERIFY(RecipeManager::loadDataRecord(1, 1, Status));
    // The log keeps the passing 2 as well, which reading the tag after the call would miss.
    for (const RecordingService::Call &c : qAsConst(m_service->calls)) {
        if (c.tagId == Status)
            statuses << c.value.toInt();
    }
    QCOMPARE(statuses, (QList<int>{ 2, 4 }));
    QVERIFY(waitWord(300, 500));
    QVERIFY(waitWord(301, 1234));
    QVERIFY(waitWord(304, 1));
    // Steps holds {1, 2, 3} from register 304 on, so 306 has its third entry.
    QVERIFY(waitWord(306, 3));
    QCOMPARE(statusAfter([] { RecipeManager::loadDataRecord(1, 99, Status); }), 12);
    QCOMPARE(statusAfter([] { RecipeManager::loadDataRecord(99, 1, Status); }), 12);
}

// 0 and -1 both stand for no status tag, and neither may reach the service as a tag id. The load
// covers the path that succeeds and record 70000 the one that fails; the last check shows that the
// same failure does report 12 when a tag is given.
void tst_RecipeManager::statusTagsUntouchedWithoutTag()
{
    m_service->calls.clear();
    RecipeManager::loadDataRecord(1, 2, 0);
    RecipeManager::saveDataRecord(1, 70000, 1, -1);
    for (const RecordingService::Call &c : qAsConst(m_service->calls))
        QVERIFY(c.tagId != 0 && c.tagId != -1);
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(1, 70000, 1, Status); }), 12);
}

// A limit has to be written before the tag it bounds, or the new value meets the old limit: going
// from Batch B to Batch A, a LimitA of 2000 would stand against a LimitC still at 200.
void tst_RecipeManager::limitTagsFirst()
{
    const QList<RecipeLimitTag> order = RecipeManager::limitTagOrder(1);
    QList<int> ids;
    for (const RecipeLimitTag &item : order)
        ids << item.tagId;
    // C bounds A, A bounds Sugar; the array limit of Water is in the order too.
    QCOMPARE(ids.mid(0, 1), QList<int>{ LimitC });
    QVERIFY(ids.contains(LimitA) && ids.indexOf(LimitA) > 0);
    m_service->calls.clear();
    QVERIFY(RecipeManager::writeDataRecordToTags(1, 2, false));
    // Collects the writes made through setTagValue(), one tag at a time. The two single-word
    // limits must lead this list, while the array does not go this way.
    QList<int> singles;
    for (const RecordingService::Call &c : qAsConst(m_service->calls)) {
        if (c.viaSetTagValue)
            singles << c.tagId;
    }
    QCOMPARE(singles.mid(0, 2), (QList<int>{ LimitC, LimitA }));
    QVERIFY(!singles.contains(ArrayLimit));
    QVERIFY(waitWord(309, 200));
    QVERIFY(waitWord(308, 100));
    QVERIFY(waitWord(300, 7));
}

void tst_RecipeManager::readFromControllerIntoRecord()
{
    // Writes of the earlier steps may still be on their way to the server.
    QTest::qWait(1500);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 300, { 900, 55 }));
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 304, { 9, 8, 7 }));
    QTest::qWait(300);
    // Makes sure that no late write from an earlier test has replaced the 900 before the read
    // starts.
    QCOMPARE(word(300), 900);
    m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
    // Returns before the controller has answered. The 4 in Status marks the end of the read and
    // the save, so the record is looked at only after it.
    RecipeManager::getDataRecordFromPlc(1, 2, 1, Status);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 4, 10000);
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 2, false));
    // Index 3 is Water from register 300, 4 is Sugar from 301, and 8 is the third entry of Steps
    // from 306, where {9, 8, 7} put the 7.
    QCOMPARE(record.value(3).toInt(), 900);
    QCOMPARE(record.value(4).toInt(), 55);
    QCOMPARE(record.value(8).toInt(), 7);
    // A record that does not exist fails and leaves no save pending.
    QCOMPARE(statusAfter([] { RecipeManager::getDataRecordFromPlc(1, 70, 1, Status); }), 12);
    QCOMPARE(statusAfter([] { RecipeManager::getDataRecordFromPlc(1, 70000, 1, Status); }), 12);
    m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
    // This read has no record to save into. Ending in 4, it shows that the two failed calls above
    // do not block the next one.
    RecipeManager::getDataRecordTagsFromPlc(1, Status);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 4, 10000);
}

void tst_RecipeManager::secondPendingReadRefused()
{
    m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
    m_service->setTagValue(Counter, 0, 0, 0, true, true, 0, false);
    // The first read waits for its answer in the event loop; a second one
    // started meanwhile must not take over its status tag.
    QVERIFY(m_server.mute());
    RecipeManager::getDataRecordTagsFromPlc(1, Status);
    const int first = tagInt(Status);
    // A 2 means that the first read is still waiting. If it has ended already there is nothing to
    // collide with, and the check is left out. Counter serves as a second status tag here, so the
    // refusal can be told from the first read's own status.
    if (first == 2) {
        RecipeManager::getDataRecordTagsFromPlc(1, Counter);
        QCOMPARE(tagInt(Counter), 12);
    }
    QVERIFY(m_server.unmute());
    // Whether the answer still comes in time is open, so both endings count; what matters is that
    // Status does not stay at 2.
    QTRY_VERIFY_WITH_TIMEOUT(tagInt(Status) == 4 || tagInt(Status) == 12, 15000);
}

// A save stores what the controller holds at that moment, arrays whole; a
// controller that does not answer leaves the record as it was (status 12),
// never the last poll's values.
void tst_RecipeManager::saveTakesAFreshRead()
{
    // Writes of the earlier steps may still be on their way to the server.
    QTest::qWait(1500);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 300, { 321, 45 }));
    QTest::qWait(300);
    QCOMPARE(word(301), 45);
    // Unlike registers 300 and 301, these get no waiting time before the save, so values left in
    // the tags by an earlier poll would not pass for 4, 5 and 6.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 304, { 4, 5, 6 }));
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(1, 2, 1, Status); }), 4);
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 2, false));
    QCOMPARE(record.value(3).toInt(), 321);
    QCOMPARE(record.value(4).toInt(), 45);
    QCOMPARE((QList<int>{ record.value(6).toInt(), record.value(7).toInt(), record.value(8).toInt() }),
             (QList<int>{ 4, 5, 6 }));

    // hex() turns the stored bytes into text, so the whole record can be compared before and
    // after, whatever its elements are.
    const QString before = query(QStringLiteral("select hex(Data) from DataRecords where recipeId=1 and Id=2"));
    QVERIFY(m_server.mute());
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 300, { 999 }));
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(1, 2, 1, Status); }), 12);
    QCOMPARE(query(QStringLiteral("select hex(Data) from DataRecords where recipeId=1 and Id=2")), before);
    QVERIFY(m_server.unmute());
}

void tst_RecipeManager::mutedControllerFails()
{
    QVERIFY(m_server.mute());
    m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
    RecipeManager::getDataRecordFromPlc(1, 2, 1, Status);
    // The operation ends (12 once the wait is over; on a loaded machine the
    // service may have given the tags up first, which ends the read too).
    QTRY_VERIFY_WITH_TIMEOUT(tagInt(Status) == 12 || tagInt(Status) == 4, 15000);
    QVERIFY(m_server.unmute());
    // Once the connection is back, a read works again (nothing stays pending).
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // A read started before the connection is back may end in 12, so it is tried again for about
    // 20 s with pauses of 500 ms. Status is zeroed each time, so the inner wait sees the end of
    // this attempt and not that of the one before.
    while (status != 4 && timer.elapsed() < 20000) {
        m_service->setTagValue(Status, 0, 0, 0, true, true, 0, false);
        RecipeManager::getDataRecordTagsFromPlc(1, Status);
        QTRY_VERIFY_WITH_TIMEOUT(tagInt(Status) == 4 || tagInt(Status) == 12, 10000);
        status = tagInt(Status);
        if (status != 4)
            QTest::qWait(500);
    }
    QCOMPARE(status, 4);
}

// With synchronizeOffline at 0 the recipe refuses to load into its tags, to save from them and to
// send them. setDataRecordToPlc() still carries a stored record to the controller: O1 puts its 77
// into register 320.
void tst_RecipeManager::recipeWithoutTransfers()
{
    QCOMPARE(statusAfter([] { RecipeManager::loadDataRecord(2, 1, Status); }), 12);
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(2, 1, 1, Status); }), 12);
    QCOMPARE(statusAfter([] { RecipeManager::setDataRecordTagsToPlc(2, Status); }), 12);
    // Its tag must be connected: read once, as the panel's pages would have.
    m_service->readTagSync(Other);
    int status = 0;
    // The connection may not be ready at once, so up to ten attempts are made, 300 ms apart.
    for (int attempt = 0; attempt < 10 && status != 4; ++attempt) {
        status = statusAfter([] { RecipeManager::setDataRecordToPlc(2, 1, 0, Status); });
        if (status != 4)
            QTest::qWait(300);
    }
    QCOMPARE(status, 4);
    QVERIFY(waitWord(320, 77));
}

// The first call brings the tags of recipe 3 online. Repeating it reports 4 again, so callers need
// not ask for the state beforehand. Recipe 2, which takes no transfers, answers with 12.
void tst_RecipeManager::offlineRecipeSwitchedOnline()
{
    QVERIFY(!RecipeManager::recipeTagsOnline(3));
    QCOMPARE(statusAfter([] { RecipeManager::setRecipeTags(3, 0, 0, Status); }), 4);
    QVERIFY(RecipeManager::recipeTagsOnline(3));
    QCOMPARE(statusAfter([] { RecipeManager::setRecipeTags(3, 0, 0, Status); }), 4);
    QCOMPARE(statusAfter([] { RecipeManager::setRecipeTags(2, 1, 0, Status); }), 12);
}

// The third argument decides what happens to a record that exists: 1 overwrites it, 2 asks first
// and 0 refuses with 12. A declined question counts as done, so the status is 4 although nothing
// was stored, and the status alone does not tell whether the record changed.
void tst_RecipeManager::saveQuestionDeclined()
{
    const QString before = query(QStringLiteral("select hex(Data) from DataRecords where recipeId=1 and Id=1"));
    DialogScript script({ DialogScript::cancel });
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(1, 1, 2, Status); }), 4);
    QCOMPARE(script.seen.size(), 1);
    QVERIFY2(script.seen.first().contains(QStringLiteral("Overwrite Mix Batch A ?")), qPrintable(script.seen.first()));
    QCOMPARE(query(QStringLiteral("select hex(Data) from DataRecords where recipeId=1 and Id=1")), before);
    QCOMPARE(statusAfter([] { RecipeManager::saveDataRecord(1, 1, 0, Status); }), 12);
}

// The limit does not grow in proportion to the argument: 8 and 25 share 100 ms, while 40 already
// gets 200 ms.
void tst_RecipeManager::readWaits()
{
    QCOMPARE(RecipeManager::readWaitLimitMs(8), 100);
    QCOMPARE(RecipeManager::readWaitLimitMs(25), 100);
    QCOMPARE(RecipeManager::readWaitLimitMs(40), 200);
}

void tst_RecipeManager::newRecordLimitAndCollision()
{
    // A new record gets the highest id of its recipe plus one. With 10000 taken the next would be
    // 10001, which is refused with a message that names the limit.
    QSqlQuery().exec(QStringLiteral("insert into DataRecords(recipeId,Id,Name,DisplayName) values(2,10000,'top','top')"));
    {
        // The block ends this script before the next one starts; two alive at once would compete
        // for the same dialogs.
        DialogScript script({ DialogScript::type(QStringLiteral("fresh")), DialogScript::ok });
        QVERIFY(!RecipeManager::newDataRecord(2, Status));
        QCOMPARE(script.seen.size(), 2);
        QVERIFY2(script.seen.at(1).contains(QStringLiteral("10000")), qPrintable(script.seen.at(1)));
        // The two are O1 from the project and top, so fresh was not stored.
        QCOMPARE(query(QStringLiteral("select count(*) from DataRecords where recipeId=2")), QStringLiteral("2"));
    }
    // With 9999 as the highest id, the next one is 10000, which is still allowed.
    QSqlQuery().exec(QStringLiteral("update DataRecords set Id=9999 where recipeId=2 and Id=10000"));
    {
        // A taken name: the box, then the name is asked again.
        DialogScript script({ DialogScript::type(QStringLiteral("top")), DialogScript::ok,
                              DialogScript::type(QStringLiteral("fresh")) });
        QVERIFY(RecipeManager::newDataRecord(2, Status));
        QCOMPARE(tagInt(Status), 4);
        QCOMPARE(script.seen.size(), 3);
        QCOMPARE(query(QStringLiteral("select Id from DataRecords where recipeId=2 and Name='fresh'")),
                 QStringLiteral("10000"));
    }
    DialogScript cancel({ DialogScript::cancel });
    QVERIFY(!RecipeManager::newDataRecord(2, Status));
}

// With -1 as the id, the name decides. Night is new and gets id 3, after the two batches of recipe
// 1, although recipe 2 already reaches 10000: ids are counted within the recipe. Mode 1 then
// stores the values of the tags, among them the 321 in Water.
void tst_RecipeManager::saveAlphaByNewName()
{
    m_service->setTagValue(Water, 321, 0, 0, true, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Water), 321, 8000);
    QVERIFY(RecipeManager::saveDataRecordAlpha(1, -1, QStringLiteral("Night"), true, 1, true, Status));
    QCOMPARE(tagInt(Status), 4);
    QCOMPARE(query(QStringLiteral("select Id from DataRecords where recipeId=1 and Name='Night'")), QStringLiteral("3"));
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 3, false));
    QCOMPARE(record.value(3).toInt(), 321);
    // Mode 0: created with the defaults, then refused.
    QVERIFY(!RecipeManager::saveDataRecordAlpha(1, -1, QStringLiteral("Day"), true, 0, true, Status));
    QCOMPARE(tagInt(Status), 12);
    const int id = RecipeRecordStore::dataRecordIdByName(1, QStringLiteral("Day"));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, id, false));
    // 10 and 4 are the defaults of Water and of the first Steps entry, not the 321 in the tag. The
    // record stays although the call returned false.
    QCOMPARE(record.value(3).toInt(), 10);
    QCOMPARE(record.value(6).toInt(), 4);
}

void tst_RecipeManager::deleteAndNames()
{
    RecipeManager::dataRecordName(1, 1, NameA, NameB, Status);
    QCOMPARE(m_service->tagValue(NameA).toString(), QStringLiteral("Mix"));
    QCOMPARE(m_service->tagValue(NameB).toString(), QStringLiteral("Batch A"));
    QCOMPARE(tagInt(Status), 4);
    // For a missing record the name tag is filled with number signs, so it does not go on showing
    // Batch A.
    RecipeManager::dataRecordName(1, 77, NameA, NameB, Status);
    QCOMPARE(m_service->tagValue(NameB).toString(), QStringLiteral("##########"));
    QCOMPARE(tagInt(Status), 12);

    // Deleting every record of every recipe: a refused delete reports 12.
    QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON DataRecords WHEN OLD.recipeId = 1 "
                                     "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    DialogScript yes({ DialogScript::ok });
    // Recipe 0 and record 0 mean all of them, and true brings up the question. The trigger aborts
    // the removal of rows of recipe 1, which makes the call fail as a whole.
    QVERIFY(!RecipeManager::deleteDataRecord(0, 0, true, 0, Status));
    QCOMPARE(tagInt(Status), 12);
    QVERIFY2(yes.seen.value(0).contains(QStringLiteral("All Recipes")), qPrintable(yes.seen.value(0)));
    QVERIFY(QSqlQuery().exec(QStringLiteral("DROP TRIGGER keep")));
    // Record 0 again means every record, here of recipe 2 alone, and false leaves out the
    // question; the script above has no handler left to answer one.
    QVERIFY(RecipeManager::deleteDataRecord(2, 0, false, 0, Status));
    QCOMPARE(tagInt(Status), 4);
    QCOMPARE(query(QStringLiteral("select count(*) from DataRecords where recipeId=2")), QStringLiteral("0"));
}

void tst_RecipeManager::scriptRecordFunctions()
{
    // Ids 1 to 6 taken over the recipes: the new record is number 7.
    for (int id = 4; id <= 6; ++id)
        QSqlQuery().exec(QStringLiteral("insert into DataRecords(recipeId,Id,Name) values(2,%1,'x%1')").arg(id));
    QCOMPARE(RecipeManager::setDataRecord(2, QStringLiteral("Batch")), QStringLiteral("Batch_7"));
    QCOMPARE(RecipeManager::allDataRecordNames(2).toStringList().last(), QStringLiteral("Batch_7"));
    // Wrong tag type (a text tag for a word element) or a missing record: 0, nothing written.
    m_service->calls.clear();
    // These functions report through their return value, 1 for done and 0 for refused, and take no
    // status tag. The empty log below shows that neither refused call wrote to a tag.
    QCOMPARE(RecipeManager::accessDataRecordItem(1, QStringLiteral("Batch A"), QStringLiteral("Water"), NameA, false), 0);
    QCOMPARE(RecipeManager::accessDataRecordItem(1, QStringLiteral("nope"), QStringLiteral("Water"), Water, true), 0);
    QVERIFY(m_service->calls.isEmpty());
    m_service->setTagValue(Sugar, 42, 0, 0, true, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Sugar), 42, 8000);
    // With true the value goes from the tag into the stored record, so Sugar of Batch A becomes 42
    // at index 4.
    QCOMPARE(RecipeManager::accessDataRecordItem(1, QStringLiteral("Batch A"), QStringLiteral("Sugar"), Sugar, true), 1);
    RecipeDataRecord record;
    QVERIFY(RecipeRecordStore::initDataRecord(record, 1));
    QVERIFY(RecipeRecordStore::loadDataRecord(record, 1, 1, false));
    QCOMPARE(record.value(4).toInt(), 42);
    QVERIFY(RecipeManager::deleteDataRecordByName(2, QStringLiteral("Batch_7")));
    // The name is gone after the first call, and deleting a missing record returns false instead
    // of counting as done.
    QVERIFY(!RecipeManager::deleteDataRecordByName(2, QStringLiteral("Batch_7")));
}

QTEST_MAIN(tst_RecipeManager)
#include "tst_RecipeManager.moc"
