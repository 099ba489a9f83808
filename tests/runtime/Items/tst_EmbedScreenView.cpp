/*
 * Drives an embedded screen view through its scroll bars, its tag slots and a wheel event. The
 * start position is tested on a bare view with ranges set by hand, while the slot and wheel tests
 * use a shown view on a large scene, which gives the bars real ranges. The view remembers things
 * between calls, namely whether the start position was applied and the last value of each scroll
 * tag, so each test builds a fresh one.
 */
#include "EmbedScreenView.h"

#include <QGraphicsScene>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

class tst_EmbedScreenView : public QObject
{
    Q_OBJECT

private slots:
    void startPosition_data();
    void startPosition();
    void startPositionOnlyOnce();
    void scrollsOnRise_data();
    void scrollsOnRise();
    void visibility_data();
    void visibility();
    void wheelKeptFromTheScreenBehind();

private:
    // A view of 200 x 100 on a scene of 1000 x 1000, shown, with the scene as its current one.
    struct Fixture {
        // Declared before the view, so the view is destroyed first and does not outlive its scene.
        QGraphicsScene scene{ 0, 0, 1000, 1000 };
        EmbedScreenView view;
        Fixture()
        {
            scene.setProperty("isVisible", true);
            view.setScene(&scene);
            // Set in addition to Qt's own scene: the visibility slot ignores values when there is
            // no current scene.
            view.setCurrentScene(&scene);
            view.resize(200, 100);
            view.show();
        }
    };
};

void tst_EmbedScreenView::startPosition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    // Horizontal range 100..300, vertical 20..220: the middle is half the span, not added to the minimum.
    QTest::newRow("0") << 0 << 100 << 20;
    // Types run in rows of three: left, middle, right, from top to bottom. Half the horizontal
    // span is (300 - 100) / 2 = 100, the same as the minimum, so here left and middle give equal
    // numbers.
    QTest::newRow("1") << 1 << 100 << 20;
    QTest::newRow("2") << 2 << 300 << 20;
    // Vertically the middle is (220 - 20) / 2 = 100; added to the minimum it would be 120.
    QTest::newRow("3") << 3 << 100 << 100;
    QTest::newRow("4") << 4 << 100 << 100;
    QTest::newRow("5") << 5 << 300 << 100;
    QTest::newRow("6") << 6 << 100 << 220;
    QTest::newRow("7") << 7 << 100 << 220;
    QTest::newRow("8") << 8 << 300 << 220;
    // A type outside 0 to 8 is treated as the centre.
    QTest::newRow("9 as 4") << 9 << 100 << 100;
}

void tst_EmbedScreenView::startPosition()
{
    QFETCH(int, type);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    EmbedScreenView view;
    view.setStartPosType(type);
    view.horizontalScrollBar()->setRange(100, 300);
    view.verticalScrollBar()->setRange(20, 220);
    // Neither 250 nor 150 is an expected result, so a bar left untouched fails the row.
    view.horizontalScrollBar()->setValue(250);
    view.verticalScrollBar()->setValue(150);
    view.applyStartPosition();
    QCOMPARE(view.horizontalScrollBar()->value(), horizontal);
    QCOMPARE(view.verticalScrollBar()->value(), vertical);
}

void tst_EmbedScreenView::startPositionOnlyOnce()
{
    EmbedScreenView view;
    QCOMPARE(view.startPosType(), 4);
    view.verticalScrollBar()->setRange(0, 400);
    view.applyStartPosition();
    // The default type 4 centres the view: 400 / 2 = 200.
    QCOMPARE(view.verticalScrollBar()->value(), 200);
    view.verticalScrollBar()->setValue(350);
    view.applyStartPosition();
    // A second call must not undo what the user has scrolled since.
    QCOMPARE(view.verticalScrollBar()->value(), 350);
}

void tst_EmbedScreenView::scrollsOnRise_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("steps");   // signed steps along the slider the slot moves
    QTest::addColumn<bool>("vertical");
    // Holds two rises from 0 to 1. The repeated 1 is no rise, hence two steps and not three.
    const QVariantList twice{ 0, 1, 1, 0, 1 };
    QTest::newRow("up 0,1,1,0,1") << "slot_upTagIdChanged" << twice << -2 << true;
    QTest::newRow("down 0,1,1,0,1") << "slot_downTagIdChanged" << twice << 2 << true;
    QTest::newRow("left 0,1,1,0,1") << "slot_leftTagIdChanged" << twice << -2 << false;
    QTest::newRow("right 0,1,1,0,1") << "slot_rightTagIdChanged" << twice << 2 << false;
    // A 2 already counts as on, so the 1 after it is no rise.
    QTest::newRow("up 2 then 1") << "slot_upTagIdChanged" << QVariantList{ 2, 1 } << 0 << true;
    // The text is no rise itself and does not block the one that follows.
    QTest::newRow("up not a number") << "slot_upTagIdChanged" << QVariantList{ "x", 1 } << -1 << true;
}

void tst_EmbedScreenView::scrollsOnRise()
{
    QFETCH(QString, slot);
    QFETCH(QVariantList, values);
    QFETCH(int, steps);
    QFETCH(bool, vertical);
    Fixture fixture;
    QScrollBar *bar = vertical ? fixture.view.verticalScrollBar() : fixture.view.horizontalScrollBar();
    // Far enough from both ends for two steps either way, so the bar's limits do not hide a wrong
    // count.
    bar->setValue(400);
    for (const QVariant &value : values)
        QVERIFY(QMetaObject::invokeMethod(&fixture.view, slot.toLatin1().constData(), Q_ARG(QVariant, value),
                                          Q_ARG(int, 0), Q_ARG(int, 0)));
    QCOMPARE(bar->value(), 400 + steps * fixture.view.scrollStep());
}

void tst_EmbedScreenView::visibility_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("sceneVisible");
    QTest::addColumn<bool>("hasScene");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1 shows") << QVariant(1) << true << true << true;
    QTest::newRow("0 hides") << QVariant(0) << true << true << false;
    QTest::newRow("2 hides") << QVariant(2) << true << true << false;
    QTest::newRow("not a number ignored") << QVariant("x") << true << true << true;
    // The view starts out shown, so in the ignored rows it has to stay visible.
    QTest::newRow("scene out of view ignored") << QVariant(0) << false << true << true;
    QTest::newRow("no scene ignored") << QVariant(0) << true << false << true;
}

void tst_EmbedScreenView::visibility()
{
    QFETCH(QVariant, value);
    QFETCH(bool, sceneVisible);
    QFETCH(bool, hasScene);
    QFETCH(bool, shown);
    Fixture fixture;
    fixture.scene.setProperty("isVisible", sceneVisible);
    if (!hasScene)
        fixture.view.setCurrentScene(nullptr);
    fixture.view.slot_tagIdChanged(value, 0, 0);
    QCOMPARE(fixture.view.isVisible(), shown);
}

void tst_EmbedScreenView::wheelKeptFromTheScreenBehind()
{
    // At the bottom nothing scrolls further: the base handling leaves the event for the screen behind.
    Fixture fixture;
    QScrollBar *bar = fixture.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    // A vertical angle of -120 is one wheel notch downwards.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A new event starts out accepted; clearing the flag proves that the view itself accepts it.
    wheel.ignore();
    // Sent to the viewport, where a scroll area receives its wheel events.
    QApplication::sendEvent(fixture.view.viewport(), &wheel);
    QVERIFY(wheel.isAccepted());
    QCOMPARE(bar->value(), bar->maximum());
}

QTEST_MAIN(tst_EmbedScreenView)
#include "tst_EmbedScreenView.moc"
