#include "AlarmBar.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmServiceBed.h"
#include "AlarmView.h"
#include "AlarmViewConfig.h"
#include "ButtonItem.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PrinterServer.h"
#include "ScrollBar.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "PanelChannel.h"
#include "TagDataType.h"
#include "ServiceProject.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    void viewGeometry_data();
    void viewGeometry();
    void viewFontTallerThanTheArea();
    void viewColumnMap_data();
    void viewColumnMap();
    void viewScrollThumb();
    void viewSelectsByTouchKeysAndButtons();
    void viewTriggers_data();
    void viewTriggers();
    void viewShowsAndHidesItselfOnce();
    void viewWritesFocusedRowTags();
    void ackInAFilteredViewHitsTheShownAlarm();
    void viewWithoutModelDrawsFrameAndHeader();
    void printOnlyWhenIdle();
    void viewRemovesTheScreenSaver();
    void scrollThumb_data();
    void scrollThumb();

private:
    AlarmModel *liveModel(int viewId, int sortMode = 1);
    void raise(const QList<int> &ids);
    static QList<int> ids(int count);
    static QFont fontOfRowHeight(int rowHeight);
    AlarmView *sizedView(int tableHeight, bool buttons);
    static int paintView(AlarmView *view, QImage *out = nullptr);

    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
    QGraphicsScene m_scene;
};

void tst_AlarmItems::initTestCase()
{
    for (int n = 1; n <= 100; ++n) {
        DiscreteAlarm d;
        d.id = n;
        d.classId = 1;
        d.text = QStringLiteral("Discrete %1").arg(n);
        d.groupId = -1;
        d.gradeId = n == 2 ? 2 : -1;
        m_bed.project.discreteAlarms.append(d);
    }
    // Internal tags that receive the focused alarm's number and text and the total.
    auto internal = [](int id, int type, int address, int bytes) {
        TagDefinition def = ServiceProject::tag(id, type, 0, QStringLiteral("1#%1#-1").arg(address));
        def.byteLength = bytes;
        return def;
    };
    m_bed.project.tags = { internal(50, TagType_UInt16, 500, 2), internal(51, TagType_String, 510, 40),
                           internal(52, TagType_UInt16, 560, 2) };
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
    m_scene.setFont(QFont());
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

// The ids of the first `count` discrete alarms.
QList<int> tst_AlarmItems::ids(int count)
{
    QList<int> out;
    for (int n = 1; n <= count; ++n)
        out << 2 * n + 1;
    return out;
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

// A view whose table area holds `rows` rows of 26 pixels (with the
// buttons), on live model 2.
AlarmView *tst_AlarmItems::sizedView(int tableHeight, bool buttons)
{
    m_scene.setFont(fontOfRowHeight(26));   // the view takes the screen's font
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->setShowButtons(buttons);
    view->resize(400, tableHeight + AlarmView::kHeaderHeight + 4 + (buttons ? AlarmView::kButtonSide : 0));
    view->setModelId(2);
    return view;
}

QFont tst_AlarmItems::fontOfRowHeight(int rowHeight)
{
    // Row heights come from the font's line height: find a font that gives this one.
    for (const QString &family : { QFont().family(), QStringLiteral("Droid Sans Fallback"),
                                   QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans") }) {
        QFont f(family);
        for (int px = 8; px < 40; ++px) {
            f.setPixelSize(px);
            if (int(QFontMetrics(f).height() * 1.2 + 2) == rowHeight)
                return f;
        }
    }
    return QFont();
}

int tst_AlarmItems::paintView(AlarmView *view, QImage *out)
{
    QImage image(view->size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    view->paint(&painter, &option, nullptr);
    painter.end();
    if (out)
        *out = image;
    return view->paintedRows();
}

void tst_AlarmItems::viewGeometry_data()
{
    QTest::addColumn<int>("tableHeight");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<int>("alarms");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("painted");
    QTest::addColumn<bool>("moreMark");
    QTest::newRow("100 px, four alarms: three rows and the mark") << 100 << false << 4 << 3 << 3 << true;
    QTest::newRow("100 px, three alarms: no mark") << 100 << false << 3 << 3 << 3 << false;
    QTest::newRow("with buttons, 78 px") << 78 << true << 5 << 3 << 3 << true;
    QTest::newRow("no alarms") << 100 << false << 0 << 3 << 0 << false;
}

void tst_AlarmItems::viewGeometry()
{
    QFETCH(int, tableHeight);
    QFETCH(bool, buttons);
    QFETCH(int, alarms);
    QFETCH(int, visible);
    QFETCH(int, painted);
    QFETCH(bool, moreMark);
    liveModel(2);
    raise(ids(alarms));
    AlarmView *view = sizedView(tableHeight, buttons);
    QCOMPARE(view->rowHeight(), 26);
    QCOMPARE(view->tableRect().height(), tableHeight);
    QCOMPARE(view->visibleRows(), visible);
    QCOMPARE(paintView(view), painted);
    QCOMPARE(view->paintedMoreMark(), moreMark);
    QCOMPARE(view->button("Ack")->isVisible(), buttons);
    QVERIFY(!view->button("Update")->isVisible());
    QVERIFY(!view->button("Search")->isVisible());
}

void tst_AlarmItems::viewFontTallerThanTheArea()
{
    liveModel(2);
    raise(ids(3));
    auto *view = new AlarmView;
    m_scene.addItem(view);
    QFont huge;
    huge.setPixelSize(120);
    m_scene.setFont(huge);
    view->resize(400, 100);
    view->setModelId(2);
    QCOMPARE(view->visibleRows(), 0);
    QCOMPARE(paintView(view), 1);   // the first row, clipped; no division by the empty page
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, 60));
    m_scene.sendEvent(view, &press);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 1);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_movePageDown"));
    QCOMPARE(view->currentRow(), 1);
}

void tst_AlarmItems::viewColumnMap_data()
{
    QTest::addColumn<int>("statusBits");
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("statusOn");
    QTest::newRow("13 columns as stored") << 13 << QList<int>{ 0, 9, 12 } << QList<int>{ 0, 9, 12 }
                                          << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    QTest::newRow("12 columns: grade column inserted") << 12 << QList<int>{ 0, 9, 10, 11 }
                                                       << QList<int>{ 0, 10, 11, 12 }
                                                       << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12 };
    QTest::newRow("7 bits: every status off") << 7 << QList<int>{ 0, 1 } << QList<int>{ 0, 1 } << QList<int>{};
}

