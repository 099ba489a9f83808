/*
 * Tests the alarm view, the alarm bar and the scroll bar on models fed by a real alarm manager.
 * initTestCase() defines 100 discrete alarms and starts the service once; init() gives each run a
 * new manager. A test then usually makes live model 2 with liveModel(), brings alarms in with
 * raise(), binds an item in the shared scene to the model and drives it by slots, scene events or
 * a direct paint. cleanup() deletes the scene's items before the manager whose models they use.
 */
#include "AlarmBar.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmServiceBed.h"
#include "AlarmView.h"
#include "AlarmViewConfig.h"
#include "ButtonItem.h"
#include "FilterDialog.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PrinterBed.h"
#include "ScrollBar.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "PanelChannel.h"
#include "TagDataType.h"
#include "ServiceProject.h"
#include "ShortVersionInfo.h"

#include <QApplication>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Alarm texts show only through a translation: this one gives every
// discrete alarm a text longer than its name.
class AlarmTextTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string makes Qt try the next translator and in the end use the source text, so
        // other texts stay as they are.
        if (qstrcmp(context, "AlarmView") != 0
            || !(QByteArray(source).startsWith("Discrete") || QByteArray(source).startsWith("Help")))
            return QString();
        return QStringLiteral("Text of %1").arg(QString::fromUtf8(source));
    }
    // The base class reports a translator without a loaded file as empty, and installTranslator()
    // then sends no language change event.
    bool isEmpty() const override { return false; }
};

} // namespace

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
    void barRunsAlarmsBeforeMessages();
    void viewGeometry_data();
    void viewGeometry();
    void viewFontTallerThanTheArea();
    void viewColumnMap_data();
    void viewColumnMap();
    void viewScrollThumb();
    void viewSelectsByTouchKeysAndButtons();
    void helpKeyAlwaysAnswers_data();
    void helpKeyAlwaysAnswers();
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
    void scrollText_data();
    void scrollText();
    void viewScrollsTheFocusedTextEveryTick();
    void shortenText_data();
    void shortenText();
    void viewHeaderResizeAndSwap_data();
    void viewHeaderResizeAndSwap();
    void viewFocusRowColour_data();
    void viewFocusRowColour();
    void viewCellTextKeepsOffItsNeighbour();
    void viewFilterOpensOnlyForALog();
    void viewFont_data();
    void viewFont();
    void viewMaximumSize_data();
    void viewMaximumSize();

private:
    AlarmModel *liveModel(int viewId, int sortMode = 1);
    void raise(const QList<int> &ids);
    static QList<int> ids(int count);
    static QFont fontOfRowHeight(int rowHeight);
    AlarmView *sizedView(int tableHeight, bool buttons);
    static int paintView(AlarmView *view, QImage *out = nullptr);
    static QByteArray writeList(const QList<int> &list);

    // Declared before the manager and the scene, so it is destroyed after them.
    AlarmServiceBed m_bed;
    std::unique_ptr<AlarmManager> m_manager;
    QGraphicsScene m_scene;
};

void tst_AlarmItems::initTestCase()
{
    // Each alarm is of class 1, "Ack". Number 2 alone has a grade and a help text, which the
    // filter and help tests rely on.
    for (int n = 1; n <= 100; ++n) {
        DiscreteAlarm d;
        d.id = n;
        d.classId = 1;
        d.text = QStringLiteral("Discrete %1").arg(n);
        d.groupId = -1;
        d.gradeId = n == 2 ? 2 : -1;
        if (n == 2)
            d.secondText = QStringLiteral("Help for 2");
        m_bed.project.discreteAlarms.append(d);
    }
    // Internal tags that receive the focused alarm's number and text and the total.
    auto internal = [](int id, int type, int address, int bytes) {
        // The byte length is set apart from the type because a text tag needs its own: 40 bytes
        // for tag 51, against 2 for the numbers.
        TagDefinition def = ServiceProject::tag(id, type, 0, QStringLiteral("1#%1#-1").arg(address));
        def.byteLength = bytes;
        return def;
    };
    m_bed.project.tags = { internal(50, TagType_UInt16, 500, 2), internal(51, TagType_String, 510, 40),
                           internal(52, TagType_UInt16, 560, 2) };
    QVERIFY(m_bed.start());
    // The view's tag slots do nothing while the screen is not shown; viewTriggers() turns this off
    // for one of its rows and back on.
    m_scene.setProperty("isVisible", true);
}

// Qt Test calls this before each data row too, so a row starts with no alarms left over from the
// one before.
void tst_AlarmItems::init()
{
    m_manager = std::make_unique<AlarmManager>();
    m_manager->loadAlarmConfig(AlarmServiceBed::classConfig());
}

void tst_AlarmItems::cleanup()
{
    m_scene.clear();
    // sizedView() and some tests set the scene's font; the next test must start from the default.
    m_scene.setFont(QFont());
    m_manager.reset();
}

void tst_AlarmItems::cleanupTestCase()
{
    m_bed.stop();
}

// Creates a live model for one view and returns it. A test that needs a log model builds its own
// AlarmViewConfig with an alarmLogId instead.
AlarmModel *tst_AlarmItems::liveModel(int viewId, int sortMode)
{
    AlarmViewConfig v;
    v.viewId = viewId;
    v.alarmSortMode = sortMode;
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ v }));
    return AlarmManager::liveModel(viewId);
}

