#include "DemoWindowBed.h"
#include "GcodeView.h"
#include "MainWindow.h"
#include "ScreenScene.h"

#include <QGraphicsProxyWidget>
#include <QtTest>

// The demo's "G-code" screen loads with its view bound to the controller's
// row, file and key word tags, every toolbar button shown.
class tst_GcodeDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenLoads();
};

void tst_GcodeDemoScreen::screenLoads()
{
    DemoWindowBed bed;
    QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.loadScreens(88);
    ScreenScene *scene = window.loadedScene(88);
    QVERIFY(scene);
    GcodeView *view = nullptr;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            view = view ? view : qobject_cast<GcodeView *>(proxy->widget());
    }
    QVERIFY(view);
    QCOMPARE(view->tagId(), 1200);
    QCOMPARE(view->fileTagId(), 1201);
    QCOMPARE(view->visibleTagId(), 1265);
    QCOMPARE(view->authorizationId(), 2);
    QCOMPARE(view->buttonStatus(), QBitArray(GcodeView::ButtonCount, true));
}

QTEST_MAIN(tst_GcodeDemoScreen)
#include "tst_GcodeDemoScreen.moc"
