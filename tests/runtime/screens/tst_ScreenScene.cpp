/*
 * Puts scenes into shown views and dialogs, sends them input or changes, and checks what comes
 * out: signals, item texts, press records and painted regions. Small subclasses expose what is
 * otherwise hidden, such as how often an item paints or where a background is drawn. The paint
 * tests share one order: wait until the window is exposed, let pending paints pass, reset the
 * counters or take a baseline, then make the change. Translator, user and recording switch are
 * global to the process, so the tests that set them also take them back.
 */
#include "ButtonItem.h"
#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "PaintEvents.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "RepaintThrottle.h"
#include "ScreenView.h"
#include "TextField.h"
#include "UserModel.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Translations of the context "ScreenScene" without a catalogue file.
class MapTranslator : public QTranslator
{
public:
    QMap<QString, QString> texts;

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means that this translator has no answer, so texts of other contexts are
        // left alone.
        if (qstrcmp(context, "ScreenScene") != 0)
            return QString();
        return texts.value(QString::fromUtf8(source));
    }
    // Without a loaded catalogue the base class reports itself empty, and installTranslator()
    // would then return false and announce no language change.
    bool isEmpty() const override { return false; }
};

// A hosted view that follows its screen's display state.
class DisplayWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool display MEMBER display)

public:
    bool display = false;
};

// The logged-on user as the records see it.
class NamedUser : public UserModel
{
public:
    QString currentUserName() const override { return QStringLiteral("operator"); }
};

// A box that counts its paints.
class CountedBox : public QGraphicsRectItem
{
public:
    explicit CountedBox(const QRectF &rect)
        : QGraphicsRectItem(rect)
    {
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        // Counting happens before the drawing is passed on, so the box still looks like a plain
        // rectangle.
        ++paints;
        QGraphicsRectItem::paint(painter, option, widget);
    }
    int paints = 0;
};

} // namespace

// The screen scene, its view and the popup dialog: auto-hide, transparency,
// translation of item texts, display state of hosted views, dialog sizes,
// long clicks and modal popups shown again while they run.
class tst_ScreenScene : public QObject
{
    Q_OBJECT

private slots:
    void autoHideRepeatsUntilCleared();
    void transparentBackgroundStaysEmpty();
    void retranslationKeepsTheFirstKey();
    void displayStateReachesHostedViews();
    void dialogSize_data();
    void dialogSize();
    void longClickOnAnEmptyPlace();
    void modalPopupShownAgainStartsNoSecondLoop();
    void pressRecords_data();
    void pressRecords();
    void manyRepaintsInOnePass_data();
    void manyRepaintsInOnePass();
    void repaintsPacedToFrames();
    void screenViewRepaintsTheSceneItShows();
    void coverHidesTheBackground_data();
    void coverHidesTheBackground();
};

void tst_ScreenScene::autoHideRepeatsUntilCleared()
{
    ScreenScene scene;
    // 0 means no auto-hide and creates no timer; 1 below stands for an interval of one second.
    scene.setAutoHide(0);
    QVERIFY(!scene.hasAutoHideTimer());
    scene.setAutoHide(1);
    // The spy has to exist before loaded() is emitted, since that signal starts the timer.
    QSignalSpy hide(&scene, &ScreenScene::aboutToHide);
    QElapsedTimer clock;
    clock.start();
    emit scene.loaded();
    QVERIFY(hide.wait(1500));
    // The bound is 900 and not 1000 ms because Qt's coarse timers may fire up to 5% early.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(hide.wait(1500));
    emit scene.cleared();
    // The wait is longer than one interval, so a timer that was still running would have raised
    // the count to 3.
    QTest::qWait(1300);
    QCOMPARE(hide.count(), 2);
}

void tst_ScreenScene::transparentBackgroundStaysEmpty()
{
    ScreenScene scene;
    QCOMPARE(scene.backgroundBrush().color(), QColor(240, 240, 240));
    scene.setProperty("isTransparent", true);
    QCOMPARE(scene.backgroundBrush(), QBrush());
    // Switching transparency off does not bring the grey back: the brush stays empty once it has
    // been cleared.
    scene.setProperty("isTransparent", false);
    QCOMPARE(scene.backgroundBrush(), QBrush());
}