// Needs live model 2, so liveModel(2) has to be called first. Expects one new row for each id, and
// waits in the event loop for them. A time-out returns from this function only; the calling test
// goes on with the failure recorded.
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
    // Discrete alarm n has the id 2n + 1: ids(3) gives 3, 5 and 7, so id 5 is "Discrete 2".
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
    // Enough ticks for one full pass and a little more. With a text 300 wide this is 127 ticks:
    // the position falls from 196 by 4 each, would reach -300 on tick 124 and is set to 200 there,
    // which leaves 3 ticks of the next pass.
    for (int tick = 0; tick < (200 + width) / 4 + 2; ++tick) {
        bar->slot_timeout();
        if (bar->textX() == 200)
            ++reentries;
        QVERIFY(bar->textX() > -width);
    }
    QCOMPARE(reentries, 1);
}

// At speed 0 the bar shows one alarm at a time and changes it on every eleventh tick.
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
    // The eleventh tick since the last change.
    bar->slot_timeout();
    QCOMPARE(bar->currentIndex(), 2);
    for (int tick = 0; tick < 11; ++tick)
        bar->slot_timeout();
    // After the last of the three alarms comes the first again.
    QCOMPARE(bar->currentIndex(), 0);
}

void tst_AlarmItems::barWithoutModelStaysStill()
{
    auto *bar = new AlarmBar;
    m_scene.addItem(bar);
    // No model 77 was created, so the bar has nothing to show.
    bar->setModelId(77);
    bar->slot_timeout();
    QVERIFY(bar->runningText().isEmpty());
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    bar->paint(&painter, &option, nullptr);   // draws nothing, no crash
}

// Five system events and a link down are running when an alarm comes: the
// alarm leads the running text at once and enters at the bar's edge, whole
// in sight within 5 s of ticks at the demo's speed (30 pixels a tick, a bar
// of 270); messages coming behind it let the text run on. One at a time, the
// new alarm is the one shown.
void tst_AlarmItems::barRunsAlarmsBeforeMessages()
{
    AlarmTextTranslator texts;
    QCoreApplication::installTranslator(&texts);
    // A failing check returns from the test at once; the guard takes the translator off in that
    // case too.
    const auto removeTexts = qScopeGuard([&texts] { QCoreApplication::removeTranslator(&texts); });
    // Long enough that the system events stay in the model while the test runs.
    HMIMetaInfo::setSysAlarmKeepTime(600000);
    AlarmModel *m = liveModel(2, 2);   // new rows at the top
    for (int n = 1; n <= 5; ++n)
        m->applySystemAlarm(100015, QString(), QStringLiteral("__#ARG#__Simulator.Tag%1##64").arg(n));
    m->applySystemAlarm(100003, QStringLiteral("Simulator"), QStringLiteral("__#ARG#__Simulator##1"));
    auto *running = new AlarmBar;
    auto *single = new AlarmBar;
    // Both bars follow the same model: one runs its text at 30 pixels a tick, the other shows one
    // entry at a time.
    for (AlarmBar *bar : { running, single }) {
        m_scene.addItem(bar);
        bar->setGeometry(QRectF(0, 0, 270, 36));
        bar->setMoveSpeed(bar == running ? 30 : 0);
        bar->setModelId(2);
    }
    // The standing link down first, then the events, the oldest first.
    QVERIFY2(running->runningText().startsWith(QStringLiteral("Connection failure: Simulator, station 1.")),
             qPrintable(running->runningText()));
    QVERIFY(running->runningText().indexOf(QLatin1String("Simulator.Tag1"))
            < running->runningText().indexOf(QLatin1String("Simulator.Tag5")));
    for (int tick = 0; tick < 10; ++tick)
        running->slot_timeout();
    const int ranTo = running->textX();
    // A new row's text change runs one tick at once.
    m->applySystemAlarm(100021, QString(), QStringLiteral("__#ARG#__"));
    // A message added behind the others moves the text on by one step; it does not start again at
    // the right edge.
    QCOMPARE(running->textX(), ranTo - 30);
    QVERIFY(running->runningText().contains(QLatin1String("USB has been ejected.")));

    raise({ 3 });
    QVERIFY2(running->runningText().startsWith(QStringLiteral("Text of Discrete 1 ")), qPrintable(running->runningText()));
    // An alarm does start the text again: it enters at 270 and has already run the one tick of the
    // text change.
    QCOMPARE(running->textX(), 270 - 30);
    QVERIFY2(single->runningText().startsWith(QStringLiteral("Text of Discrete 1 ")), qPrintable(single->runningText()));
    QCOMPARE(single->currentIndex(), 0);
    // The width of the alarm's own text, without the messages that follow it in the running text.
    const int alarmWidth = QFontMetrics(running->font()).horizontalAdvance(QStringLiteral("Text of Discrete 1"));
    // The tick that took the text to 240 counts as the first.
    int ticks = 1;
    // Runs until the alarm's right end is inside the bar. An alarm 150 wide is there at position
    // 120, on tick 5. The limit of 20 ends the loop if the text does not move.
    while (running->textX() + alarmWidth > 270 && ticks <= 20) {
        running->slot_timeout();
        ++ticks;
    }
    QVERIFY2(ticks * AlarmBar::kTickMs <= 5000, qPrintable(QString::number(ticks)));
    // The alarm's beginning must not have left at the left edge by then, or it was never seen
    // whole.
    QVERIFY(running->textX() >= 0);
}

