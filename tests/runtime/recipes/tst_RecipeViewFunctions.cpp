/*
 * Writes a small project with three recipes and two screens, opens it in a real main window and
 * drives the recipe views through the window's system functions and through tag changes. Results
 * are read back from the view, from tag values, from the project's database and from the registers
 * of a Modbus test server that plays the controller. One window serves all test functions, which
 * run in declaration order and build on each other: the recipe chosen in the first is still the
 * selected one when the next ones follow the record tag, create a record and transfer it.
 */
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "CustomComboBox.h"
#include "EntryTableModel.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "QSSComboBox.h"
#include "PanelRootDir.h"
#include "RecipeManager.h"
#include "RecipeView.h"
#include "RuntimeProject.h"
#include "SqliteShell.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// These ids also appear as plain digits in the function arguments below, such as the 9 in "5,0,9"
// for Status9, so a renumbered tag needs those strings changed too.
enum Tag { Water = 1, Status = 4, Status9 = 9, Record = 12, Flour = 13, PlcRecipe = 14, PlcRecord = 15, PlcWater = 16,
           PlcStatus = 310 };
constexpr int kViewId = 5;
constexpr int kTextId = 6;
// A second screen's view bound to words of the controller.
constexpr int kPlcScreen = 2;
// The screen descriptions also use the id just below each view's, so ids on one screen must leave
// that gap.
constexpr int kPlcViewId = 21;
constexpr int kPlcRecipeRegister = 11;
constexpr int kPlcRecordRegister = 12;
constexpr int kPlcWaterRegister = 20;
constexpr int kPlcStatusRegister = 310;

// A tag on connection 0, while the one connection in the description is made for the test server.
// Its value can be set and read with no register behind it.
QJsonObject tag(int id, const char *name, const char *type, int address)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "type", type }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(address) } };
}

// A tag read from the test server. The register number goes into the middle of the address, so
// register 20 gives "36#20#-1".
QJsonObject plcTag(int id, const char *name, int address)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "type", "uint16" }, { "connection", 1 },
                        { "cycle", 100 }, { "address", QStringLiteral("36#%1#-1").arg(address) } };
}

QJsonObject recordOf(int id, const char *name, int flour)
{
    // The value is stored under the element's name, not the tag's; only recipes with an element
    // called Flour can use this helper.
    return QJsonObject{ { "id", id }, { "name", name }, { "values", QJsonObject{ { "Flour", flour } } } };
}

// Answers the next modal dialog: a name typed and OK, or Cancel.
void answerNext(const QString &name)
{
    // Arm this before the call that opens the dialog. That call blocks in the dialog's own event
    // loop, and the timer fires inside it.
    QTimer::singleShot(50, [name] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The dialog may not be up after 50 ms. The helper then arms itself again and goes on
        // until a modal dialog appears, so each call must be followed by one.
        if (!dialog) {
            answerNext(name);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        // An empty name stands for Cancel. A dialog without the name field is rejected as well,
        // because leaving it open would block the test for good.
        if (name.isEmpty() || !edit) {
            dialog->reject();
            return;
        }
        edit->setText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
}

} // namespace

// The recipe views' system functions on a main window whose screen holds a
// recipe view: the view found by its item id, status tags, other items ignored.
class tst_RecipeViewFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewFoundById();
    void followsItsRecordTag();
    void newDataRecordStatus();
    void setDataRecordToPlcStatus();
    void queuedTransferHoldsNoQueue();
    void fromScriptThread();
    void followsTheControllersTags();

private:
    // A value that is no number reads as 0, so the tests compare against non-zero results.
    int value(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }
    // Returns once the tag service reports the new value, so a test starts from a settled tag. A
    // failed comparison leaves this helper alone, not the calling test function.
    void set(int tagId, int v)
    {
        HMIService::getHMIService()->setTagValue(tagId, v, 0, 0, true, true, 0, false);
        QTRY_COMPARE(value(tagId), v);
    }

    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    // Declared last so that it is destroyed first: the window works on the project's files and
    // talks to the server.
    std::unique_ptr<MainWindow> m_window;
};