void tst_ScreenScene::retranslationKeepsTheFirstKey()
{
    MapTranslator translator;
    // The second entry is a trap. After the first pass the item shows "Pump"; if that text served
    // as the key of the next pass, the wrong text would appear.
    translator.texts = { { "12_text", "Pump" }, { "Pump", "wrong: the shown text taken as the key" } };
    QCoreApplication::installTranslator(&translator);
    ScreenScene scene;
    auto *caption = new TextField;
    caption->setText("12_text");
    auto *untranslated = new TextField;
    untranslated->setText("13_text");
    scene.addItem(caption);
    scene.addItem(untranslated);
    scene.retranslateItems(scene.items());
    QCOMPARE(caption->text(), QStringLiteral("Pump"));
    // A key without a translation shows as empty text, not as the key itself.
    QCOMPARE(untranslated->text(), QString());
    scene.retranslateItems(scene.items());
    QCOMPARE(caption->text(), QStringLiteral("Pump"));
    QCoreApplication::removeTranslator(&translator);
    // With the translator gone, the key that gave "Pump" before finds nothing and yields an empty
    // string as well.
    QCOMPARE(ScreenScene::translatedText("12_text"), QString());
}

void tst_ScreenScene::displayStateReachesHostedViews()
{
    ScreenScene scene;
    auto *host = new QGraphicsProxyWidget;
    auto *view = new DisplayWidget;
    // The proxy takes ownership of the widget and the scene that of the proxy, so neither is
    // deleted here.
    host->setWidget(view);
    scene.addItem(host);
    scene.setIsVisible(true);
    // The flag follows the scene's own visible state; no view shows the scene in this test.
    QVERIFY(view->display);
    scene.setIsVisible(false);
    QVERIFY(!view->display);
}

void tst_ScreenScene::dialogSize_data()
{
    QTest::addColumn<bool>("title");
    QTest::addColumn<QSize>("size");

    QTest::newRow("no title bar") << false << QSize(300, 200);
    // The title bar adds its height to that of the scene, 200 + 36 = 236, and leaves the width
    // alone.
    QTest::newRow("title bar of closeBtnSize") << true << QSize(300, 236);
}

void tst_ScreenScene::dialogSize()
{
    QFETCH(bool, title);
    QFETCH(QSize, size);
    ScreenScene scene;
    scene.setSceneRect(0, 0, 300, 200);
    scene.setIsTitleEnabled(title);
    scene.setTitle("40000_title");   // no translation: an empty title
    ScreenDialog dialog;
    dialog.applyScene(&scene);
    QCOMPARE(dialog.size(), size);
    // The dialog is never shown, so isVisible() would be false in both rows; isVisibleTo() tells
    // whether the label would appear along with the dialog.
    QCOMPARE(dialog.titleLabel()->isVisibleTo(&dialog), title);
    QCOMPARE(dialog.title(), QString());
}

void tst_ScreenScene::longClickOnAnEmptyPlace()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 200, 100);
    scene.addRect(0, 0, 50, 50, QPen(), QBrush(Qt::red));
    // A selectable item accepts the mouse press, while the plain one above ignores it and lets it
    // go on. Both have to prevent a long click.
    scene.addRect(60, 0, 50, 50, QPen(), QBrush(Qt::blue))->setFlag(QGraphicsItem::ItemIsSelectable);
    ScreenView view;
    view.setScene(&scene);
    // With the view as large as the scene, scene places can be given in viewport pixels: (20, 20)
    // is on the red box, (80, 20) on the blue one and (150, 80) on neither.
    view.setFixedSize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy longClick(&view, &ScreenView::longClicked);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The last argument delays the release by 2100 ms, which is how long the button is held. The
    // needed time lies above the 1000 ms of the short press further down.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20), 2100);
    QCOMPARE(longClick.count(), 0);   // on an item
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 20));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 20), 2100);
    QCOMPARE(longClick.count(), 0);   // on an item that takes the press
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80), 1000);
    QCOMPARE(longClick.count(), 0);   // too short
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80), 2100);
    QCOMPARE(longClick.count(), 1);
}