// A view whose table area holds `rows` rows of 26 pixels (with the
// buttons), on live model 2.
AlarmView *tst_AlarmItems::sizedView(int tableHeight, bool buttons)
{
    m_scene.setFont(fontOfRowHeight(26));   // the view takes the screen's font
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->setShowButtons(buttons);
    // Adds what the view keeps for itself to the wanted table height, so that tableRect() is
    // `tableHeight` high, as viewGeometry() checks. 78 gives room for three rows.
    view->resize(400, tableHeight + AlarmView::kHeaderHeight + 4 + (buttons ? AlarmView::kButtonSide : 0));
    view->setModelId(2);
    return view;
}

// Falls back to the default font when no family has a fitting size; the row height check in
// viewGeometry() then fails.
QFont tst_AlarmItems::fontOfRowHeight(int rowHeight)
{
    // Row heights come from the font's line height: find a font that gives this one.
    for (const QString &family : { QFont().family(), QStringLiteral("Droid Sans Fallback"),
                                   QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans") }) {
        QFont f(family);
        for (int px = 8; px < 40; ++px) {
            f.setPixelSize(px);
            // The row height formula the view is expected to use. For 26 the line height must be
            // 20: 20 * 1.2 + 2 = 26, while 21 gives 27.
            if (int(QFontMetrics(f).height() * 1.2 + 2) == rowHeight)
                return f;
        }
    }
    return QFont();
}

// Paints the view directly, without a QGraphicsView, and returns how many rows were drawn. Values
// that are worked out while painting can be read from the view afterwards.
int tst_AlarmItems::paintView(AlarmView *view, QImage *out)
{
    QImage image(view->size().toSize(), QImage::Format_ARGB32);
    // Whatever the view does not paint stays transparent, which lets a test tell painted pixels by
    // their alpha.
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
    // 100 / 26 gives three whole rows, so the fourth alarm is out of sight and the mark tells of
    // it.
    QTest::newRow("100 px, four alarms: three rows and the mark") << 100 << false << 4 << 3 << 3 << true;
    QTest::newRow("100 px, three alarms: no mark") << 100 << false << 3 << 3 << 3 << false;
    // 78 is exactly three rows of 26; the button row takes nothing from the table.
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
    // These two stay hidden on a live model even when the buttons are shown.
    QVERIFY(!view->button("Update")->isVisible());
    QVERIFY(!view->button("Search")->isVisible());
}

// One row of this font is higher than the whole view, so the page holds 0 rows. Painting, touch,
// keys and paging must all cope with a page of that size.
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
    // Lands in the clipped first row and selects row 0, from which the Down key goes to row 1.
    press.setPos(QPointF(10, 60));
    m_scene.sendEvent(view, &press);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 1);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_movePageDown"));
    // A page of 0 rows moves the focus nowhere.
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
    // Twelve columns lack the grade column, number 9, so stored numbers from 9 up move one on: 9,
    // 10, 11 become 10, 11, 12.
    QTest::newRow("12 columns: grade column inserted") << 12 << QList<int>{ 0, 9, 10, 11 }
                                                       << QList<int>{ 0, 10, 11, 12 }
                                                       << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12 };
    // Fits neither layout: no column's status is taken over, and the sequence is used as it
    // stands.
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
    // Each column gets a width of its own, 100 plus its number, so a width shows which stored
    // column it came from.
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
    // Ten of 100 rows are in sight, so the thumb takes a tenth of the 260 pixels.
    QCOMPARE(view->thumbLength(), 26);
    QCOMPARE(view->scrollBar()->boundingRect().height(), 26.0);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_movePageDown"));
    // A page is the ten visible rows, and the focus moves along to the first row of the new page.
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
    // Five pixels into the second row, which is row 1.
    press.setPos(QPointF(10, AlarmView::kHeaderHeight + 26 + 5));
    m_scene.sendEvent(view, &press);
    QCOMPARE(view->currentRow(), 1);
    // The scene passes keys to the item that has the focus, so the touch comes first.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &down);
    QVERIFY(down.isAccepted());
    // The same event is sent again: the focus goes from row 1 to 2 and then 3.
    m_scene.sendEvent(view, &down);
    QCOMPARE(view->currentRow(), 3);
    QCOMPARE(view->topRow(), 1);   // the focused row stays in sight
    m_scene.sendEvent(view, &down);
    m_scene.sendEvent(view, &down);
    // The second of these two keys finds no row below row 4, the last of five.
    QCOMPARE(view->currentRow(), 4);
    // A new event starts out as accepted, so the flag being off afterwards shows that the view
    // passed the key on.
    QKeyEvent last(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    m_scene.sendEvent(view, &last);
    QVERIFY(!last.isAccepted());   // nothing below the last row
    emit view->button("PageUp")->clicked();
    // Paging up stops at the first row.
    QCOMPARE(view->topRow(), 0);
    QCOMPARE(view->currentRow(), 0);
    emit view->button("PageDown")->clicked();
    // The last page is not filled up: the top goes from 0 to 3 and just rows 3 and 4 remain in
    // sight. Another page would start at row 6, past the end.
    QCOMPARE(view->topRow(), 3);
    QCOMPARE(view->currentRow(), 3);
    emit view->button("PageDown")->clicked();   // past the last page: nothing
    QCOMPARE(view->topRow(), 3);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    m_scene.sendEvent(view, &up);
    QCOMPARE(view->currentRow(), 2);
    // Row 2 lay above the page, so the top follows the focus up.
    QCOMPARE(view->topRow(), 2);
    emit view->button("ScrollRight")->clicked();
    QCOMPARE(view->firstColumn(), 1);
    emit view->button("ScrollLeft")->clicked();
    // The second click finds column 0 already first and must not go below it.
    emit view->button("ScrollLeft")->clicked();
    QCOMPARE(view->firstColumn(), 0);
}

