/*
 * Checks where the transfer progress window appears and how it goes away. One test shows it alone,
 * over a parent and inside a graphics scene, and expects it centred in the room each of them
 * gives. The other shows that Escape leaves it up and that a delayed hide works through the event
 * loop.
 */
#include "HMIMetaInfo.h"
#include "TransferProgressBar.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QProgressBar>
#include <QtTest>

#include <memory>

// The progress window both programs show during a controller transfer.
class tst_TransferProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void centredWhereItShows_data();
    void centredWhereItShows();
    void escapeKeepsItAndItHidesLater();
};

void tst_TransferProgressBar::initTestCase()
{
    // Set before any bar exists, since the width limit of 400 below is half of this 800.
    HMIMetaInfo::setScreenSize(QSize(800, 480));
}

void tst_TransferProgressBar::centredWhereItShows_data()
{
    QTest::addColumn<int>("host");   // 0 none, 1 a parent, 2 a turned screen's scene
    QTest::addColumn<QSize>("room");
    QTest::newRow("a window: the panel's screen") << 0 << QSize(800, 480);
    QTest::newRow("over a parent") << 1 << QSize(600, 300);
    QTest::newRow("in a turned screen's scene") << 2 << QSize(480, 800);
}

void tst_TransferProgressBar::centredWhereItShows()
{
    QFETCH(int, host);
    QFETCH(QSize, room);
    QWidget parent;
    parent.resize(room);
    QGraphicsScene scene(QRectF(QPointF(0, 0), room));
    TransferProgressBar *bar = host == 1 ? new TransferProgressBar(&parent) : new TransferProgressBar;
    if (host == 2)
        scene.addWidget(bar);   // its proxy owns it
    // Only the free-standing bar is owned here; a parent or a scene's proxy deletes its own, and a
    // second owner would delete it twice.
    const std::unique_ptr<TransferProgressBar> window(host == 0 ? bar : nullptr);
    QCOMPARE(bar->width(), TransferProgressBar::halfScreenWidth());
    QVERIFY(bar->width() <= 400);
    // A child widget becomes visible only once its parent is shown.
    if (host == 1)
        parent.show();
    bar->showBar();
    // A 400 wide bar in the 600 wide parent would stand at x = (600 - 400) / 2 = 100.
    QCOMPARE(bar->pos(), QPoint((room.width() - bar->width()) / 2, (room.height() - bar->height()) / 2));
    QCOMPARE(bar->maximum(), 100);
}

void tst_TransferProgressBar::escapeKeepsItAndItHidesLater()
{
    TransferProgressBar bar;
    bar.showBar();
    bar.setValue(100);
    QTest::keyClick(&bar, Qt::Key_Escape);
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.bar()->value(), 100);
    bar.hideLater(50);
    // Still visible right after the call: the hide waits for its delay.
    QVERIFY(bar.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 2000);
}

QTEST_MAIN(tst_TransferProgressBar)
#include "tst_TransferProgressBar.moc"
