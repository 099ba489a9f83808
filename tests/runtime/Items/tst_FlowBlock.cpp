/*
 * Drives a flow block without a window: the tests set points, speed and flags, hand it made-up
 * clock times or call its timeout slot directly, then compare the geometry it reports or the
 * pixels it paints. isTimeUp() decides whether a frame is due and slot_timeout() moves to the next
 * one, so timing and animation are tested apart. Speeds come in through slot_tagIdChanged(), as
 * from a tag. With the pipe flag set, straight runs carry yellow marks on grey; otherwise a plain
 * black line is drawn.
 */
#include "FlowBlock.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

// A fixed UTC start keeps the tests independent of the real clock and of daylight saving changes.
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

QImage render(FlowBlock &block, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // White stands for "not painted" in the pixel checks, so the fill has to come before the
    // painter starts.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Without a view nobody fills in the exposed area, so it is set to the whole image. Item
    // coordinates equal image pixels here, as the painter has no transform.
    option.exposedRect = QRectF(QPointF(0, 0), size);
    block.paint(&painter, &option, nullptr);
    return image;
}

int countColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    // Compares for an exact match, each hit adding 1; a blended edge pixel does not count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// A pipe from (10, 50) right to (190, 50).
void straightPipe(FlowBlock &block)
{
    block.setPipeFlag(true);
    block.setPoints(QPolygon(QVector<QPoint>{ QPoint(10, 50), QPoint(190, 50) }));
}

} // namespace

class tst_FlowBlock : public QObject
{
    Q_OBJECT

private slots:
    void speedFromTag_data();
    void speedFromTag();
    void timing();
    void frameCycle();
    void intervalZero();
    void marksMoveTwoPixels();
    void straightPipeHasNoJoints();
    void turnEdges();
    void samePointsNoRepaint();
    void lineWithoutPipe();
    void diagonalSegmentAsLine();
};

void tst_FlowBlock::speedFromTag_data()
{
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("flowing");
    QTest::addColumn<bool>("reversed");

    // The intervals follow 1000 - 36 * |speed| ms: 30 is clamped to 25 and gives 1000 - 900 = 100,
    // -10 gives 640, 1 gives 964.
    QTest::newRow("30 clamped") << false << 30 << 25 << 100 << true << false;
    QTest::newRow("-30 dynamic") << true << -30 << -25 << 100 << true << true;
    // A negative speed turns the flow round only with dynamic speed on; here -10 is kept as the
    // speed, but the direction stays.
    QTest::newRow("-10 not dynamic") << false << -10 << -10 << 640 << true << false;
    QTest::newRow("1") << false << 1 << 1 << 964 << true << false;
    QTest::newRow("0 stops") << false << 0 << 0 << 1000 << false << false;
}

void tst_FlowBlock::speedFromTag()
{
    QFETCH(bool, dynamic);
    QFETCH(int, tag);
    QFETCH(int, speed);
    QFETCH(int, interval);
    QFETCH(bool, flowing);
    QFETCH(bool, reversed);

    FlowBlock block;
    // The interval before a tag value arrives, 820 ms, is what the same formula gives for a speed
    // of 5.
    QCOMPARE(block.flowInterval(), 820);
    straightPipe(block);
    block.setDynamicSpeed(dynamic);
    block.slot_tagIdChanged(tag, 0, 1);
    QCOMPARE(block.flowSpeed(), speed);
    QCOMPARE(block.flowInterval(), interval);
    QCOMPARE(block.flowing(), flowing);
    QCOMPARE(block.effectiveReverse(), reversed);
    // The pipe is drawn to the right, so a reversed flow has to report Left for its one segment.
    QCOMPARE(block.segmentCodes(), QVector<int>{ reversed ? FlowBlock::Left : FlowBlock::Right });
    if (!flowing) {
        QVERIFY(!block.isTimeUp(kStart));
        // Ten seconds is far beyond the 1000 ms interval, so it is the stopped flow that holds the
        // frame back, not the timing.
        QVERIFY(!block.isTimeUp(kStart.addSecs(10)));
    }
}

