/*
 * Builds a project from the demo's JSON into a temporary folder, points the runtime at it and
 * checks the recipe view on screen 31. The order matters: the folder must be filled before the
 * project path is set and the window reads it. The lookup by item id gives the view whose tag ids,
 * size and buttons are then compared.
 */
#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "QSSPushButton.h"
#include "RecipeView.h"
#include "ScreenScene.h"

#include <QTemporaryDir>
#include <QtTest>

// The demo's "Recipe view" screen loads its view as described: all ten
// buttons, the list dialog, the three tags.
class tst_RecipeViewDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenLoads();
};

void tst_RecipeViewDemoScreen::screenLoads()
{
    PanelRootDir root;
    QVERIFY(root.isValid());
    QTemporaryDir project;
    ProjectBuilder builder;
    QString error;
    QVERIFY2(builder.buildFromFile(QStringLiteral(PANEL_DEMO_JSON), project.path(), &error), qPrintable(error));
    HMIMetaInfo::setProjectPath(project.path());
    MainWindow window(project.path(), "test", -1, false, true);
    window.loadScreens(31);
    QVERIFY(window.loadedScene(31));
    RecipeView *view = window.recipeViewOf(31001);
    QVERIFY(view);
    QCOMPARE(view->buttonStatus(), QBitArray(10, true));
    // isVisibleTo asks relative to the view, so the test need not show the window.
    for (int bit = 0; bit < RecipeView::ButtonCount; ++bit)
        QVERIFY(view->button(bit)->isVisibleTo(view));
    QVERIFY(!view->dropDownMode());
    QCOMPARE(view->recipeTagId(), 311);
    QCOMPARE(view->dataRecordTagId(), 312);
    QCOMPARE(view->dataRecordTagForNameId(), 313);
    QCOMPARE(view->size(), QSize(600, 380));
}

QTEST_MAIN(tst_RecipeViewDemoScreen)
#include "tst_RecipeViewDemoScreen.moc"