void tst_RecipeViewFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The server must listen before the description is written, since its port goes into the
    // connection record.
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    const QJsonArray tags{ tag(Water, "Water", "uint16", 400),    tag(Status, "Status", "uint16", 401),
                           tag(Status9, "Status9", "uint16", 403), tag(Record, "Record", "uint16", 405),
                           tag(Flour, "Flour", "uint16", 406),     plcTag(PlcRecipe, "PlcRecipe", kPlcRecipeRegister),
                           plcTag(PlcRecord, "PlcRecord", kPlcRecordRegister),
                           plcTag(PlcWater, "PlcWater", kPlcWaterRegister),
                           plcTag(PlcStatus, "PlcStatus", kPlcStatusRegister) };
    // The record values all differ (11, 41, 42 and 77), so a value seen in a table or register
    // tells which record it came from. Recipe 6 writes to a controller register, the other two to
    // tags on connection 0.
    const QJsonArray recipes{
        QJsonObject{ { "id", 3 }, { "name", "Mix" }, { "displayName", "Mix" }, { "synchronizeOffline", 1 },
                     { "elements", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "Water" }, { "tag", "Water" } } } },
                     { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "R1" }, { "values", QJsonObject{ { "Water", 11 } } } } } } },
        QJsonObject{ { "id", 4 }, { "name", "Dough" }, { "displayName", "Dough" }, { "synchronizeOffline", 1 },
                     { "elements", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "Flour" }, { "tag", "Flour" } } } },
                     { "records", QJsonArray{ recordOf(1, "Batch A", 41), recordOf(2, "Batch B", 42) } } },
        QJsonObject{ { "id", 6 }, { "name", "Line" }, { "displayName", "Line" }, { "synchronizeOffline", 1 },
                     { "storageLocation", 2 }, { "path", "/Line" }, { "version", "1.2" },
                     { "elements", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "Water" }, { "tag", "PlcWater" } } } },
                     { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "L1" }, { "values", QJsonObject{ { "Water", 77 } } } } } } } };
    // The view is tied to its record tag by the tag's name. The item with kTextId is of another
    // class and is there so that the lookup can be tried on an item that exists but is no recipe
    // view.
    const QJsonArray objects{
        QJsonObject{ { "classId", 2 }, { "id", kViewId - 1 }, { "props", QJsonArray() } },
        QJsonObject{ { "classId", 38 }, { "id", kViewId },
                     { "props", QJsonArray{ QJsonArray{ "geometry", QJsonObject{ { "rect", QJsonArray{ 10, 10, 600, 380 } } } },
                                            QJsonArray{ "dataRecordTagId", "Record" } } } },
        QJsonObject{ { "classId", 13 }, { "id", kTextId },
                     { "props", QJsonArray{ QJsonArray{ "pos", QJsonObject{ { "point", QJsonArray{ 700, 10 } } } },
                                            QJsonArray{ "geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 80, 30 } } } } } } },
    };
    // Its tags are neither always active nor listed for the screen: the view
    // binds them, so the screen polls them.
    const QJsonArray plcObjects{
        QJsonObject{ { "classId", 2 }, { "id", kPlcViewId - 1 }, { "props", QJsonArray() } },
        QJsonObject{ { "classId", 38 }, { "id", kPlcViewId },
                     { "props", QJsonArray{ QJsonArray{ "geometry", QJsonObject{ { "rect", QJsonArray{ 10, 10, 600, 380 } } } },
                                            QJsonArray{ "recipeTagId", "PlcRecipe" },
                                            QJsonArray{ "dataRecordTagId", "PlcRecord" } } } },
    };
    const QJsonArray connections{ RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort()) };
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", connections } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } },
                                 QJsonObject{ { "id", kPlcScreen }, { "objects", plcObjects } } } },
        { "recipes", recipes },
        { "project", QJsonObject{ { "settings", QJsonArray() << QJsonArray{ "NewVersion", "1.4.0.76" } },
                                  { "screens", QJsonArray{ 1, kPlcScreen } },
                                  { "alwaysActiveTags", QJsonArray{ Water, Status, Status9, Record, PlcWater, PlcStatus } } } },
    };
    // The project object owns the files the window reads, so it lives as long as the window does.
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The start screen comes up through the event loop, so its id and then its view are waited for
    // instead of being read at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, 8000);
    QTRY_VERIFY(m_window->recipeViewOf(kViewId));
    // Reads the row straight from the database, to show that the location, path and version of
    // recipe 6 were carried over from the description.
    QCOMPARE(sqliteQuery(m_project->path() + QStringLiteral("/runtime.db"),
                         QStringLiteral("select StorageLocation || '|' || Path || '|' || Version from RecipeList where Id = 6")),
             QStringLiteral("2|/Line|1.2"));
}

// The order is window, project, server: the user of the files and of the connection goes before
// what it uses.
void tst_RecipeViewFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
    m_server.stop();
}

