#include "DemoWindowBed.h"
#include "GCodeEditor.h"
#include "GcodeView.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "ScreenScene.h"
#include "UnsavedEditsQuestion.h"

#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QtTest>

// The demo's "G-code" screen loads with its view bound to the controller's
// row, file and key word tags, every toolbar button shown; its "Back" asks
// before unsaved edits are left behind.
class tst_GcodeDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenLoads();
    void backWithUnsavedEditsAsks();
};

static GcodeView *viewOn(ScreenScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item)) {
            if (auto *view = qobject_cast<GcodeView *>(proxy->widget()))
                return view;
        }
    }
    return nullptr;
}

void tst_GcodeDemoScreen::screenLoads()
{
    DemoWindowBed bed;
    QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.loadScreens(88);
    ScreenScene *scene = window.loadedScene(88);
    QVERIFY(scene);
    GcodeView *view = viewOn(scene);
    QVERIFY(view);
    QCOMPARE(view->tagId(), 1200);
    QCOMPARE(view->fileTagId(), 1201);
    QCOMPARE(view->visibleTagId(), 1265);
    QCOMPARE(view->authorizationId(), 2);
    QCOMPARE(view->buttonStatus(), QBitArray(GcodeView::ButtonCount, true));
}

// "Back" with an edit pending: "Stay" keeps the screen and the edit,
// "Discard" goes back to "More 2" and drops it.
void tst_GcodeDemoScreen::backWithUnsavedEditsAsks()
{
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QStringLiteral("88"));
    QTRY_COMPARE(window.currentScreenId(), 88);
    GcodeView *view = viewOn(window.loadedScene(88));
    QVERIFY(view);
    view->editor()->insertPlainText(QStringLiteral("N10 G00 X0\n"));
    for (const auto answer : { UnsavedEditsQuestion::Stay, UnsavedEditsQuestion::Discard }) {
        ModalDriver driver;
        driver.then([answer](QDialog *dialog) {
            auto *question = qobject_cast<UnsavedEditsQuestion *>(dialog);
            question ? question->button(answer)->click() : dialog->reject();
        });
        bed.tap(88099);
        QTRY_COMPARE(driver.handled(), 1);
        const bool stays = answer == UnsavedEditsQuestion::Stay;
        QTRY_COMPARE(window.currentScreenId(), stays ? 88 : 10);
        QCOMPARE(view->editor()->toPlainText(), stays ? QStringLiteral("N10 G00 X0\n") : QString());
    }
    // Nothing pending: no question.
    window.ActivateScreen(QStringLiteral("88"));
    QTRY_COMPARE(window.currentScreenId(), 88);
    ModalDriver driver;
    bed.tap(88099);
    QTRY_COMPARE(window.currentScreenId(), 10);
    QCOMPARE(driver.handled(), 0);
}

QTEST_MAIN(tst_GcodeDemoScreen)
#include "tst_GcodeDemoScreen.moc"