void tst_AlarmItems::helpKeyAlwaysAnswers_data()
{
    QTest::addColumn<QList<int>>("raised");
    QTest::addColumn<QString>("tip");
    QTest::newRow("no alarm") << QList<int>() << "No alarm is selected.";
    // Id 3 is "Discrete 1", which has no help text; id 5 below is "Discrete 2", the one that has.
    QTest::newRow("an alarm without help") << QList<int>{ 3 } << "This alarm has no help text.";
    QTest::newRow("an alarm with help") << QList<int>{ 5 } << "Text of Help for 2";
}

// "Help" shows the focused alarm's help text as a tip, and says so when
// there is none to show: the key never does nothing.
void tst_AlarmItems::helpKeyAlwaysAnswers()
{
    QFETCH(QList<int>, raised);
    QFETCH(QString, tip);
    AlarmTextTranslator texts;
    QCoreApplication::installTranslator(&texts);
    const auto removeTexts = qScopeGuard([&texts] { QCoreApplication::removeTranslator(&texts); });
    liveModel(2);
    if (!raised.isEmpty())
        raise(raised);
    AlarmView *view = sizedView(3 * 26, true);
    // Removes a tip left by an earlier row, so the text compared comes from this click.
    QToolTip::hideText();
    emit view->button("Help")->clicked();
    QTRY_COMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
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
    // A value of 0 triggers nothing, so a tag going back to 0 does not act a second time.
    QTest::newRow("false value") << "slot_nextPageIdChanged" << QVariant(0) << true << "";
    QTest::newRow("screen not shown") << "slot_todayIdChanged" << QVariant(1) << false << "";
}

// Calls each slot by name, as a tag change would, and checks that it gives its one signal or page
// move and nothing else. An empty `expected` stands for no effect.
void tst_AlarmItems::viewTriggers()
{
    QFETCH(QString, slot);
    QFETCH(QVariant, value);
    QFETCH(bool, sceneVisible);
    QFETCH(QString, expected);
    liveModel(2);
    AlarmViewConfig history;
    history.viewId = 3;
    // With a log id the model shows alarm log 1 of the bed instead of the live alarms.
    history.alarmLogId = 1;
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ history }));
    raise(ids(7));
    // The page slots are tried on live model 2 with its seven rows, the day and part slots on log
    // model 3.
    const bool paging = expected.startsWith(QLatin1String("page"));
    m_scene.setFont(fontOfRowHeight(26));   // the view takes the screen's font
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 3 * 26 + 68);
    view->setModelId(paging ? 2 : 3);
    // Leaves rows to page to on both sides when the live model is shown.
    view->setCurrentRow(3);
    m_scene.setProperty("isVisible", sceneVisible);
    QSignalSpy previous(view, &AlarmView::viewPrevious);
    QSignalSpy next(view, &AlarmView::viewNext);
    QSignalSpy update(view, &AlarmView::updateLogModel);
    const int topBefore = view->topRow();
    // invokeMethod() returns false when no slot has this name and these parameters, so a renamed
    // slot fails here.
    QVERIFY(QMetaObject::invokeMethod(view, slot.toLatin1().constData(), Q_ARG(QVariant, value), Q_ARG(int, 1),
                                      Q_ARG(int, 0)));
    // Set back before the checks: a failing one returns at once and would leave the scene hidden
    // for the tests that follow.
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