void tst_FlowBlock::timing()
{
    FlowBlock block;
    block.slot_tagIdChanged(25, 0, 1); // 100 ms
    QVERIFY(!block.isTimeUp(kStart)); // the first poll starts the timing
    QVERIFY(!block.isTimeUp(kStart.addMSecs(99)));
    QVERIFY(block.isTimeUp(kStart.addMSecs(100)));
    // Time is counted from the frame due at 100, so at 150 just 50 of the 100 ms have passed.
    QVERIFY(!block.isTimeUp(kStart.addMSecs(150)));

    // 7 s later: once, and the timing starts again from that poll.
    const QDateTime late = kStart.addMSecs(7100);
    QVERIFY(block.isTimeUp(late));
    QVERIFY(!block.isTimeUp(late));
    QVERIFY(!block.isTimeUp(late.addMSecs(99)));
    QVERIFY(block.isTimeUp(late.addMSecs(100)));

    // 2 s later: one interval, the next polls catch up one frame each.
    const QDateTime behind = late.addMSecs(2100);
    // The last frame was due at late + 100, so this poll is 2000 ms behind. Each true answer moves
    // the timing on by one interval, to late + 200, + 300 and + 400, which is why the same time is
    // due three times. The 7 s gap above was dropped instead.
    QVERIFY(block.isTimeUp(behind));
    QVERIFY(block.isTimeUp(behind));
    QVERIFY(block.isTimeUp(behind));

    // The clock going back restarts the timing.
    QVERIFY(!block.isTimeUp(kStart));
    QVERIFY(block.isTimeUp(kStart.addMSecs(100)));
}

void tst_FlowBlock::frameCycle()
{
    FlowBlock block;
    QCOMPARE(block.frameCount(), 12);
    QVector<int> seen;
    for (int i = 0; i < 12; ++i) {
        seen << block.frameIndex();
        block.slot_timeout();
    }
    // The index is read before each timeout. It returns to 0 after 10, so the twelfth reading is 0
    // although frameCount() is 12.
    QCOMPARE(seen, QVector<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0 }));
}

void tst_FlowBlock::intervalZero()
{
    FlowBlock block;
    straightPipe(block);
    // An interval of 0 must not bring the frame count down to 0, or the cycle would have nothing
    // to wrap on. Thirty timeouts take the index past the end of the default 12 frames more than
    // twice.
    block.setSliderInterval(0);
    for (int i = 0; i < 30; ++i)
        block.slot_timeout();
    QVERIFY(block.frameCount() > 0);
    QVERIFY(!render(block, QSize(200, 100)).isNull());
}

void tst_FlowBlock::marksMoveTwoPixels()
{
    FlowBlock block;
    straightPipe(block);
    const QRectF track = block.trackRects().value(0);
    const QVector<QRectF> before = block.flowMarks(track, FlowBlock::Right);
    QVERIFY(!before.isEmpty());
    // At frame 0 the first mark starts flush with the pipe's left end at x = 10.
    QCOMPARE(before[0].left(), 10.0);
    block.slot_timeout();
    const QVector<QRectF> after = block.flowMarks(track, FlowBlock::Right);
    // Marks repeat every 24 pixels, 20 of mark and 4 of gap, and one frame shifts them by 2: the
    // second one starts at 10 + 24 + 2 = 36.
    QCOMPARE(after[1].left(), before[0].left() + 24 + 2);
    QCOMPARE(after[1].width(), 20.0);

    // Reversed: the marks run left from the right end.
    block.setReverseFlag(true);
    // The track is fetched again because turning the flow round changes the segments. The frame
    // stays at 1, hence the same shift of 2, now from 190.
    const QVector<QRectF> back = block.flowMarks(block.trackRects().value(0), FlowBlock::Left);
    QCOMPARE(back[0].right(), 190.0 - 2);

    // The painted marks are yellow on grey.
    block.setReverseFlag(false);
    const QImage image = render(block, QSize(200, 100));
    // At frame 1 a mark covers x 12 to 32 and the next starts at 36, so 25 is yellow and 33 falls
    // in the gap.
    QCOMPARE(image.pixelColor(QPoint(25, 50)), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(QPoint(33, 50)), QColor(Qt::gray)); // a gap (frame 1: marks at 12, 36 ...)
}