void tst_ScreenScene::modalPopupShownAgainStartsNoSecondLoop()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 100, 60);
    ScreenDialog dialog;
    dialog.view()->setScene(&scene);
    dialog.setWindowModality(Qt::ApplicationModal);
    bool returned = false;
    bool inExec = false;
    // The timer fires inside the event loop of the showPopup() call below, so this code runs while
    // the dialog is executing.
    QTimer::singleShot(50, &dialog, [&] {
        inExec = dialog.isInExec();
        dialog.showPopup();   // a second loop would block here until the dialog ends
        returned = true;
        // Ends the first loop. It is reached only if the nested showPopup() returned without
        // waiting.
        dialog.accept();
    });
    // Being application modal, the dialog blocks here until it is accepted, so the checks that
    // follow see the finished run.
    dialog.showPopup();
    QVERIFY(inExec);
    QVERIFY(returned);
    QVERIFY(!dialog.isInExec());
    QVERIFY(!scene.isVisible());   // hiding ends the screen's display
}

void tst_ScreenScene::pressRecords_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("component");   // empty: no record

    QTest::newRow("button item in a panel") << "button" << true << "Screen1/Panel/Start";
    // Without an ancestor item the button's own name fills the middle part too.
    QTest::newRow("button item on its own") << "lone button" << true << "Screen1/Start/Start";
    QTest::newRow("push button of a hosted view") << "hosted" << true << "Screen1/Editor/Search";
    // The hosted button differs from the row above only in its focus policy, and no record is made
    // for it.
    QTest::newRow("hosted button taking no focus: swallowed") << "hosted, no focus" << true << "";
    QTest::newRow("a plain item") << "panel" << true << "";
    QTest::newRow("recording off") << "button" << false << "";
}

// The scene records presses on button items and on the push buttons of hosted
// views under the names of scene, ancestor (or view) and button.
void tst_ScreenScene::pressRecords()
{
    QFETCH(QString, target);
    QFETCH(bool, recording);
    QFETCH(QString, component);
    // The user instance and the recording switch are process-wide and would reach into later rows,
    // hence the reset at the end.
    UserModel::installInstance(new NamedUser);
    HMIMetaInfo::setOperationRecordEnabled(recording);
    ScreenScene scene;
    scene.setObjectName(QStringLiteral("Screen1"));
    scene.setSceneRect(0, 0, 400, 200);
    auto *panel = new TextField;
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(QRectF(0, 0, 150, 100));
    scene.addItem(panel);
    auto *button = new ButtonItem(80, 40, target == QLatin1String("lone button") ? nullptr : panel);
    button->setObjectName(QStringLiteral("Start"));
    button->setPos(20, 20);
    // A child enters the scene along with its parent; only the button without a parent has to be
    // added by itself.
    if (!button->parentItem())
        scene.addItem(button);
    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("Editor"));
    editor->resize(200, 100);
    auto *search = new QPushButton(QStringLiteral("Search"), editor);
    search->setObjectName(QStringLiteral("Search"));
    search->setGeometry(10, 10, 80, 30);
    // The policy has to be set before the click, as it decides whether the press is recorded.
    if (target == QLatin1String("hosted, no focus"))
        search->setFocusPolicy(Qt::NoFocus);
    QGraphicsProxyWidget *host = scene.addWidget(editor);
    host->setPos(200, 0);
    ScreenView view;
    view.setScene(&scene);
    view.setFixedSize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QList<OperationRecordItem> records;
    // Connected only after the setup, so the list holds nothing but what the click below causes.
    connect(&scene, &ScreenScene::addRecord, this, [&records](const OperationRecordItem &r) { records.append(r); });

    QPointF at = button->scenePos();    // the button (drawn about its origin)
    if (target.startsWith(QLatin1String("hosted")))
        at = QPointF(250, 25);          // the view's push button
    else if (target == QLatin1String("panel"))
        at = QPointF(130, 90);          // the panel beside its button
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(at));
    if (component.isEmpty()) {
        QVERIFY(records.isEmpty());
    } else {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().component, component);
        QCOMPARE(records.first().action, QStringLiteral("clicked"));
        QCOMPARE(records.first().user, QStringLiteral("operator"));
    }
    HMIMetaInfo::setOperationRecordEnabled(false);
    UserModel::releaseInstance();
}