// The first alarm must show the view and give autoShow() with its screen id, and clearing the rows
// must hide it again, with each signal given a single time.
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
    // The signal carries the view's own screen id.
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
    // The internal tags that initTestCase() defined: 50 for the number, 51 for the text, 52 for
    // the total.
    view->setProperty("alarmNumberId", 50);
    view->setProperty("alarmTextId", 51);
    view->setProperty("totalNumId", 52);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    // Five pixels into the third row.
    press.setPos(QPointF(10, AlarmView::kHeaderHeight + 2 * 26 + 5));
    m_scene.sendEvent(view, &press);
    QCOMPARE(view->currentRow(), 2);
    AlarmModel *m = AlarmManager::liveModel(2);
    const int number = m->cellText(2, AlarmModel::NumberColumn).toInt();
    // Written through the service, so the value may arrive later; QTRY_COMPARE keeps looking.
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(50).toInt(), number + 20000);   // discrete alarms count from 20000
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(51).toString(), m->cellText(2, AlarmModel::TextColumn));
    raise({ 9 });
    // Three alarms and this one; the total is written without a new selection.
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
    // Set on the model after the view was bound to it: the view has to change over to the filtered
    // copy by itself.
    m->setGradeFilter(2);
    QCOMPARE(view->rowCount(), 1);
    view->setCurrentRow(0);
    QSignalSpy ack(m, &AlarmModel::ackAlarm);
    emit view->button("Ack")->clicked();
    QCOMPARE(ack.count(), 1);
    // Row 0 of the view is id 5, the one alarm of grade 2.
    QCOMPARE(ack.at(0).at(0).toInt(), 5);
    QCOMPARE(int(AlarmManager::bufferEntry(5)->state), 2);
    // Id 3 is hidden by the filter and must keep the state it was raised with.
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
    // The header is drawn without a model as well, in a colour other than the table's white.
    QVERIFY(QColor(image.pixel(60, AlarmView::kHeaderHeight / 2)) != table);   // header section
    // paintView() starts from a transparent picture, so full alpha at the left edge means that the
    // frame was painted there.
    QCOMPARE(qAlpha(image.pixel(0, 50)), 255);                                   // frame
}

// A print goes only to an idle printer, and its copy of the rows outlives the view.
void tst_AlarmItems::printOnlyWhenIdle()
{
    liveModel(2);
    raise(ids(3));
    PrinterBed bed;
    PrinterServer *printer = PrinterServer::instance();
    // Keeps the print running until release(), so that the second print and the deletion of the
    // view happen while the printer is busy.
    bed.converter().hold();
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 200);
    view->setModelId(2);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_print"));
    QTRY_VERIFY(printer->isRunning());
    QCOMPARE(printer->printKind(), int(PrinterServer::CurrentAlarms));
    // Comes after the rows were handed over and must not show up in the print.
    raise({ 9 });
    QVERIFY(QMetaObject::invokeMethod(view, "slot_print"));   // busy: dropped
    // The print is still going on, so it cannot lean on the view or its rows from here.
    delete view;
    bed.converter().release();
    QVERIFY(printer->wait(10000));
    // The three alarms of the hand-over, one row each, not the fourth.
    QCOMPARE(printer->printTable().rowCount(), 3);
    const QList<QImage> pages = bed.converter().pages();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(fullWidthRules(pages.first()).size(), 3 + 3);
}

// Shown with the screen saver up, a self-showing view asks the supervisor to drop it.
void tst_AlarmItems::viewRemovesTheScreenSaver()
{
    TcpServer server;
    QSignalSpy received(&server, &TcpServer::received);
    // The socket file cannot be created in a directory that does not exist.
    QDir().mkpath(QFileInfo(PanelChannel::socketPath()).absolutePath());
    QVERIFY(server.listen(PanelChannel::socketPath()));
    TcpClient::setClean();
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->setProperty("autoDisplay", true);
    // Hidden first, so that show() below is a real change and happens while the screen saver
    // counts as visible.
    view->hide();
    HMIMetaInfo::setScreenSaverVisible(true);
    view->show();
    // Set back at once: the request belongs to the moment of showing, and later tests must find no
    // screen saver.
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
    // The thumb's height is 260 * 10 / 100 = 26.
    QTest::newRow("100 rows, 10 shown, in 260 px") << 100 << 10 << 0 << QRectF(0, 0, 16, 26);
    // With 90 rows above, the thumb starts at 260 * 90 / 100 = 234 and ends exactly at 260.
    QTest::newRow("at the end") << 100 << 10 << 90 << QRectF(0, 234, 16, 26);
    // No thumb when nothing can be shown, nor, in the next row, when everything already is.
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
    // The bar keeps its width even without a thumb.
    QCOMPARE(bar.boundingRect().width(), qreal(ScrollBar::kWidth));
}

// Writes a list of column widths in the form the view takes, a QDataStream of version Qt 4.8.
QByteArray tst_AlarmItems::writeList(const QList<int> &list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << list;
    return bytes;
}

// The focused row's text in a cell one pixel too narrow for it.
void tst_AlarmItems::scrollText_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("widthDelta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits: whole, whatever the offset") << 5 << 0 << "Discrete 1";
    QTest::newRow("offset 0: from the start") << 0 << -1 << "Discrete 1";
    QTest::newRow("offset 3: the rest") << 3 << -1 << "crete 1";
    // One character is left, then come the ten blanks and the text again up to its ninth
    // character: 1 + 10 + 9 = 20 characters.
    QTest::newRow("offset 9: wraps after ten blanks") << 9 << -1 << "1          Discrete ";
    // An offset beyond the ten characters counts as the end of the text: the blanks, then the text
    // from its start.
    QTest::newRow("offset past the end") << 20 << -1 << "          Discrete 1";
}

void tst_AlarmItems::scrollText()
{
    QFETCH(int, offset);
    QFETCH(int, widthDelta);
    QFETCH(QString, expected);
    const QString text = QStringLiteral("Discrete 1");
    const QFontMetrics metrics(QFont{});
    // The cell is measured with the same metrics that scrollText() gets, so a delta of 0 fits
    // exactly and -1 is too narrow by one pixel.
    QCOMPARE(AlarmView::scrollText(text, offset, metrics.horizontalAdvance(text) + widthDelta, metrics), expected);
}

