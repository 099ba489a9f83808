#include "AlarmBar.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmServiceBed.h"
#include "AlarmView.h"
#include "AlarmViewConfig.h"
#include "ButtonItem.h"
#include "HMIService.h"
#include "ScrollBar.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The alarm view and the alarm bar on live models of the real service's
// alarm definitions, offscreen.
class tst_AlarmItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void barScrollsAndReenters();
    void barHoldsEachAlarmElevenTicks();
    void barWithoutModelStaysStill();
    void viewSelectsByTouchAndKeys();
    void ackInAFilteredViewHitsTheShownAlarm();
    void viewWithoutModelDrawsFrameAndHeader();
    void scrollThumb_data();
    void scrollThumb();

private:
    AlarmModel *liveModel(int viewId, int sortMode = 1);
    void raise(const QList<int> &ids);

    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
    QGraphicsScene m_scene;
};

void tst_AlarmItems::initTestCase()
{
    for (int n = 1; n <= 5; ++n) {
        DiscreteAlarm d;
        d.id = n;
        d.classId = 1;
        d.text = QStringLiteral("Discrete %1").arg(n);
        d.groupId = -1;
        d.gradeId = n == 2 ? 2 : -1;
        m_bed.project.discreteAlarms.append(d);
    }
    QVERIFY(m_bed.start());
    m_scene.setProperty("isVisible", true);
}

void tst_AlarmItems::init()
{
    m_manager = std::make_unique<AlarmManager>();
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig());
}

void tst_AlarmItems::cleanup()
{
    m_scene.clear();
    m_manager.reset();
}

void tst_AlarmItems::cleanupTestCase()
{
    m_bed.stop();
}

AlarmModel *tst_AlarmItems::liveModel(int viewId, int sortMode)
{
    AlarmViewConfig v;
    v.viewId = viewId;
    v.alarmSortMode = sortMode;
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ v }));
    return AlarmManager::liveModel(viewId);
}

void tst_AlarmItems::raise(const QList<int> &ids)
{
    AlarmModel *m = AlarmManager::liveModel(2);
    const int before = m->rowCount();
    for (int id : ids)
        m_manager->slot_handleAlarm(id, 0);
    QTRY_COMPARE(m->rowCount(), before + ids.size());
}

void tst_AlarmItems::barScrollsAndReenters()
{
    liveModel(2);
    raise({ 3, 5 });
    auto *bar = new AlarmBar;
    m_scene.addItem(bar);
    bar->setGeometry(QRectF(0, 0, 200, 30));
    bar->setMoveSpeed(4);
    bar->setModelId(2);
    const int width = bar->textRect().width();
    QVERIFY(width > 0);
    QVERIFY(bar->runningText().contains(QStringLiteral("Discrete 1")) || bar->runningText().isEmpty() == false);
    QCOMPARE(bar->textX(), 200 - 4);   // entered at 200, moved once by the binding's tick
    int reentries = 0;
    for (int tick = 0; tick < (200 + width) / 4 + 2; ++tick) {
        bar->slot_timeout();
        if (bar->textX() == 200)
            ++reentries;
        QVERIFY(bar->textX() > -width);
    }
    QCOMPARE(reentries, 1);
}

void tst_AlarmItems::barHoldsEachAlarmElevenTicks()
{
    liveModel(2);
    raise({ 3, 5, 7 });
    auto *bar = new AlarmBar;
    m_scene.addItem(bar);
    bar->setGeometry(QRectF(0, 0, 200, 30));
    bar->setMoveSpeed(0);
    bar->setModelId(2);
    QCOMPARE(bar->currentIndex(), 1);   // the first build switches at once
    for (int tick = 0; tick < 10; ++tick)
        bar->slot_timeout();
    QCOMPARE(bar->currentIndex(), 1);
    bar->slot_timeout();
    QCOMPARE(bar->currentIndex(), 2);
    for (int tick = 0; tick < 11; ++tick)
        bar->slot_timeout();
    QCOMPARE(bar->currentIndex(), 0);
}

void tst_AlarmItems::barWithoutModelStaysStill()
{
    auto *bar = new AlarmBar;
    m_scene.addItem(bar);
    bar->setModelId(77);
    bar->slot_timeout();
    QVERIFY(bar->runningText().isEmpty());
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    bar->paint(&painter, &option, nullptr);   // draws nothing, no crash
}

void tst_AlarmItems::viewSelectsByTouchAndKeys()
{
    liveModel(2);
    raise({ 3, 5, 7, 9 });
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(300, 26 * 4 + AlarmView::kButtonBarHeight);   // header and three rows
    view->setModelId(2);
    QVERIFY(view->hasAlarms());
    QCOMPARE(view->visibleRows(), 3);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, 26 + 26 + 5));
    m_scene.sendEvent(view, &press);
    QCOMPARE(view->currentRow(), 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &down);
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 3);
    QCOMPARE(view->topRow(), 1);   // the selection stays in sight
    m_scene.sendEvent(view, &down);   // past the end: nothing
    QCOMPARE(view->currentRow(), 3);
}

// With a grade filter the view shows a copy; the acknowledgement must reach
// the alarm of the shown row, not the live model's row of that number.
void tst_AlarmItems::ackInAFilteredViewHitsTheShownAlarm()
{
    AlarmModel *m = liveModel(2);
    raise({ 3, 5, 7 });   // discrete 2 (id 5) has grade 2
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(300, 200);
    view->setModelId(2);
    m->setGradeFilter(2);
    QCOMPARE(view->rowCount(), 1);
    view->setCurrentRow(0);
    QSignalSpy ack(m, &AlarmModel::ackAlarm);
    view->slot_ackClicked();
    QCOMPARE(ack.count(), 1);
    QCOMPARE(ack.at(0).at(0).toInt(), 5);
    QCOMPARE(int(AlarmManager::bufferEntry(5)->state), 2);
    QCOMPARE(int(AlarmManager::bufferEntry(3)->state), 0);
}

void tst_AlarmItems::viewWithoutModelDrawsFrameAndHeader()
{
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(100, 100);
    view->setModelId(55);
    QVERIFY(!view->hasAlarms());
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    view->paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(QColor(image.pixel(0, 50)), QColor(Qt::black));       // frame
    QCOMPARE(QColor(image.pixel(50, 10)), QColor(Qt::lightGray));  // header
}

void tst_AlarmItems::scrollThumb_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("top");
    QTest::addColumn<QRectF>("thumb");
    QTest::newRow("100 rows, 10 shown, in 260 px") << 100 << 10 << 0 << QRectF(0, 0, 16, 26);
    QTest::newRow("at the end") << 100 << 10 << 90 << QRectF(0, 234, 16, 26);
    QTest::newRow("no room for a row") << 100 << 0 << 0 << QRectF();
    QTest::newRow("one row, all shown") << 1 << 1 << 0 << QRectF();
}

void tst_AlarmItems::scrollThumb()
{
    QFETCH(int, total);
    QFETCH(int, visible);
    QFETCH(int, top);
    QFETCH(QRectF, thumb);
    ScrollBar bar;
    bar.setLength(260);
    bar.setRows(total, visible, top);
    QCOMPARE(bar.thumbRect(), thumb);
    QCOMPARE(bar.boundingRect().width(), qreal(ScrollBar::kWidth));
}

QTEST_MAIN(tst_AlarmItems)
#include "tst_AlarmItems.moc"