// Leaves recipe 3 selected in the view, which the next test functions rely on.
void tst_RecipeViewFunctions::viewFoundById()
{
    RecipeView *view = m_window->recipeViewOf(kViewId);
    QVERIFY(view);
    // An existing item of another class gives null, just as an unknown id does.
    QVERIFY(!m_window->recipeViewOf(kTextId));
    QVERIFY(!m_window->recipeViewOf(999));
    // Another kind of item, or none: the call is ignored.
    m_window->RecipeViewSaveDataRecord(QString::number(kTextId));
    m_window->PrintRecipe(QStringLiteral("999"));
    // The status text is still empty, so neither of the two calls above ended up at this view.
    QCOMPARE(view->statusText(), QString());
    // A command reaches the view: nothing is selected yet.
    m_window->RecipeViewDeleteDataRecord(QString::number(kViewId));
    QCOMPARE(view->statusText(), QStringLiteral("Command now not possible!"));
    // The entries carry the recipe id as user data. findData gives -1 when there is none, and that
    // must not be passed on as an index.
    const int index = view->recipeSelector()->findData(3, Qt::UserRole);
    QVERIFY(index != -1);
    view->recipeSelector()->setCurrentIndex(index);
    // Calling the slot directly makes the check independent of which combo box signal the view
    // listens to.
    view->slot_recipeChanged(index);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("3"));
}

void tst_RecipeViewFunctions::followsItsRecordTag()
{
    // The tag's change takes the window's road to the view: no call of the test's.
    RecipeView *view = m_window->recipeViewOf(kViewId);
    set(Record, 1);
    QTRY_COMPARE_WITH_TIMEOUT(view->dataRecordNumberText(), QStringLiteral("1"), 5000);
    // Column 1 of the table holds the value: record 1 of recipe 3 has Water = 11.
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("11"));
}

// Covers both ends of the name dialog. In "5,0,9" the first number is the view and the last the
// status tag, which ends at 12 after Cancel and at 4 after a record was created.
void tst_RecipeViewFunctions::newDataRecordStatus()
{
    set(Status9, 0);
    answerNext(QString());
    m_window->RecipeViewNewDataRecord(QStringLiteral("5,0,9"));
    // No waiting here: the call returns after the dialog has closed, and the status must be in the
    // tag by then.
    QCOMPARE(value(Status9), 12);
    answerNext(QStringLiteral("Fresh"));
    m_window->RecipeViewNewDataRecord(QStringLiteral("5,0,9"));
    QCOMPARE(value(Status9), 4);
    // Recipe 3 came with record 1 alone, so the new one gets id 2.
    QCOMPARE(sqliteQuery(m_project->path() + QStringLiteral("/runtime.db"),
                         QStringLiteral("select Id from DataRecords where recipeId=3 and Name='Fresh'")),
             QStringLiteral("2"));
    // The record tag follows the newly made record.
    QCOMPARE(value(Record), 2);
}

void tst_RecipeViewFunctions::setDataRecordToPlcStatus()
{
    set(Status, 0);
    RecipeView *view = m_window->recipeViewOf(kViewId);
    // None of the recipes' records holds 31, so finding it in Water afterwards shows that the
    // edited cell was transferred.
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("31"));
    m_window->RecipeViewSetDataRecordToPLC(QStringLiteral("5,0,4"));
    // Waits for either final status. A failed transfer then shows up at once as 12 in the
    // comparison below, not as a timeout without a value.
    QTRY_VERIFY_WITH_TIMEOUT(value(Status) == 4 || value(Status) == 12, 10000);
    QCOMPARE(value(Status), 4);
    QCOMPARE(value(Water), 31);
}