// The scrolling advances one character per 200 ms tick, wraps after the last
// one and restarts when the focus moves to another row.
void tst_AlarmItems::viewScrollsTheFocusedTextEveryTick()
{
    AlarmTextTranslator texts;
    QCoreApplication::installTranslator(&texts);
    liveModel(2);
    raise(ids(2));
    // The alarms took their text while they were raised and keep it, which the length check below
    // confirms.
    QCoreApplication::removeTranslator(&texts);
    AlarmView *view = sizedView(3 * 26, false);
    QList<int> widths;
    for (int i = 0; i < AlarmView::kColumnCount; ++i)
        widths << (i == 0 ? 30 : 60);
    view->setColumnWidths(writeList(widths));
    const auto *ticker = view->findChild<QTimer *>();
    QVERIFY(ticker && ticker->isActive());
    QCOMPARE(ticker->interval(), 200);
    // The view is painted once before the first tick, so that row 0 is known as the row being
    // scrolled.
    paintView(view);
    const int length = AlarmManager::liveModel(2)->cellText(0, AlarmModel::TextColumn).size();
    QCOMPARE(length, QStringLiteral("Text of Discrete 1").size());
    // The text has 18 characters, so the offset runs from 1 to 18, and the next tick takes it back
    // to 0. The slot is called directly and no event loop runs, so the view's own timer adds no
    // ticks.
    for (int tick = 1; tick <= length; ++tick) {
        QVERIFY(QMetaObject::invokeMethod(view, "slot_timeout"));
        QCOMPARE(view->marqueeOffset(), tick);
    }
    QVERIFY(QMetaObject::invokeMethod(view, "slot_timeout"));
    QCOMPARE(view->marqueeOffset(), 0);
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(QMetaObject::invokeMethod(view, "slot_timeout"));
    paintView(view);
    QCOMPARE(view->marqueeOffset(), 3);   // same row: keeps scrolling
    view->setCurrentRow(1);
    paintView(view);
    // Read after a paint with the new focus; the text of row 1 starts from its beginning.
    QCOMPARE(view->marqueeOffset(), 0);
}

// The cell width is given as ideographs and Latin letters before the cut,
// plus the room of ".." and one "a".
void tst_AlarmItems::shortenText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ideographWidth");
    QTest::addColumn<int>("ideographs");
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("expected");
    const QString cjk = QStringLiteral("报警状态正常运行");
    QTest::newRow("fits") << "OK" << 20 << 0 << 100 << "OK";
    // The room for three letters and one "a" is reached by the fourth letter, "n", which is still
    // kept.
    QTest::newRow("Latin: cut after the letter that reaches the width") << "Acknowledged" << 20 << 0 << 3 << "Ackn..";
    // Two ideographs take 40 pixels and do not reach the room of 40 plus one "a"; the third does
    // and is the last one kept.
    QTest::newRow("ideographs count as the language font's size") << cjk << 20 << 2 << 0 << QStringLiteral("报警状..");
    // At 10 pixels each, four ideographs take 40, so the fifth is the one that reaches the width.
    QTest::newRow("a smaller language font lets more through") << cjk << 10 << 4 << 0 << QStringLiteral("报警状态正..");
    QTest::newRow("mixed") << QStringLiteral("报A警B状态") << 20 << 1 << 1 << QStringLiteral("报A警..");
}

void tst_AlarmItems::shortenText()
{
    QFETCH(QString, text);
    QFETCH(int, ideographWidth);
    QFETCH(int, ideographs);
    QFETCH(int, letters);
    QFETCH(QString, expected);
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const int a = metrics.horizontalAdvance(QLatin1Char('a'));
    // Ideographs are counted with the width passed in, not with that of `metrics`, since they may
    // be drawn in another font.
    const int cell = ideographs * ideographWidth + letters * a + metrics.horizontalAdvance(QStringLiteral("..")) + a + 1;
    QCOMPARE(AlarmView::shortenText(text, cell, metrics, ideographWidth), expected);
}

// Columns of 100, 110, 120 ... pixels: borders grab 10 pixels either side,
// sections the rest.
void tst_AlarmItems::viewHeaderResizeAndSwap_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("releaseX");
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QList<int>>("widths");
    const QList<int> seq{ 0, 1, 2, 3, 4, 5 };
    // Pressed 5 pixels from the border at 100 and moved by 30, so the first column grows from 100
    // to 130.
    QTest::newRow("widen the first column") << 95 << 125 << seq << QList<int>{ 130, 110, 120, 130, 140, 150 };
    // The move of -295 would make the width negative; it stops at 20.
    QTest::newRow("narrow past its width: 20 px") << 95 << -200 << seq << QList<int>{ 20, 110, 120, 130, 140, 150 };
    // The second border lies at 100 + 110 = 210; moving it by -20 takes the second column from 110
    // to 90.
    QTest::newRow("second border") << 205 << 185 << seq << QList<int>{ 100, 90, 120, 130, 140, 150 };
    // The third section runs from 210 to 330, so 250 is clear of its borders. The widths move
    // along with their columns.
    QTest::newRow("swap first and third") << 50 << 250 << QList<int>{ 2, 1, 0, 3, 4, 5 }
                                          << QList<int>{ 120, 110, 100, 130, 140, 150 };
    QTest::newRow("dropped onto itself") << 50 << 60 << seq << QList<int>{ 100, 110, 120, 130, 140, 150 };
    // 205 is within 10 pixels of the border at 210, so there is no section to swap with.
    QTest::newRow("dropped on a border") << 50 << 205 << seq << QList<int>{ 100, 110, 120, 130, 140, 150 };
}