void tst_FlowBlock::straightPipeHasNoJoints()
{
    FlowBlock block;
    block.setConduitWidth(20);
    straightPipe(block);
    // Half the width of 20 lies on either side of the centre line y = 50, so the edges run at 40
    // and 60. With no turn, the track keeps the full length of 180.
    QCOMPARE(block.firstEdge(), QPolygonF(QVector<QPointF>{ QPointF(10, 40), QPointF(190, 40) }));
    QCOMPARE(block.secondEdge(), QPolygonF(QVector<QPointF>{ QPointF(10, 60), QPointF(190, 60) }));
    QCOMPARE(block.trackRects()[0], QRectF(10, 40, 180, 20));
}

void tst_FlowBlock::turnEdges()
{
    FlowBlock block;
    block.setConduitWidth(20);
    block.setPipeFlag(true);
    block.setPoints(QPolygon(QVector<QPoint>{ QPoint(10, 20), QPoint(100, 20), QPoint(100, 90) }));
    QCOMPARE(block.segmentCodes(), QVector<int>({ FlowBlock::Right, FlowBlock::Down }));
    // The outer edge runs over the corner, the inner one cuts it.
    QCOMPARE(block.firstEdge(), QPolygonF(QVector<QPointF>{ QPointF(10, 10), QPointF(110, 10), QPointF(110, 90) }));
    QCOMPARE(block.secondEdge(), QPolygonF(QVector<QPointF>{ QPointF(10, 30), QPointF(90, 30), QPointF(90, 90) }));
    // Tracks reach half a mark into the joint.
    QCOMPARE(block.trackRects()[0], QRectF(10, 10, 97.5, 20));
    // The first track ends at x = 10 + 97.5 = 107.5, which is 7.5 past the corner's centre at 100;
    // the second starts at y = 12.5, the same 7.5 before the centre at 20.
    QCOMPARE(block.trackRects()[1], QRectF(90, 12.5, 20, 77.5));
    const QImage image = render(block, QSize(200, 100));
    QCOMPARE(image.pixelColor(QPoint(100, 20)), QColor(Qt::yellow)); // the joint square
    // This point lies off the centre line, in the outer part of the joint, so the shape has to
    // cover the pipe's width there too.
    QVERIFY(block.shape().contains(QPointF(105, 15)));
}

void tst_FlowBlock::samePointsNoRepaint()
{
    QGraphicsScene scene;
    FlowBlock *block = new FlowBlock;
    // The scene takes ownership and deletes the block.
    scene.addItem(block);
    straightPipe(*block);
    const QRectF bounds = block->boundingRect();
    QSignalSpy changes(&scene, &QGraphicsScene::changed);
    // The scene reports changes from the event loop. This round delivers those caused by adding
    // the block and setting its points, so that clear() leaves an empty count.
    QCoreApplication::processEvents();
    changes.clear();
    block->setPoints(QPolygon(QVector<QPoint>{ QPoint(10, 50), QPoint(190, 50) }));
    // Needed before counting: without it a repaint request would still be waiting and the count
    // would be 0 in either case.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(block->boundingRect(), bounds);
}

void tst_FlowBlock::lineWithoutPipe()
{
    FlowBlock block;
    block.setPoints(QPolygon(QVector<QPoint>{ QPoint(10, 50), QPoint(190, 50) }));
    const QImage image = render(block, QSize(200, 100));
    QCOMPARE(image.pixelColor(100, 50), QColor(Qt::black));
    // White directly above and below row 50 shows that the line is one pixel thick and not
    // smoothed.
    QCOMPARE(image.pixelColor(100, 49), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 51), QColor(Qt::white));
    QCOMPARE(countColour(image, Qt::yellow), 0);
}

void tst_FlowBlock::diagonalSegmentAsLine()
{
    FlowBlock block;
    block.setPipeFlag(true);
    block.setPoints(QPolygon(QVector<QPoint>{ QPoint(10, 10), QPoint(90, 90) }));
    const QImage image = render(block, QSize(100, 100));
    // Even with the pipe flag set, a segment that is neither horizontal nor vertical gets no
    // marks, just the black line.
    QCOMPARE(countColour(image, Qt::yellow), 0);
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::black));
}

QTEST_MAIN(tst_FlowBlock)
#include "tst_FlowBlock.moc"