void tst_ScreenScene::manyRepaintsInOnePass_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<bool>("wholeScene");
    // The block covers 150 of 480 rows, about 31% of the scene, and is repainted by itself.
    QTest::newRow("a block in the top third") << 60 << QRectF(0, 0, 800, 150) << false;
    QTest::newRow("spread over the scene") << 60 << QRectF(0, 0, 800, 470) << true;
    // The area is only about 4% of the scene, so here the number of items alone calls for the
    // whole repaint.
    QTest::newRow("very many in a corner") << 520 << QRectF(0, 0, 200, 100) << true;
}

// Many items repainting in one pass: spread over most of the scene (or very
// many anywhere) they repaint it whole, else only where they lie.
void tst_ScreenScene::manyRepaintsInOnePass()
{
    QFETCH(int, count);
    QFETCH(QRectF, area);
    QFETCH(bool, wholeScene);
    ScreenScene scene;
    scene.setSceneRect(0, 0, 800, 480);
    scene.setIsVisible(true);
    // This box never changes and touches none of the changing ones, so it is painted again only
    // when the repaint goes beyond them. Even in the spread row the lowest boxes end near y = 392,
    // above its top at 400.
    auto *still = new CountedBox(QRectF(380, 400, 40, 40));
    scene.addItem(still);
    QList<QGraphicsItem *> changing;
    const int columns = 20;
    // Rounds up: 60 items make 3 rows of 20, and 520 make 26.
    const int rows = (count + columns - 1) / columns;
    const QSizeF cell(area.width() / columns, area.height() / rows);
    for (int i = 0; i < count; ++i) {
        // Half a cell each way leaves gaps, so the boxes do not touch one another.
        auto *box = new QGraphicsRectItem(0, 0, cell.width() / 2, cell.height() / 2);
        box->setPos(area.left() + (i % columns) * cell.width(), area.top() + (i / columns) * cell.height());
        scene.addItem(box);
        changing.append(box);
    }
    QGraphicsView view(&scene);
    view.setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    // Somewhat larger than the scene of 800 by 480, so no scroll bars appear and nothing is cut
    // off.
    view.setFixedSize(820, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(still->paints > 0);
    QTest::qWait(50);
    // The first paints of the window must be over by now, or they would be taken for repaints
    // caused by the loop below.
    const int before = still->paints;
    // The event loop does not run between these calls, so all of the requests fall into one pass.
    for (QGraphicsItem *box : qAsConst(changing))
        ItemSupport::updateIfVisible(box, QRectF());
    QTest::qWait(100);
    QCOMPARE(still->paints > before, wholeScene);
}

namespace {

// Delivers the repaints asked for so far without running timers: what is
// painted here was not held for the end of a frame.
void screenViewPaintsRequestedNow(QWidget *widget)
{
    // Qt posts its update request to the top-level window, not to the widget that asked. Sending
    // only this event type leaves timers and other events waiting.
    QCoreApplication::sendPostedEvents(widget->window(), QEvent::UpdateRequest);
}

} // namespace

void tst_ScreenScene::repaintsPacedToFrames()
{
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Paints that belong to showing the window must be over before the recorder starts to count.
    QTest::qWait(50);
    RepaintThrottle throttle(&widget);
    PaintEvents recorder(&widget);

    // A lone change after a quiet spell is painted at once.
    throttle.request(QRect(0, 0, 10, 10));
    screenViewPaintsRequestedNow(&widget);
    QCOMPARE(recorder.paints, 1);
    // The immediate paint opens a frame, and requests made from here on are held back.
    QVERIFY(throttle.isPacing());

    // Changes within the frame wait for its end and are painted together.
    recorder.painted = QRegion();
    throttle.request(QRect(50, 50, 10, 10));
    throttle.request(QRect(150, 20, 10, 10));
    screenViewPaintsRequestedNow(&widget);
    // Still 1 after delivery: the throttle has not passed the two requests on, so there was no
    // update to deliver.
    QCOMPARE(recorder.paints, 1);
    QTRY_COMPARE(recorder.paints, 2);
    QVERIFY(recorder.painted.contains(QRect(50, 50, 10, 10)));
    QVERIFY(recorder.painted.contains(QRect(150, 20, 10, 10)));

    // A frame without changes ends the pacing: the next change is immediate again.
    QTRY_VERIFY(!throttle.isPacing());
    // The idle frame ended without a paint of its own.
    QCOMPARE(recorder.paints, 2);
    throttle.request(QRect(0, 0, 10, 10));
    screenViewPaintsRequestedNow(&widget);
    QCOMPARE(recorder.paints, 3);

    // Within the frame, a change after an operator's input is its feedback:
    // painted at once, together with what the frame had gathered.
    QVERIFY(throttle.isPacing());
    recorder.painted = QRegion();
    throttle.request(QRect(50, 50, 10, 10));
    // The request before this call is held and the one after it releases both, so the count rises
    // by one, from 3 to 4.
    throttle.inputArrived();
    throttle.request(QRect(150, 20, 10, 10));
    screenViewPaintsRequestedNow(&widget);
    QCOMPARE(recorder.paints, 4);
    QVERIFY(recorder.painted.contains(QRect(50, 50, 10, 10)));
    QVERIFY(recorder.painted.contains(QRect(150, 20, 10, 10)));
}

void tst_ScreenScene::screenViewRepaintsTheSceneItShows()
{
    ScreenScene shown, other;
    shown.setSceneRect(0, 0, 200, 100);
    other.setSceneRect(0, 0, 200, 100);
    QGraphicsRectItem *shownItem = shown.addRect(20, 20, 30, 30, QPen(Qt::black), QBrush(Qt::red));
    QGraphicsRectItem *otherItem = other.addRect(120, 20, 30, 30, QPen(Qt::black), QBrush(Qt::red));
    ScreenView view;
    view.setScene(&shown);
    view.setFixedSize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    PaintEvents recorder(view.viewport());
    // Lets outstanding paints arrive and then zeroes the recorder, so that later counts belong to
    // the next change alone.
    auto settle = [&recorder] {
        QTest::qWait(150);
        recorder.paints = 0;
        recorder.painted = QRegion();
    };

    // A change of the shown scene reaches the viewport where the item lies.
    settle();
    shownItem->setBrush(Qt::green);
    QTRY_VERIFY(recorder.paints > 0);
    QVERIFY(recorder.painted.contains(view.mapFromScene(shownItem->sceneBoundingRect()).boundingRect()));
    // (35, 35) is the middle of the item, which spans 20 to 50 both ways, well away from its black
    // outline.
    QCOMPARE(view.grab().toImage().pixelColor(view.mapFromScene(QPointF(35, 35))), QColor(Qt::green));

    // Another scene's changes do not, until the view shows it; then the one
    // it left no longer repaints it. Also when set through the base class.
    int hue = 0;
    // setBrush() does nothing when the brush is unchanged, so each call moves the hue on by 30.
    // Three calls in each of two passes reach 180, within the limit of 359 for a hue.
    auto recolour = [&hue](QGraphicsRectItem *item) { item->setBrush(QColor::fromHsv(hue += 30, 255, 255)); };
    for (bool throughBase : { false, true }) {
        settle();
        recolour(otherItem);
        QTest::qWait(100);
        QCOMPARE(recorder.paints, 0);
        if (throughBase)
            static_cast<QGraphicsView &>(view).setScene(&other);
        else
            view.setScene(&other);
        QTRY_VERIFY(recorder.paints > 0);
        settle();
        recolour(shownItem);
        QTest::qWait(100);
        QCOMPARE(recorder.paints, 0);
        recolour(otherItem);
        QTRY_VERIFY(recorder.paints > 0);
        // The second pass starts from the same state, and its settle() swallows the repaint that
        // this switch causes.
        view.setScene(&shown);
    }
}

namespace {

// A widget that paints every pixel of itself blue.
class SolidPanel : public QWidget
{
public:
    // Promises Qt that the widget fills its whole area, so nothing is erased beneath it first.
    // paintEvent() keeps that promise by filling rect().
    SolidPanel() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::blue); }
};