void tst_AlarmItems::viewHeaderResizeAndSwap()
{
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(QList<int>, sequence);
    QFETCH(QList<int>, widths);
    liveModel(2);
    raise(ids(2));
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(800, 200);
    view->setModelId(2);
    QList<int> stored;
    for (int i = 0; i < AlarmView::kColumnCount; ++i)
        stored << 100 + 10 * i;
    view->setColumnWidths(writeList(stored));
    // Read back before the touch, to compare with what the view would save after it.
    const QByteArray storedWidths = view->columnWidths();
    const QByteArray storedSequence = view->columnSequence();
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setPos(QPointF(pressX, 10));
    m_scene.sendEvent(view, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setPos(QPointF(releaseX, 10));
    m_scene.sendEvent(view, &release);
    QCOMPARE(view->sequence(), sequence);
    QCOMPARE(view->displayWidths(), widths);
    QCOMPARE(view->columnWidths(), storedWidths);   // the project's columns stay stored
    QCOMPARE(view->columnSequence(), storedSequence);
    QCOMPARE(view->currentRow(), 0);                // a header touch selects no row
}

void tst_AlarmItems::viewFocusRowColour_data()
{
    QTest::addColumn<QColor>("focusRowColor");
    QTest::addColumn<bool>("defaultStyle");
    QTest::addColumn<QColor>("painted");
    // Cyan is painted darker in the default style alone; the next two rows change one condition
    // each and get their colour as given.
    QTest::newRow("cyan, default style") << QColor(0, 255, 255) << true << QColor(0, 215, 215);
    QTest::newRow("cyan, own style") << QColor(0, 255, 255) << false << QColor(0, 255, 255);
    QTest::newRow("other colour, default style") << QColor(200, 40, 40) << true << QColor(200, 40, 40);
}

void tst_AlarmItems::viewFocusRowColour()
{
    QFETCH(QColor, focusRowColor);
    QFETCH(bool, defaultStyle);
    QFETCH(QColor, painted);
    liveModel(2);
    raise(ids(2));
    AlarmView *view = sizedView(3 * 26, false);
    // The six columns shown by default then take 240 of the 400 pixels, so the point near the
    // right edge is bare row.
    view->setColumnWidths(writeList(QVector<int>(AlarmView::kColumnCount, 40).toList()));   // no text at the right
    view->setProperty("focusRowColor", focusRowColor);
    view->setProperty("isDefaultStyle", defaultStyle);
    view->setCurrentRow(1);
    QImage image;
    paintView(view, &image);
    const QRect table = view->tableRect();
    const int x = table.right() - 20;
    // The middle of the second row, which has the focus; the line after looks at the middle of the
    // first.
    QCOMPARE(QColor(image.pixel(x, table.top() + 26 + 13)), painted);                  // focused row
    QCOMPARE(QColor(image.pixel(x, table.top() + 13)), view->palette().color(QPalette::Window));
}

// A cell's text keeps a few pixels off its edges: a date that fills its
// column no longer runs into the state letter beside it.
void tst_AlarmItems::viewCellTextKeepsOffItsNeighbour()
{
    liveModel(2);
    raise(ids(2));
    AlarmView *view = sizedView(3 * 26, false);
    QList<int> widths = QVector<int>(AlarmView::kColumnCount, 60).toList();
    const QFontMetrics metrics(view->font());
    // Just two pixels wider than the date, so a date drawn without a margin would end right at the
    // next cell.
    widths[AlarmModel::DateColumn] = metrics.horizontalAdvance(QStringLiteral("2026-03-04")) + 2;
    view->setColumnWidths(writeList(widths));
    QImage image;
    paintView(view, &image);
    // Row 1 (row 0 has the focus): the first ink of its state letter "I".
    const QRect table = view->tableRect();
    int stateLeft = table.left();
    // Adding up the widths in column order works because the columns are shown in their default
    // order.
    for (int c = 0; c < AlarmModel::StateColumn; ++c)
        stateLeft += widths.at(c);
    const QColor ground = view->palette().color(QPalette::Window);
    int firstInk = -1;
    for (int x = stateLeft; x < stateLeft + 30 && firstInk < 0; ++x) {
        // Leaves out two pixels at the top and bottom of the row, so that a line between rows is
        // not taken for ink.
        for (int y = table.top() + 26 + 2; y < table.top() + 2 * 26 - 2 && firstInk < 0; ++y)
            firstInk = QColor(image.pixel(x, y)) != ground ? x : -1;
    }
    QVERIFY(firstInk >= 0);
    // A glyph's ink starts its left bearing after the point where it is drawn, so this asks for at
    // least two free pixels before the letter.
    QVERIFY2(firstInk - stateLeft >= 2 + metrics.leftBearing(QLatin1Char('I')),
             qPrintable(QStringLiteral("the letter starts %1 px into its cell").arg(firstInk - stateLeft)));
}

// The time filter belongs to alarm logs: a live view opens nothing; a log
// view runs one dialog, modal, again on the next call.
void tst_AlarmItems::viewFilterOpensOnlyForALog()
{
    liveModel(2);
    AlarmViewConfig history;
    history.viewId = 3;
    history.alarmLogId = 1;
    m_manager->createAlarmModels(AlarmViewConfig::writeStream({ history }));
    auto *view = new AlarmView;
    m_scene.addItem(view);
    view->resize(400, 200);
    view->setModelId(2);
    QList<FilterDialog *> shown;
    // Runs from a timer, since slot_filter() does not return while its dialog is open. It notes
    // the dialog if that is the active modal one and closes it in any case, so the test cannot
    // hang.
    auto closeDialog = [&shown] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<FilterDialog *>(w);
            if (dialog && dialog->isVisible()) {
                if (QApplication::activeModalWidget() == dialog)
                    shown << dialog;
                dialog->reject();
            }
        }
    };
    QTimer::singleShot(0, view, closeDialog);
    QVERIFY(QMetaObject::invokeMethod(view, "slot_filter"));
    // Lets the timer fire now. The live view opened no dialog, so no event loop ran inside the
    // slot.
    QCoreApplication::processEvents();
    QVERIFY(shown.isEmpty());
    view->setModelId(3);
    for (int call = 0; call < 2; ++call) {
        QTimer::singleShot(0, view, closeDialog);
        QVERIFY(QMetaObject::invokeMethod(view, "slot_filter"));
    }
    QCOMPARE(shown.size(), 2);
    // The same object both times: the dialog is kept and used again.
    QCOMPARE(shown.at(0), shown.at(1));
}