// "SetDataRecordToPLC" is queued like the tag functions; its transfer is
// posted to the GUI thread, not waited for: a request behind it runs while
// the GUI thread is held (as in a question the transfer asks).
void tst_RecipeViewFunctions::queuedTransferHoldsNoQueue()
{
    // A call by name through the meta-object finds a function only if it is a slot with this exact
    // signature; indexOfSlot gives -1 otherwise.
    QVERIFY(m_window->metaObject()->indexOfSlot("SetDataRecordToPLC(QString)") >= 0);
    set(Status9, 0);
    // Clears the register first, so the 77 expected later must come from this transfer.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kPlcWaterRegister, { 0 }));
    QSignalSpy changes(HMIService::getHMIService(), &HMIService::tagValueChanged);
    // The text becomes "6,1,0,310": recipe 6, its record 1, and the status tag at the end.
    m_window->SetDataRecordToPLC(QStringLiteral("6,1,0,%1").arg(PlcStatus));
    m_window->SetValue(QStringLiteral("%1,7").arg(Status9));
    QElapsedTimer held;
    held.start();
    // msleep processes no events, unlike QTest::qWait, so the GUI thread really stands still here.
    // Status9 can reach 7 only if another thread works the queue past the transfer; after three
    // seconds the comparison below fails.
    while (value(Status9) != 7 && held.elapsed() < 3000)
        QThread::msleep(10);
    QCOMPARE(value(Status9), 7);
    // From here the waits run the event loop again, which lets the posted transfer proceed: 77
    // reaches the water register, then 4 the status register.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.values(ModbusTestServer::HoldingRegisters, kPlcWaterRegister, 1).value(0), quint16(77), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.values(ModbusTestServer::HoldingRegisters, kPlcStatusRegister, 1).value(0), quint16(4), 10000);
    // Lists the status tag's values in order with repeats folded, so reports of 2, 2, 4 give {2,
    // 4}. Argument 0 of the signal is the tag id and argument 2 the value.
    const auto statuses = [&changes] {
        QList<int> seen;
        for (const QList<QVariant> &change : qAsConst(changes)) {
            if (change.at(0).toInt() == PlcStatus && (seen.isEmpty() || seen.last() != change.at(2).toInt()))
                seen << change.at(2).toInt();
        }
        return seen;
    };
    // 2 and 4 follow each other too closely for the poll to see both every time
    QTRY_VERIFY_WITH_TIMEOUT(!statuses().isEmpty() && statuses().last() == 4, 10000);
    // With 4 known to be last, a single entry means that just 4 was seen.
    QVERIFY(statuses().size() == 1 || statuses() == (QList<int> { 2, 4 }));
}

void tst_RecipeViewFunctions::fromScriptThread()
{
    RecipeView *view = m_window->recipeViewOf(kViewId);
    view->setProperty("buttonStatus", QBitArray(10, true));
    MainWindow *window = m_window.get();
    // Another thread: the view is reached on the GUI thread only.
    std::unique_ptr<QThread> caller(QThread::create(
        [window] { window->RecipeViewSynchronizeDataRecordWithTags(QString::number(kViewId)); }));
    // The wait below keeps the event loop running. A blocking wait() would stop the GUI thread
    // from doing the work handed to it, and the caller would not finish.
    caller->start();
    QTRY_VERIFY(caller->isFinished());
    // The text is compared as soon as the thread has ended, so the call must not return before the
    // view has done the work.
    QCOMPARE(view->statusText(), QStringLiteral("Comparison completed"));
}

void tst_RecipeViewFunctions::followsTheControllersTags()
{
    // The controller changes the words; the view follows with no write of the panel's.
    m_window->ActivateScreen(QString::number(kPlcScreen));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), kPlcScreen, 8000);
    QTRY_VERIFY(m_window->recipeViewOf(kPlcViewId));
    // Taken only after the wait above, because the view exists once its screen has been loaded.
    RecipeView *view = m_window->recipeViewOf(kPlcViewId);
    // Recipe first, then record: number 2 means "Batch B" only within recipe 4.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kPlcRecipeRegister, { 4 }));
    QTRY_COMPARE_WITH_TIMEOUT(view->recipeNumberText(), QStringLiteral("4"), 8000);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kPlcRecordRegister, { 2 }));
    QTRY_COMPARE_WITH_TIMEOUT(view->dataRecordSelector()->currentText(), QStringLiteral("Batch B"), 8000);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("42"));
    // Also prepares the last step: the word stays at 1, a record number that recipe 3 has too.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kPlcRecordRegister, { 1 }));
    QTRY_COMPARE_WITH_TIMEOUT(view->dataRecordSelector()->currentText(), QStringLiteral("Batch A"), 8000);
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("41"));
    // Another recipe: its table, the record number kept where the recipe has it.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kPlcRecipeRegister, { 3 }));
    QTRY_COMPARE_WITH_TIMEOUT(view->recipeNumberText(), QStringLiteral("3"), 8000);
    // The record list may be filled a moment after the recipe number changes, so it gets its own
    // wait before the table is read.
    QTRY_COMPARE(view->dataRecordSelector()->currentText(), QStringLiteral("R1"));
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("11"));
}

// The window and dialogs are widgets, so this main creates a QApplication.
QTEST_MAIN(tst_RecipeViewFunctions)
#include "tst_RecipeViewFunctions.moc"
