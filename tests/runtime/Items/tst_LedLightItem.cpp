/*
 * Drives the LED ring by hand: angles and speeds go in through its slots, slot_timeout() stands in
 * for a clock tick, and the lit LEDs are read back with their brightness. A ring takes angles only
 * while its screen is active, so most tests call setScreenActive(true) first. The rings share one
 * LedClock and a static count of active rings; one test lets the real clock run, and the last one
 * paints into an image.
 */
#include "ClockThread.h"
#include "LedClock.h"
#include "LedLightItem.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <memory>

class tst_LedLightItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs once after the last test, while the application object still exists, so the shared
    // clock does not outlive it.
    void cleanupTestCase() { LedClock::release(); }
    void litIndex_data();
    void litIndex();
    void direction();
    void repeatedAngle();
    void tail();
    void lightNumClamped_data();
    void lightNumClamped();
    void inactiveDropsValues();
    void firstRingDeletedOthersTick();
    void paintsLitLed();
};

void tst_LedLightItem::litIndex_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("index");
    // The expected indexes agree with 25 LEDs 14.4 degrees apart, rounded to the nearest: 100 /
    // 14.4 = 6.94 gives 7 and 359 / 14.4 = 24.93 gives 25.
    QTest::newRow("100") << 100 << 7;
    QTest::newRow("359") << 359 << 25;
    QTest::newRow("0") << 0 << 0;
}

void tst_LedLightItem::litIndex()
{
    QFETCH(int, angle);
    QFETCH(int, index);
    LedLightItem ring;
    ring.setScreenActive(true);
    ring.slot_tagIdChanged(angle, 0, 1);
    QCOMPARE(ring.litIndex(), index);
    // 359 after 1 runs backward: the head wraps to LED 0, the place of 360 degrees.
    QCOMPARE(ring.litLeds().first().first % ring.lightNum(), index % ring.lightNum());
}

void tst_LedLightItem::direction()
{
    LedLightItem ring;
    ring.setScreenActive(true);
    ring.slot_tagIdChanged(10, 0, 1);
    QVERIFY(!ring.backward());
    // The shorter way round decides: 10 to 350 is 20 degrees back through zero, not 340 forward,
    // and 350 to 20 is 30 degrees forward.
    ring.slot_tagIdChanged(350, 0, 1);
    QVERIFY(ring.backward());
    ring.slot_tagIdChanged(20, 0, 1);
    QVERIFY(!ring.backward());
}

// The previous angle is the one before the current: a repeat is taken
// once, then dropped.
void tst_LedLightItem::repeatedAngle()
{
    LedLightItem ring;
    ring.setScreenActive(true);
    ring.slot_tagIdChanged(10, 0, 1);
    ring.slot_tagIdChanged(100, 0, 1);
    ring.slot_tagIdChanged(100, 0, 1);
    QCOMPARE(ring.angle(), 100);
    // The repeat has made the previous angle equal to the current one; the head must stay on its
    // LED all the same.
    QCOMPARE(ring.litIndex(), 7);
    ring.slot_tagIdChanged(200, 0, 1);
    ring.slot_tagIdChanged(200, 0, 1); // taken: previous is 100
    ring.slot_tagIdChanged(200, 0, 1); // dropped: previous is 200 now
    QCOMPARE(ring.angle(), 200);
}

