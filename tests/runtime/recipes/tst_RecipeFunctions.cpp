/*
 * Feeds comma-separated argument texts and script calls to a real MainWindow on a small generated
 * project and reads the outcome from tags, the record store and exported files. The tests share
 * the one project and window built in initTestCase() and run in the order of their declaration, so
 * values stored by one are met by the next. A status tag tells how an operation ended: 4 for done,
 * 12 for failed or refused. Tests zero it with set() before a call, so that an old result cannot
 * count.
 */
#include "ConfirmDialog.h"
#include "HMIMetaInfo.h"
#include "InputDialog.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "RecipeManager.h"
#include "RecipeRecordStore.h"
#include "RuntimeProject.h"
#include "SqliteShell.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QScriptEngine>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <sys/stat.h>

namespace {

// The argument texts below spell these ids out as digits, so a changed id needs the texts changed
// too: in "3,12%1,4" the 12 is Record and the 4 is Status.
enum Tag { Water = 1, Status = 4, Name = 5, Status7 = 7, Status9 = 9, Second = 10, Record = 12 };

// The fixed keys are inserted after extra is copied, so they win over equal keys in it. Address
// 400 becomes "1#400#-1".
QJsonObject tag(int id, const char *name, const char *type, int address, const QJsonObject &extra = QJsonObject())
{
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", name);
    record.insert("type", type);
    record.insert("connection", 0);
    record.insert("address", QStringLiteral("1#%1#-1").arg(address));
    return record;
}

// Gives seconds since the epoch, or -1 when the path cannot be examined. lstat looks at a symbolic
// link itself, not at its target.
qint64 modificationTime(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_mtim.tv_sec) : -1;
}

} // namespace

// The data-record system and script functions of the main window: argument
// texts, tag references, status tags, export targets, script threads.
class tst_RecipeFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadArguments();
    void saveAlphaByTagText();
    void recipeOperationFlag();
    void exportTargets();
    void exportIsStamped();
    void scriptThreadReachesGuiThread();
    void multiTagWrite();
    void dialogFontScales_data();
    void dialogFontScales();
    void nameField();

private:
    void set(int tagId, const QVariant &value);
    QVariant value(int tagId) const { return HMIService::getHMIService()->tagValue(tagId); }
    int storedWater(int record);

    // Declared first, so it is constructed before the project and the window and destroyed after
    // them.
    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