void tst_AlarmItems::viewColumnMap()
{
    QFETCH(int, statusBits);
    QFETCH(QList<int>, sequence);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, statusOn);
    auto write = [](const QList<int> &list) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << list;
        return bytes;
    };
    AlarmView view;
    view.setColumnStatus(QBitArray(statusBits, true));
    QList<int> widths;
    for (int i = 0; i < statusBits; ++i)
        widths << 100 + i;
    view.setColumnWidths(write(widths));
    view.setColumnSequence(write(sequence));
    QCOMPARE(view.sequence(), shown);
    QList<int> on;
    for (int i = 0; i < AlarmView::kColumnCount; ++i) {
        if (view.columnStatus().testBit(i))
            on << i;
    }
    QCOMPARE(on, statusOn);
    if (statusBits == 12) {
        // Stored widths land on their columns; the grade column keeps its default.
        QCOMPARE(view.displayWidths().at(1), 109);
        QCOMPARE(view.displayWidths().at(3), 111);
    } else if (statusBits == 13) {
        QCOMPARE(view.displayWidths(), (QList<int>{ 100, 109, 112 }));
    }
}

void tst_AlarmItems::viewScrollThumb()
{
    liveModel(2);
    raise(ids(100));
    AlarmView *view = sizedView(260, true);
    QCOMPARE(view->visibleRows(), 10);
    paintView(view);
    QVERIFY(view->scrollBar()->isVisible());
    QCOMPARE(view->thumbLength(), 26);
    QCOMPARE(view->scrollBar()->boundingRect().height(), 26.0);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_movePageDown"));
    QCOMPARE(view->topRow(), 10);
    QCOMPARE(view->currentRow(), 10);
    QVERIFY(view->thumbY() > AlarmView::kHeaderHeight);
}