void tst_LedLightItem::tail()
{
    LedLightItem ring;
    ring.setLedTails(-1); // the LEDs moved over
    ring.setScreenActive(true);
    ring.slot_graphicsViewRotateTagValueChanged(100, 0, 2);
    ring.slot_tagIdChanged(0, 0, 1);
    ring.slot_timeout(); // samples differ: moving
    ring.slot_tagIdChanged(70, 0, 1); // 5 LEDs forward from 0
    ring.slot_timeout();
    ring.slot_timeout();
    // Two ticks in a row have now sampled 70, which is not yet enough to count as standing still.
    QVERIFY(!ring.isStill());
    // Pairs of LED and brightness, head first. Five LEDs share 255 in steps of 255 / 5 = 51, and
    // LED 0, where the move began, is no longer lit.
    QVector<QPair<int, int>> expected{ { 5, 255 }, { 4, 204 }, { 3, 153 }, { 2, 102 }, { 1, 51 } };
    QCOMPARE(ring.litLeds(), expected);

    LedLightItem wide;
    wide.setLedTails(5);
    wide.setScreenActive(true);
    wide.slot_graphicsViewRotateTagValueChanged(100, 0, 2);
    wide.slot_tagIdChanged(70, 0, 1); // LED 5
    wide.slot_timeout();
    wide.slot_tagIdChanged(140, 0, 1); // LED 10
    wide.slot_timeout();
    QCOMPARE(wide.litLeds(), (QVector<QPair<int, int>>{ { 10, 255 }, { 9, 204 }, { 8, 153 }, { 7, 102 }, { 6, 51 } }));

    // Slow or still: the head alone.
    wide.slot_graphicsViewRotateTagValueChanged(2, 0, 2);
    // No angle or tick came in between: the new speed alone must take the tail away.
    QCOMPARE(wide.litLeds().size(), 1);
    wide.slot_graphicsViewRotateTagValueChanged(QStringLiteral("#####"), 0, 2);
    QCOMPARE(wide.speed(), 0);
}

void tst_LedLightItem::lightNumClamped_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("stored");
    QTest::newRow("2") << 2 << 4;
    QTest::newRow("40") << 40 << 32;
    QTest::newRow("12") << 12 << 12;
}

void tst_LedLightItem::lightNumClamped()
{
    QFETCH(int, written);
    QFETCH(int, stored);
    LedLightItem ring;
    ring.setLightNum(written);
    QCOMPARE(ring.lightNum(), stored);
}

void tst_LedLightItem::inactiveDropsValues()
{
    LedLightItem ring;
    ring.slot_tagIdChanged(100, 0, 1);
    // A new ring is inactive and starts at angle 1, so an unchanged 1 shows that the value was
    // dropped.
    QCOMPARE(ring.angle(), 1);
    ring.setScreenActive(true);
    // The count is static, so the test compares it with an earlier reading and does not expect a
    // fixed number.
    const int active = LedLightItem::activeCount();
    ring.setScreenActive(false);
    QCOMPARE(LedLightItem::activeCount(), active - 1);
    ring.slot_tagIdChanged(100, 0, 1);
    QCOMPARE(ring.angle(), 1);
}

// The clock outlives the ring it was made for.
void tst_LedLightItem::firstRingDeletedOthersTick()
{
    // Drops any clock left by earlier tests, so the one checked below is created while the first
    // ring is in use.
    LedClock::release();
    auto first = std::make_unique<LedLightItem>();
    LedLightItem second;
    first->setScreenActive(true);
    second.setScreenActive(true);
    QVERIFY(LedClock::shared()->isRunning());
    first.reset();
    const int before = second.samplesTaken();
    // Waiting runs the event loop; three more samples show that ticks still reach the second ring
    // after the first is gone.
    QTRY_VERIFY(second.samplesTaken() >= before + 3);
    QVERIFY(LedClock::shared()->isRunning());
}

void tst_LedLightItem::paintsLitLed()
{
    LedLightItem ring;
    ring.setGeometry(QRectF(0, 0, 200, 200));
    ring.setScreenActive(true);
    ring.slot_tagIdChanged(0, 0, 1);
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    ring.paint(&painter, &option, nullptr);
    // Painting must have ended before the image's pixels are read.
    painter.end();
    // LED 0 sits at 12 o'clock, to the right of the centre line; LED 1 is unlit.
    QCOMPARE(image.pixelColor(105, 5), QColor(0, 255, 0));
    // Searches the area right of the centre line for the exact unlit colour, so the test does not
    // depend on the outline of LED 1.
    bool unlit = false;
    for (int y = 0; y < 40 && !unlit; ++y)
        for (int x = 100; x < 140 && !unlit; ++x)
            unlit = image.pixelColor(x, y) == QColor(0, 80, 0);
    QVERIFY(unlit);
}

QTEST_MAIN(tst_LedLightItem)
#include "tst_LedLightItem.moc"