// Recipe 3 has the single element Water and two records with different values, 11 and 22, so the
// Water tag shows which record was loaded.
void tst_RecipeFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QJsonArray tags{ tag(Water, "Water", "uint16", 400), tag(Status, "Status", "uint16", 401),
                           tag(Name, "Name", "string", 410, { { "byteLength", 20 } }),
                           tag(Status7, "Status7", "uint16", 402), tag(Status9, "Status9", "uint16", 403),
                           tag(Second, "Second", "uint16", 404), tag(Record, "Record", "uint16", 405) };
    const QJsonArray recipes{ QJsonObject{
        { "id", 3 }, { "name", "Mix" }, { "displayName", "Mix" }, { "synchronizeOffline", 1 },
        { "elements", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "Water" }, { "tag", "Water" } } } },
        { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "R1" }, { "values", QJsonObject{ { "Water", 11 } } } },
                                 QJsonObject{ { "id", 2 }, { "name", "R2" }, { "values", QJsonObject{ { "Water", 22 } } } } } } } };
    // Screen 1 is described by its id alone and shows no tag, so all seven tags are listed as
    // always active.
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
        { "recipes", recipes },
        { "project", QJsonObject{ { "settings", QJsonArray() << QJsonArray{ "NewVersion", "1.4.0.76" } },
                                  { "screens", QJsonArray{ 1 } },
                                  { "alwaysActiveTags", QJsonArray{ Water, Status, Name, Status7, Status9, Second, Record } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Screen 1 comes up through the event loop; waiting here keeps the first test from running
    // before it is there.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, 8000);
    QVERIFY(RecipeManager::instance());
}

// The window goes before the project, because it was opened on the project's directory. The
// mounted flag is set by a static call and would outlast this object.
void tst_RecipeFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
    UtilsHelper::setMountedUdiskStatus(false);
}

// Writes a tag and polls for up to 5 s until it reads back as the same text, so that the call
// under test works on the new value. A timeout fails the test but returns from this helper only,
// not from the test function.
void tst_RecipeFunctions::set(int tagId, const QVariant &v)
{
    HMIService::getHMIService()->setTagValue(tagId, v, 0, 0, true, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(value(tagId).toString(), v.toString(), 5000);
}

// Reads the record store and not the tag, so a changed tag cannot pass for a saved record. Element
// values start at index 3, which is Water here; -1 stands for a record that could not be loaded.
int tst_RecipeFunctions::storedWater(int record)
{
    RecipeDataRecord data;
    if (!RecipeRecordStore::initDataRecord(data, 3) || !RecipeRecordStore::loadDataRecord(data, 3, record, false))
        return -1;
    return data.value(3).toInt();
}

// The record can be a plain number or a tag reference: with Record at 2, "3,12%1,4" loads record 2
// of recipe 3, and Water turns 22.
void tst_RecipeFunctions::loadArguments()
{
    set(Record, 2);
    set(Status, 0);
    m_window->LoadDataRecord(QStringLiteral("3,12%1,4"));
    QTRY_COMPARE_WITH_TIMEOUT(value(Water).toInt(), 22, 5000);
    QCOMPARE(value(Status).toInt(), 4);
    // Not a number: only the status tag hears of it.
    set(Status7, 0);
    m_window->LoadDataRecord(QStringLiteral("abc,1,7"));
    QCOMPARE(value(Status7).toInt(), 12);
    QCOMPARE(value(Water).toInt(), 22);
    // Two arguments of three: no status tag; one argument: refused.
    set(Status, 0);
    m_window->LoadDataRecord(QStringLiteral("3,1"));
    QTRY_COMPARE_WITH_TIMEOUT(value(Water).toInt(), 11, 5000);
    QCOMPARE(value(Status).toInt(), 0);
    m_window->LoadDataRecord(QStringLiteral("3"));
    QCOMPARE(value(Status).toInt(), 0);
}

// The record is chosen by name: "5%1" takes the text of the Name tag, so R2 selects record 2.
// Record 1 must keep its 11, which shows that the save hit one record and not the recipe.
void tst_RecipeFunctions::saveAlphaByTagText()
{
    set(Name, QStringLiteral("R2"));
    set(Water, 77);
    set(Status9, 0);
    m_window->SaveDataRecordAlpha(QStringLiteral("3,5%1,1,Yes,0,9"));
    QCOMPARE(value(Status9).toInt(), 4);
    QCOMPARE(storedWater(2), 77);
    QCOMPARE(storedWater(1), 11);
}

// The third argument raises the flag with 1 and lowers it with 0. The flag sits in the tag service
// that the tests share, so it has to be down again at the end.
void tst_RecipeFunctions::recipeOperationFlag()
{
    m_window->SetSingleDataRecordStatus(QStringLiteral("1,2,1"));
    QVERIFY(HMIService::getHMIService()->getRecipeOpStatus());
    // Exports of one record wait while a recipe operation runs.
    set(Status7, 0);
    m_window->ExportSingleDataRecords(QStringLiteral("3,1,2,UTF-8,0,7"));
    QCOMPARE(value(Status7).toInt(), 12);
    m_window->SetSingleDataRecordStatus(QStringLiteral("1,2,0"));
    QVERIFY(!HMIService::getHMIService()->getRecipeOpStatus());
}

void tst_RecipeFunctions::exportTargets()
{
    // The folder lies beneath m_root and the mounted flag is set by hand, so no real medium is
    // needed.
    QVERIFY(m_root.makeDir(QStringLiteral("/mnt/udisk")));
    UtilsHelper::setMountedUdiskStatus(true);
    set(Status7, 0);
    m_window->ExportDataRecords(QStringLiteral("3,2,UTF-8,0,7"));
    QCOMPARE(value(Status7).toInt(), 4);
    const QDir folder(m_root.filePath(QStringLiteral("/mnt/udisk/DataRecord")));
    // Without a file name in the text, the file gets one that begins with the recipe's name, so it
    // is searched by pattern.
    const QStringList files = folder.entryList({ QStringLiteral("Mix_*.csv") }, QDir::Files);
    QCOMPARE(files.size(), 1);
    // With a file name, read back and imported from the same medium.
    m_window->ExportDataRecords(QStringLiteral("3,2,UTF-8,0,7,plan"));
    QCOMPARE(value(Status7).toInt(), 4);
    QVERIFY(folder.exists(QStringLiteral("plan.csv")));
    m_window->ImportDataRecords(QStringLiteral("2,DataRecord/plan,0,7"));
    QCOMPARE(value(Status7).toInt(), 4);
    // Blanks around the path, a leading slash and a written-out suffix are accepted too; this is
    // the same plan.csv as above.
    m_window->ImportSingleDataRecords(QStringLiteral("3,2, /DataRecord/plan.csv ,0,7"));
    QCOMPARE(value(Status7).toInt(), 4);

    // In turn: targets 0 and 1, a file name that climbs out of the folder, and a recipe that does
    // not exist.
    const QStringList refused{ QStringLiteral("3,0,UTF-8,0,7"), QStringLiteral("3,1,UTF-8,0,7"),
                               QStringLiteral("3,2,UTF-8,0,7,../up"), QStringLiteral("9,2,UTF-8,0,7") };
    for (const QString &text : refused) {
        set(Status7, 0);
        m_window->ExportDataRecords(text);
        QVERIFY2(value(Status7).toInt() == 12, qPrintable(text));
    }
    set(Status7, 0);
    m_window->ImportDataRecords(QStringLiteral("2,../../etc/x,0,7"));
    QCOMPARE(value(Status7).toInt(), 12);
    UtilsHelper::setMountedUdiskStatus(false);
    set(Status7, 0);
    m_window->ExportDataRecords(QStringLiteral("3,2,UTF-8,0,7"));
    QCOMPARE(value(Status7).toInt(), 12);
}

// An exported file and its folder carry the panel's local time (its clock in
// the zone of "/etc/timezone"), not the UTC a FAT medium would show; the
// mount point is left alone.
void tst_RecipeFunctions::exportIsStamped()
{
    QVERIFY(m_root.makeDir(QStringLiteral("/mnt/udisk")));
    QFile zone(m_root.filePath(QStringLiteral("/etc/timezone")));
    QVERIFY(QDir().mkpath(QFileInfo(zone).path()));
    QVERIFY(zone.open(QIODevice::WriteOnly));
    zone.write("export TZ='UTC+08:00'\n");
    zone.close();
    const QString mount = m_root.filePath(QStringLiteral("/mnt/udisk"));
    // Undoes the offset, the flag and the zone file on leaving the function, also when a failed
    // check returns early. It refers to zone and is declared after it, so it is destroyed first.
    struct Restore
    {
        QFile &zone;
        ~Restore()
        {
            UtilsHelper::setTestClockOffset(0);
            UtilsHelper::setMountedUdiskStatus(false);
            zone.remove();
        }
    } restore{ zone };
    // Three days back: a stamp taken from the system clock would not pass.
    UtilsHelper::setTestClockOffset(-3LL * 24 * 3600 * 1000);
    UtilsHelper::setMountedUdiskStatus(true);
    set(Status7, 0);
    m_window->ExportDataRecords(QStringLiteral("3,2,UTF-8,0,7,stamped"));
    QCOMPARE(value(Status7).toInt(), 4);
    // Local time is stamped as if it were UTC: the panel's clock plus 8 hours, 28800 s. With the
    // clock three days back, a time from the system clock lies 72 - 8 = 64 hours away from this.
    const qint64 expected = UtilsHelper::getCurrentDateTime().toSecsSinceEpoch() + 8 * 3600;
    const QString folder = mount + QStringLiteral("/DataRecord");
    // Creating a file changes the folder's own modification time, so the folder passes only if it
    // is stamped after the file is in it.
    for (const QString &path : { folder + QStringLiteral("/stamped.csv"), folder })
        QVERIFY2(qAbs(modificationTime(path) - expected) <= 2,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(path).arg(modificationTime(path)).arg(expected)));
    // Creating the folder may touch the mount point's time; a stamp must not.
    QVERIFY(qAbs(modificationTime(mount) - expected) > 2);
}

void tst_RecipeFunctions::scriptThreadReachesGuiThread()
{
    QString name;
    std::atomic<bool> done{ false };
    MainWindow *window = m_window.get();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QScriptEngine engine;
        name = window->JS_SetDataRecord(3, QScriptValue(QStringLiteral("Batch"))).toString();
        done = true;
    }));
    thread->start();
    // Polling keeps the event loop of the GUI thread running, so a call handed over by the worker
    // can be served; wait() right after start() would block it. The name is read after wait(),
    // when the worker no longer writes to it.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 15000);
    thread->wait();
    QCOMPARE(name, QStringLiteral("Batch_3"));
    QVERIFY(RecipeRecordStore::dataRecordNameExists(3, name));
}

