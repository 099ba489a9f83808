// The knob on the real tag service and the libmodbus test server: a finger
// held on the ring writes about twenty times a second up to the end stop,
// the tag's limits cap the value, a press without the right turns nothing
// and a turn leaves one operation record.

#include "ItemTestBed.h"
#include "Knob.h"
#include "ScreenScene.h"
#include "ScreenView.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

class tst_KnobOnTestBed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void holdOnTheRingWrites();
    void tagLimitCaps();
    void noRightNoTurn();

private:
    Knob *knob(ItemTestBed::Tag tag, int start);
    void pressRing(Knob *item, double degrees);
    void release(Knob *item);
    int writesTo(int tagId) const;

    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_KnobOnTestBed::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
}

void tst_KnobOnTestBed::cleanup()
{
    qDeleteAll(m_bed->scene()->items());
    m_bed->users()->granted.clear();
    m_bed->users()->logonOffers.clear();
    m_bed->records().records.clear();
    m_bed->recorder()->calls.clear();
}

Knob *tst_KnobOnTestBed::knob(ItemTestBed::Tag tag, int start)
{
    auto *item = new Knob;
    item->setGeometry(QRectF(0, 0, 200, 200));
    item->setTagId(tag);
    item->setOperationRecordEnabled(true);
    m_bed->add(item, QPointF(100, 50), 400);
    [&] { QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(tag), { quint16(start) })); }();
    [&] { QVERIFY(m_bed->waitTagValue(tag, start)); }();
    m_bed->recorder()->calls.clear();
    return item;
}

// A press on the outer ring at `degrees` (counter-clockwise from 3 o'clock).
void tst_KnobOnTestBed::pressRing(Knob *item, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF at(100 + 90 * std::cos(a), 100 - 90 * std::sin(a));
    QTest::mousePress(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, at));
}

void tst_KnobOnTestBed::release(Knob *item)
{
    QTest::mouseRelease(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        m_bed->viewPoint(item, QPointF(100, 100)));
}

int tst_KnobOnTestBed::writesTo(int tagId) const
{
    int count = 0;
    for (const RecordingService::Call &call : m_bed->recorder()->calls)
        count += call.tagId == tagId;
    return count;
}

void tst_KnobOnTestBed::holdOnTheRingWrites()
{
    Knob *item = knob(ItemTestBed::U16, 0);
    QTRY_COMPARE(item->value(), 0.0);
    pressRing(item, 0); // right of the needle at 225 degrees: the value rises
    QElapsedTimer held;
    held.start();
    // A loaded machine skips ticks: the hold lasts until the ring has stepped
    // a dozen times, and the count is bounded by the hold's own duration.
    QTRY_VERIFY_WITH_TIMEOUT(writesTo(ItemTestBed::U16) >= 12, ItemTestBed::WaitMs);
    const qint64 heldMs = held.elapsed();
    const int writes = writesTo(ItemTestBed::U16);
    const double reached = item->value();
    release(item);
    // One step per 50 ms tick at most (a coarse timer may fire 5 % early).
    QVERIFY2(writes <= heldMs * 100 / (50 * 95) + 1, qPrintable(QString("%1 writes in %2 ms").arg(writes).arg(heldMs)));
    // 2.7 degrees of 270 per write: one hundredth of the range each.
    QVERIFY2(qAbs(reached - writes) < 1.5, qPrintable(QString("%1 after %2 writes").arg(reached).arg(writes)));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), int(reached), ItemTestBed::WaitMs);

    // One record for the whole turn, from the first to the last value.
    QCOMPARE(m_bed->records().records.size(), 1);
    QVERIFY2(m_bed->records().records.first().action.contains(QStringLiteral("'0'")),
             qPrintable(m_bed->records().records.first().action));

    // Released: no more writes.
    const int after = writesTo(ItemTestBed::U16);
    QTest::qWait(300);
    QCOMPARE(writesTo(ItemTestBed::U16), after);
}

void tst_KnobOnTestBed::tagLimitCaps()
{
    Knob *item = knob(ItemTestBed::Limited, 9); // limits 2..10
    QTRY_COMPARE(item->value(), 9.0);
    pressRing(item, 0);
    QTest::qWait(400);
    release(item);
    QCOMPARE(item->value(), 10.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Limited), 10, ItemTestBed::WaitMs);
    // Held past the stop it kept writing the limit.
    for (const RecordingService::Call &call : m_bed->recorder()->calls)
        if (call.tagId == ItemTestBed::Limited)
            QVERIFY(call.value.toDouble() <= 10);
}

void tst_KnobOnTestBed::noRightNoTurn()
{
    Knob *item = knob(ItemTestBed::U16, 30);
    item->setAuthorizationId(7);
    QTRY_COMPARE(item->value(), 30.0);
    pressRing(item, 0);
    QTest::qWait(ItemTestBed::QuietMs);
    release(item);
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 7 });
    QCOMPARE(writesTo(ItemTestBed::U16), 0);
    QCOMPARE(item->value(), 30.0);
    QCOMPARE(m_bed->serverWord(ItemTestBed::U16), 30);
    QVERIFY(m_bed->records().records.isEmpty());
}

QTEST_MAIN(tst_KnobOnTestBed)
#include "tst_KnobOnTestBed.moc"
