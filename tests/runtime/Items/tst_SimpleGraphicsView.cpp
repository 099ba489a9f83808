/*
 * Tests how tag values place, size and turn a graphics item. A test gives the view a start
 * geometry, calls its tag slots directly and reads the result back at once, with no service or
 * event loop between. Where a scene is used, addItem() hands it the view, which it then deletes.
 */
#include "SimpleGraphicsView.h"

#include <QGraphicsScene>
#include <QtTest>

class tst_SimpleGraphicsView : public QObject
{
    Q_OBJECT

private slots:
    void placedByTags();
    void turnedLeftEdge();
    void widthZeroThenRestored();
    void hiddenOrNoNumberIgnored();
};

void tst_SimpleGraphicsView::placedByTags()
{
    QGraphicsScene scene(0, 0, 800, 480);
    auto *view = new SimpleGraphicsView;
    scene.addItem(view);
    view->setGeometry(QRectF(0, 0, 100, 50));
    view->slot_itemXPosTagIdChanged(30, 0, 1);
    view->slot_itemYPosTagIdChanged(40, 0, 2);
    view->slot_itemWidthTagIdChanged(120, 0, 3);
    view->slot_itemHeightTagIdChanged(60, 0, 4);
    QCOMPARE(view->sceneBoundingRect(), QRectF(30, 40, 120, 60));
}

// Turned a quarter about its centre, the item's visible left edge is what X places.
void tst_SimpleGraphicsView::turnedLeftEdge()
{
    QGraphicsScene scene(0, 0, 800, 480);
    auto *view = new SimpleGraphicsView;
    scene.addItem(view);
    view->setGeometry(QRectF(0, 0, 100, 40));
    view->setPos(200, 200); // well inside the scene when turned
    view->slot_itemRotateTagIdChanged(90, 0, 5);
    // The turned 100 by 40 item is seen as 40 by 100 about its centre, so its left edge lies 30
    // right of pos(): X 100 means pos().x() 70.
    view->slot_itemXPosTagIdChanged(100, 0, 1);
    QCOMPARE(view->sceneBoundingRect().left(), 100.0);
    QCOMPARE(view->sceneBoundingRect().width(), 40.0);
    view->slot_itemYPosTagIdChanged(100, 0, 2);
    QCOMPARE(view->sceneBoundingRect().top(), 100.0);
    // The height seen is the width of the turned item.
    view->slot_itemHeightTagIdChanged(150, 0, 4);
    QCOMPARE(view->geometry().width(), 150.0);
}

void tst_SimpleGraphicsView::widthZeroThenRestored()
{
    SimpleGraphicsView view;
    view.setGeometry(QRectF(0, 0, 100, 40));
    view.slot_itemWidthTagIdChanged(0, 0, 3);
    QCOMPARE(view.geometry().width(), 0.0);
    // A width of 0 must not lose the item: the next value restores it, with the height still 40.
    view.slot_itemWidthTagIdChanged(80, 0, 3);
    QCOMPARE(view.geometry(), QRectF(0, 0, 80, 40));
}

void tst_SimpleGraphicsView::hiddenOrNoNumberIgnored()
{
    QGraphicsScene scene;
    auto *view = new SimpleGraphicsView;
    scene.addItem(view);
    view->setGeometry(QRectF(0, 0, 100, 40));
    // Sent before the scene is marked hidden, so the text alone is what keeps the item still.
    view->slot_itemXPosTagIdChanged(QStringLiteral("#####"), 0, 1);
    QCOMPARE(view->pos(), QPointF(0, 0));
    scene.setProperty("isVisible", false);
    view->slot_itemXPosTagIdChanged(50, 0, 1);
    QCOMPARE(view->pos(), QPointF(0, 0));
    view->setPixmapName(QStringLiteral("missing.png"));
    QVERIFY(view->picture().isNull());
}

QTEST_MAIN(tst_SimpleGraphicsView)
#include "tst_SimpleGraphicsView.moc"