void tst_RecipeFunctions::multiTagWrite()
{
    QScriptEngine engine;
    // The parentheses make the engine read an object and not a block. The text becomes ({9: 5, 10:
    // 6}), tag ids as keys.
    const QScriptValue values = engine.evaluate(QStringLiteral("({%1: 5, %2: 6})").arg(Status9).arg(Second));
    QVERIFY(m_window->JS_SetMultiTagValue(values));
    QTRY_COMPARE_WITH_TIMEOUT(value(Status9).toInt(), 5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(value(Second).toInt(), 6, 5000);
}

void tst_RecipeFunctions::dialogFontScales_data()
{
    // The rows fit a base of 800 wide and 18 pixels, fractions cut off: 1064 / 800 = 1.33 gives
    // 23.94, so 23.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixels");
    QTest::newRow("1.5") << 1200 << 27;
    QTest::newRow("1.33") << 1064 << 23;
}

void tst_RecipeFunctions::dialogFontScales()
{
    QFETCH(int, width);
    const QSize before = HMIMetaInfo::screenSize();
    HMIMetaInfo::setScreenSize(QSize(width, 480));
    ConfirmDialog confirm(QStringLiteral("Sure?"));
    InputDialog input(QStringLiteral("New data record"));
    // Restored before the checks, since a failed one returns at once and would leave the size
    // changed for later tests.
    HMIMetaInfo::setScreenSize(before);
    QTEST(confirm.font().pixelSize(), "pixels");
    QTEST(input.font().pixelSize(), "pixels");
}

void tst_RecipeFunctions::nameField()
{
    InputDialog dialog(QStringLiteral("New data record"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("name"));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("a'b\"c&<>"));
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    edit->clear();
    QTest::keyClicks(edit, QString(45, QLatin1Char('x')));
    QCOMPARE(edit->text().size(), 40);
    // Blank names keep the dialog open; a leading blank stays in the name.
    edit->setText(QStringLiteral("   "));
    dialog.slot_buttonOk();
    // result() is 0 from the start as well, so visibility is what shows that the dialog was not
    // closed.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    edit->setText(QStringLiteral(" Batch"));
    dialog.slot_buttonOk();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.text(), QStringLiteral(" Batch"));
}

QTEST_MAIN(tst_RecipeFunctions)
#include "tst_RecipeFunctions.moc"