// A screen that notes where its background is painted.
class BackgroundRecorder : public ScreenScene
{
public:
    QRegion painted;

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override
    {
        // The rectangle is rounded outwards, so a pixel that is only partly touched counts as
        // painted.
        painted += rect.toAlignedRect();
        ScreenScene::drawBackground(painter, rect);
    }
};

} // namespace

void tst_ScreenScene::coverHidesTheBackground_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::newRow("opaque screen") << false;
    QTest::newRow("transparent screen") << true;
}

void tst_ScreenScene::coverHidesTheBackground()
{
    QFETCH(bool, transparent);
    BackgroundRecorder scene;
    scene.setSceneRect(0, 0, 200, 100);
    // On a new scene, false leaves the default grey brush in place, which is the colour expected
    // below for the opaque row.
    scene.setIsTransparent(transparent);
    scene.addRect(10, 10, 30, 30, QPen(Qt::NoPen), QBrush(Qt::red));
    auto *panel = new SolidPanel;
    panel->resize(60, 40);
    QGraphicsProxyWidget *proxy = scene.addWidget(panel);
    proxy->setPos(100, 30);
    proxy->setZValue(10);
    ScreenView view;
    // setProperty() returns true only for a declared property that accepts the value; a misspelt
    // name would create a dynamic one and return false.
    QVERIFY(view.setProperty("cover", QVariant::fromValue(proxy)));
    view.setScene(&scene);
    view.setFixedSize(200, 100);
    QPalette base = view.viewport()->palette();
    // Yellow marks the viewport's own background, so it can be told from the grey of the screen
    // where nothing else is drawn.
    base.setColor(QPalette::Base, Qt::yellow);
    view.viewport()->setPalette(base);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);

    // Nothing beneath the cover is filled, neither by the viewport nor with
    // the screen's background; what it leaves is as before.
    const QRect covered = view.mapFromScene(proxy->sceneBoundingRect()).boundingRect().adjusted(0, 0, -1, -1);
    scene.painted = QRegion();
    // repaint() paints the full viewport before it returns, so the region is complete in the next
    // line.
    view.viewport()->repaint();
    // Guards the next check, which an empty region would pass without proving anything.
    QVERIFY(!scene.painted.isEmpty());
    QVERIFY(!scene.painted.intersects(covered));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(covered.center()), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(view.mapFromScene(QPointF(20, 20))), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(view.mapFromScene(QPointF(60, 80))),
             transparent ? QColor(Qt::yellow) : QColor(240, 240, 240));
    // Only an opaque screen covers the viewport completely; a transparent one still needs Qt to
    // fill in the viewport's background.
    QCOMPARE(view.viewport()->testAttribute(Qt::WA_OpaquePaintEvent), !transparent);

    // Hidden, it covers nothing.
    proxy->hide();
    scene.painted = QRegion();
    view.viewport()->repaint();
    QVERIFY(scene.painted.contains(covered));
    QCOMPARE(view.grab().toImage().pixelColor(covered.center()),
             transparent ? QColor(Qt::yellow) : QColor(240, 240, 240));
}

QTEST_MAIN(tst_ScreenScene)
#include "tst_ScreenScene.moc"