// The system alarms' view (model 0) draws in the CJK-capable family at the
// screen's size; other views, templates and older projects do not.
void tst_AlarmItems::viewFont_data()
{
    QTest::addColumn<int>("modelId");
    QTest::addColumn<bool>("isTemplate");
    QTest::addColumn<bool>("oldProject");
    QTest::addColumn<bool>("fallback");
    QTest::newRow("system alarms' view") << 0 << false << false << true;
    QTest::newRow("another view") << 2 << false << false << false;
    QTest::newRow("template") << 0 << true << false << false;
    QTest::newRow("project before 0.8.8.9") << 0 << false << true << false;
}

void tst_AlarmItems::viewFont()
{
    QFETCH(int, modelId);
    QFETCH(bool, isTemplate);
    QFETCH(bool, oldProject);
    QFETCH(bool, fallback);
    // The project version is shared by the whole process, so it is kept here and put back before
    // the first check on the view, which could end the test.
    const ShortVersionInfo version = HMIMetaInfo::projectVersion();
    HMIMetaInfo::setProjectVersion(oldProject ? ShortVersionInfo::make(0, 8, 8, 8) : VERSION_1_2_0_1);
    QFont screenFont(QStringLiteral("DejaVu Serif"));
    screenFont.setPixelSize(18);
    m_scene.setFont(screenFont);
    QFont probe(QStringLiteral("Droid Sans Fallback"));
    probe.setPixelSize(18);
    // The system may put another family in place of the one named, so the name is compared as
    // QFontInfo resolves it.
    const QString fallbackFamily = QFontInfo(probe).family();
    // If both fonts came out as the same family, the comparison below could not tell them apart.
    QVERIFY(fallbackFamily != QFontInfo(screenFont).family());
    auto *view = new AlarmView;
    view->setIsTemplate(isTemplate);
    m_scene.addItem(view);
    view->setModelId(modelId);
    const QFont font = view->font();
    HMIMetaInfo::setProjectVersion(version);
    QCOMPARE(font.family() == fallbackFamily, fallback);
    if (!isTemplate)
        QCOMPARE(font.pixelSize(), 18);
}

void tst_AlarmItems::viewMaximumSize_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QSize>("maximum");
    QTest::newRow("device type 4") << 4 << QSize(480, 272);
    QTest::newRow("device type 16") << 16 << QSize(480, 272);
    QTest::newRow("device type 1: unbounded") << 1 << QSize();
}

void tst_AlarmItems::viewMaximumSize()
{
    QFETCH(int, deviceType);
    QFETCH(QSize, maximum);
    const int typeBefore = HMIMetaInfo::deviceType();
    const QSize sizeBefore = HMIMetaInfo::screenSize();
    // Set before the view is made and put back right after, so the limit must have been taken in
    // the constructor.
    HMIMetaInfo::setDeviceType(deviceType);
    HMIMetaInfo::setScreenSize(QSize(480, 272));
    AlarmView view;
    HMIMetaInfo::setDeviceType(typeBefore);
    HMIMetaInfo::setScreenSize(sizeBefore);
    if (maximum.isValid())
        QCOMPARE(view.maximumSize(), QSizeF(maximum));
    else
        QVERIFY(view.maximumSize().width() > 10000);
    // The minimum is the same for each device type.
    QCOMPARE(view.minimumSize(), QSizeF(360, 100));
}

QTEST_MAIN(tst_AlarmItems)
#include "tst_AlarmItems.moc"