void tst_AlarmItems::viewSelectsByTouchKeysAndButtons()
{
    liveModel(2);
    raise(ids(5));
    AlarmView *view = sizedView(3 * 26, true);
    QVERIFY(view->hasAlarms());
    QCOMPARE(view->visibleRows(), 3);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, AlarmView::kHeaderHeight + 26 + 5));
    m_scene.sendEvent(view, &press);
    QCOMPARE(view->currentRow(), 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &down);
    QVERIFY(down.isAccepted());
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 3);
    QCOMPARE(view->topRow(), 1);   // the focused row stays in sight
    m_scene.sendEvent(view, &down);
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 4);
    QKeyEvent last(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &last);
    QVERIFY(!last.isAccepted());   // nothing below the last row
    emit view->button("PageUp")->clicked();
    QCOMPARE(view->topRow(), 0);
    QCOMPARE(view->currentRow(), 0);
    emit view->button("PageDown")->clicked();
    QCOMPARE(view->topRow(), 3);
    QCOMPARE(view->currentRow(), 3);
    emit view->button("PageDown")->clicked();   // past the last page: nothing
    QCOMPARE(view->topRow(), 3);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    m_scene.sendEvent(view, &up);
    QCOMPARE(view->currentRow(), 2);
    QCOMPARE(view->topRow(), 2);
    emit view->button("ScrollRight")->clicked();
    QCOMPARE(view->firstColumn(), 1);
    emit view->button("ScrollLeft")->clicked();
    emit view->button("ScrollLeft")->clicked();
    QCOMPARE(view->firstColumn(), 0);
}

void tst_AlarmItems::viewTriggers_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("sceneVisible");
    QTest::addColumn<QString>("expected");
    QTest::newRow("previousDayId") << "slot_previousDayIdChanged" << QVariant(1) << true << "viewPrevious";
    QTest::newRow("lastPartId") << "slot_lastPartIdChanged" << QVariant(true) << true << "viewPrevious";
    QTest::newRow("todayId") << "slot_todayIdChanged" << QVariant(1) << true << "updateLogModel";
    QTest::newRow("nextDayId") << "slot_nextDayIdChanged" << QVariant(2) << true << "viewNext";
    QTest::newRow("nextPartId") << "slot_nextPartIdChanged" << QVariant(1) << true << "viewNext";
    QTest::newRow("lastPageId") << "slot_lastPageIdChanged" << QVariant(1) << true << "pageUp";
    QTest::newRow("nextPageId") << "slot_nextPageIdChanged" << QVariant(1) << true << "pageDown";
    QTest::newRow("false value") << "slot_nextPageIdChanged" << QVariant(0) << true << "";
    QTest::newRow("screen not shown") << "slot_todayIdChanged" << QVariant(1) << false << "";
}

void tst_AlarmItems::viewTriggers()
{
    QFETCH(QString, slot);
    QFETCH(QVariant, value);
    QFETCH(bool, sceneVisible);
    QFETCH(QString, expected);
    liveModel(2);
    AlarmViewConfig history;
    history.viewId = 3;
    history.alarmLogId = 1;
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ history }));
    raise(ids(7));
    const bool paging = expected.startsWith(QLatin1String("page"));
    m_scene.setFont(fontOfRowHeight(26));   // the view takes the screen's font
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 3 * 26 + 68);
    view->setModelId(paging ? 2 : 3);
    view->setCurrentRow(3);
    m_scene.setProperty("isVisible", sceneVisible);
    QSignalSpy previous(view, &AlarmView::viewPrevious);
    QSignalSpy next(view, &AlarmView::viewNext);
    QSignalSpy update(view, &AlarmView::updateLogModel);
    const int topBefore = view->topRow();
    QVERIFY(QMetaObject::invokeMethod(view, slot.toLatin1().constData(), Q_ARG(QVariant, value), Q_ARG(int, 1),
                                      Q_ARG(int, 0)));
    m_scene.setProperty("isVisible", true);
    QCOMPARE(previous.count(), expected == QLatin1String("viewPrevious") ? 1 : 0);
    QCOMPARE(next.count(), expected == QLatin1String("viewNext") ? 1 : 0);
    QCOMPARE(update.count(), expected == QLatin1String("updateLogModel") ? 1 : 0);
    if (expected == QLatin1String("pageUp"))
        QCOMPARE(view->topRow(), 0);
    else if (expected == QLatin1String("pageDown"))
        QCOMPARE(view->topRow(), topBefore + 3);
    else if (paging)
        QCOMPARE(view->topRow(), topBefore);
}

void tst_AlarmItems::viewShowsAndHidesItselfOnce()
{
    AlarmModel *m = liveModel(2);
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->setProperty("autoDisplay", true);
    view->setScreenId(40000);
    view->resize(400, 200);
    view->setModelId(2);
    QSignalSpy shown(view, &AlarmView::autoShow);
    QSignalSpy hidden(view, &AlarmView::autoHide);
    raise({ 3 });
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toInt(), 40000);
    QVERIFY(view->isVisible());
    m->clearRows();
    QTRY_COMPARE(hidden.count(), 1);
    QVERIFY(!view->isVisible());
    QCOMPARE(shown.count(), 1);
}

