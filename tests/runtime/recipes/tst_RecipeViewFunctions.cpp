#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "EntryTableModel.h"
#include "MainWindow.h"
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

enum Tag { Water = 1, Status = 4, Status9 = 9, Record = 12 };
constexpr int kViewId = 5;
constexpr int kTextId = 6;

QJsonObject tag(int id, const char *name, const char *type, int address)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "type", type }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(address) } };
}

// Answers the next modal dialog: a name typed and OK, or Cancel.
void answerNext(const QString &name)
{
    QTimer::singleShot(50, [name] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNext(name);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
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
    void fromScriptThread();

private:
    int value(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }
    void set(int tagId, int v)
    {
        HMIService::getHMIService()->setTagValue(tagId, v, 0, 0, true, true, 0, false);
        QTRY_COMPARE(value(tagId), v);
    }

    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_RecipeViewFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QJsonArray tags{ tag(Water, "Water", "uint16", 400), tag(Status, "Status", "uint16", 401),
                           tag(Status9, "Status9", "uint16", 403), tag(Record, "Record", "uint16", 405) };
    const QJsonArray recipes{ QJsonObject{
        { "id", 3 }, { "name", "Mix" }, { "displayName", "Mix" }, { "synchronizeOffline", 1 },
        { "elements", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "Water" }, { "tag", "Water" } } } },
        { "records", QJsonArray{ QJsonObject{ { "id", 1 }, { "name", "R1" }, { "values", QJsonObject{ { "Water", 11 } } } } } } } };
    const QJsonArray objects{
        QJsonObject{ { "classId", 2 }, { "id", kViewId - 1 }, { "props", QJsonArray() } },
        QJsonObject{ { "classId", 38 }, { "id", kViewId },
                     { "props", QJsonArray{ QJsonArray{ "geometry", QJsonObject{ { "rect", QJsonArray{ 10, 10, 600, 380 } } } },
                                            QJsonArray{ "dataRecordTagId", "Record" } } } },
        QJsonObject{ { "classId", 13 }, { "id", kTextId },
                     { "props", QJsonArray{ QJsonArray{ "pos", QJsonObject{ { "point", QJsonArray{ 700, 10 } } } },
                                            QJsonArray{ "geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 80, 30 } } } } } } },
    };
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } },
        { "recipes", recipes },
        { "project", QJsonObject{ { "settings", QJsonArray() << QJsonArray{ "NewVersion", "1.4.0.76" } },
                                  { "screens", QJsonArray{ 1 } },
                                  { "alwaysActiveTags", QJsonArray{ Water, Status, Status9, Record } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, 8000);
    QTRY_VERIFY(m_window->recipeViewOf(kViewId));
}

void tst_RecipeViewFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
}

void tst_RecipeViewFunctions::viewFoundById()
{
    RecipeView *view = m_window->recipeViewOf(kViewId);
    QVERIFY(view);
    QVERIFY(!m_window->recipeViewOf(kTextId));
    QVERIFY(!m_window->recipeViewOf(999));
    // Another kind of item, or none: the call is ignored.
    m_window->RecipeViewSaveDataRecord(QString::number(kTextId));
    m_window->PrintRecipe(QStringLiteral("999"));
    QCOMPARE(view->statusText(), QString());
    // A command reaches the view: nothing is selected yet.
    m_window->RecipeViewDeleteDataRecord(QString::number(kViewId));
    QCOMPARE(view->statusText(), QStringLiteral("Command now not possible!"));
    const int index = view->recipeSelector()->findData(3, Qt::UserRole);
    QVERIFY(index != -1);
    view->recipeSelector()->setCurrentIndex(index);
    view->slot_recipeChanged(index);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("3"));
}

void tst_RecipeViewFunctions::followsItsRecordTag()
{
    // The tag's change takes the window's road to the view: no call of the test's.
    RecipeView *view = m_window->recipeViewOf(kViewId);
    set(Record, 1);
    QTRY_COMPARE_WITH_TIMEOUT(view->dataRecordNumberText(), QStringLiteral("1"), 5000);
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("11"));
}

void tst_RecipeViewFunctions::newDataRecordStatus()
{
    set(Status9, 0);
    answerNext(QString());
    m_window->RecipeViewNewDataRecord(QStringLiteral("5,0,9"));
    QCOMPARE(value(Status9), 12);
    answerNext(QStringLiteral("Fresh"));
    m_window->RecipeViewNewDataRecord(QStringLiteral("5,0,9"));
    QCOMPARE(value(Status9), 4);
    QCOMPARE(sqliteQuery(m_project->path() + QStringLiteral("/runtime.db"),
                         QStringLiteral("select Id from DataRecords where recipeId=3 and Name='Fresh'")),
             QStringLiteral("2"));
    QCOMPARE(value(Record), 2);
}

void tst_RecipeViewFunctions::setDataRecordToPlcStatus()
{
    set(Status, 0);
    RecipeView *view = m_window->recipeViewOf(kViewId);
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("31"));
    m_window->RecipeViewSetDataRecordToPLC(QStringLiteral("5,0,4"));
    QTRY_VERIFY_WITH_TIMEOUT(value(Status) == 4 || value(Status) == 12, 10000);
    QCOMPARE(value(Status), 4);
    QCOMPARE(value(Water), 31);
}

void tst_RecipeViewFunctions::fromScriptThread()
{
    RecipeView *view = m_window->recipeViewOf(kViewId);
    view->setProperty("buttonStatus", QBitArray(10, true));
    MainWindow *window = m_window.get();
    // Another thread: the view is reached on the GUI thread only.
    std::unique_ptr<QThread> caller(QThread::create(
        [window] { window->RecipeViewSynchronizeDataRecordWithTags(QString::number(kViewId)); }));
    caller->start();
    QTRY_VERIFY(caller->isFinished());
    QCOMPARE(view->statusText(), QStringLiteral("Comparison completed"));
}

QTEST_MAIN(tst_RecipeViewFunctions)
#include "tst_RecipeViewFunctions.moc"