// The focused alarm's facts go to tags; the total follows the rows.
void tst_AlarmItems::viewWritesFocusedRowTags()
{
    liveModel(2);
    raise(ids(3));
    AlarmView *view = sizedView(3 * 26, true);
    view->setProperty("alarmNumberId", 50);
    view->setProperty("alarmTextId", 51);
    view->setProperty("totalNumId", 52);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(10, AlarmView::kHeaderHeight + 2 * 26 + 5));
    m_scene.sendEvent(view, &press);
    QCOMPARE(view->currentRow(), 2);
    AlarmModel *m = AlarmManager::liveModel(2);
    const int number = m->cellText(2, AlarmModel::NumberColumn).toInt();
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(50).toInt(), number + 20000);   // discrete alarms count from 20000
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(51).toString(), m->cellText(2, AlarmModel::TextColumn));
    raise({ 9 });
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(52).toInt(), 4);
}

// With a grade filter the view shows a copy; the acknowledgement must reach
// the alarm of the shown row, not the live model's row of that number.
void tst_AlarmItems::ackInAFilteredViewHitsTheShownAlarm()
{
    AlarmModel *m = liveModel(2);
    raise({ 3, 5, 7 });   // discrete 2 (id 5) has grade 2
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 200);
    view->setModelId(2);
    m->setGradeFilter(2);
    QCOMPARE(view->rowCount(), 1);
    view->setCurrentRow(0);
    QSignalSpy ack(m, &AlarmModel::ackAlarm);
    emit view->button("Ack")->clicked();
    QCOMPARE(ack.count(), 1);
    QCOMPARE(ack.at(0).at(0).toInt(), 5);
    QCOMPARE(int(AlarmManager::bufferEntry(5)->state), 2);
    QCOMPARE(int(AlarmManager::bufferEntry(3)->state), 0);
}

void tst_AlarmItems::viewWithoutModelDrawsFrameAndHeader()
{
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(360, 100);
    view->setModelId(55);
    QVERIFY(!view->hasAlarms());
    QImage image;
    QCOMPARE(paintView(view, &image), 0);
    const QColor table(image.pixel(view->tableRect().center()));
    QCOMPARE(table, QColor(Qt::white));
    QVERIFY(QColor(image.pixel(60, AlarmView::kHeaderHeight / 2)) != table);   // header section
    QCOMPARE(qAlpha(image.pixel(0, 50)), 255);                                   // frame
}

// A print goes only to an idle printer, and its copy of the rows outlives the view.
void tst_AlarmItems::printOnlyWhenIdle()
{
    liveModel(2);
    raise(ids(3));
    PrinterServer *printer = PrinterServer::instance();
    printer->setHeld(true);
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 200);
    view->setModelId(2);
    QFile::remove(PrinterServer::outputPath());
    QVERIFY(QMetaObject::invokeMethod(view, "slot_print"));
    QTRY_VERIFY(printer->isRunning());
    const QStringList first = printer->printLines();
    QCOMPARE(first.size(), 4);   // titles and three alarms
    QCOMPARE(printer->printKind(), int(PrinterServer::CurrentAlarms));
    raise({ 9 });
    QVERIFY(QMetaObject::invokeMethod(view, "slot_print"));   // busy: dropped
    QCOMPARE(printer->printLines(), first);
    delete view;
    printer->setHeld(false);
    QVERIFY(printer->wait(10000));
    QFile out(PrinterServer::outputPath());
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), first);
}

// Shown with the screen saver up, a self-showing view asks the supervisor to drop it.
void tst_AlarmItems::viewRemovesTheScreenSaver()
{
    TcpServer server;
    QSignalSpy received(&server, &TcpServer::received);
    QDir().mkpath(QFileInfo(PanelChannel::socketPath()).absolutePath());
    QVERIFY(server.listen(PanelChannel::socketPath()));
    TcpClient::setClean();
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->setProperty("autoDisplay", true);
    view->hide();
    HMIMetaInfo::setScreenSaverVisible(true);
    view->show();
    HMIMetaInfo::setScreenSaverVisible(false);
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 1, 10000);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("deleteSaver"));
    QVERIFY(received.at(0).at(1).toByteArray().isEmpty());
    TcpClient::setClean();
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
