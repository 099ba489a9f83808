/*
 * Works the items as an operator would, in one screen that is started once and shared by the
 * tests. A test typically puts a new item into the scene, sends mouse events to the view, and
 * reads the outcome from the item's state and signals, the operation records, the recorded tag
 * writes and the words on the server. Writes reach the server and come back as tag values only
 * while the event loop runs, so tests wait for such results instead of reading them at once.
 * Because the screen and its logs are shared, cleanup removes the items and empties the logs
 * between tests.
 */
#include "Button.h"
#include "GraphicSwitch.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ModalAcceptor.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "Slider.h"
#include "TextGraphLibrary.h"
#include "TextGraphTables.h"
#include "TextSwitch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItemAnimation>
#include <QGraphicsItemGroup>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTimeLine>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The push button signals with the milliseconds since the log began.
class SignalTimes : public QObject
{
public:
    // names and times grow together: the time at an index belongs to the name at the same index.
    QStringList names;
    QList<qint64> times;
    QElapsedTimer clock;

    explicit SignalTimes(PushButtonItem *button)
    {
        clock.start();
        // Makes one slot for each signal, each holding its own name. The log is the context object
        // of the connections, so they end with it; the button lives on in the scene and may still
        // signal afterwards.
        const auto note = [this](const char *name) {
            return [this, name] {
                names << QLatin1String(name);
                times << clock.elapsed();
            };
        };
        connect(button, &PushButtonItem::pressed, this, note("pressed"));
        connect(button, &PushButtonItem::released, this, note("released"));
        connect(button, &PushButtonItem::clicked, this, note("clicked"));
    }
};

// Id under which initTestCase stores the list that bitGroupList shows.
constexpr int kBitGroupList = 1;

// The item drawn alone into a transparent image of its bounding rectangle.
QImage render(QGraphicsItem *item)
{
    // The bounds may begin off zero or between pixels: they are widened to whole pixels, and the
    // painter is shifted so that their top left corner lands on pixel 0, 0.
    const QRect bounds = item->boundingRect().toAlignedRect();
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-bounds.topLeft());
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    item->paint(&painter, &option, nullptr);
    return image;
}

// The width of the dark (text) pixels' span; 0 for none.
int inkWidth(const QImage &image)
{
    // Starting with left past the last column and right before the first makes an image without
    // ink end with right < left, which gives 0. Ink in columns 10 to 14 gives 14 - 10 + 1 = 5;
    // gaps between letters count as part of the span.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 60) {
                // Transparent pixels are black in their colour channels, so the alpha test has to
                // keep them out. The green face of the text switch, (0, 200, 0), has a grey of 100
                // and stays above the limit of 60.
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

} // namespace

// Push buttons and switches on the real tag service and the libmodbus test
// server, worked with QTest mouse events through the screen view: the press
// gate, auto-repeat, hold delay, groups, lists, switch writes within the
// tag's limits, records, and the slider's writes.
class tst_PushButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void autoRepeatTiming();
    void holdDelayTapDoesNothing();
    void groupedCheckableButtonsAreExclusive();
    void bitGroupList_data();
    void bitGroupList();
    void clickRecordsAndChangesTwice();
    void confirmedPressEndsThroughRelease();
    void deletedDuringHoldDelay();
    void deletedAfterItsAnimationsFinished();
    void slideSwitchLayout();
    void graphicButtonFollowsItsSize_data();
    void graphicButtonFollowsItsSize();
    void textSwitchAsPushButton_data();
    void textSwitchAsPushButton();
    void switchesWriteTheirTag_data();
    void switchesWriteTheirTag();
    void switchOutsideTheLimitsIsRefused_data();
    void switchOutsideTheLimitsIsRefused();
    void withoutTheRightNothingIsWritten();
    void sliderWritesAndFollows();

private:
    void press(QGraphicsItem *item, const QPointF &local);
    void release(QGraphicsItem *item, const QPointF &local);
    void click(AbstractItem *item);
    QList<RecordingService::Call> callsFor(int tagId) const;

    // Held by pointer so that it is built in initTestCase and taken down in cleanupTestCase, not
    // with the test object.
    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_PushButtons::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    // A failure here keeps QTest from running the test functions, none of which could work without
    // the bed.
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    TextGraphTables tables;
    // The ranges and the entries go together by index: the first covers bit 2 alone and shows "bit
    // two", the second bit 5 and "bit five".
    tables.texts.ranges.insert(kBitGroupList, { QPoint(2, 2), QPoint(5, 5) });
    tables.texts.kinds.insert(kBitGroupList, 1);
    tables.texts.entries.insert(kBitGroupList, { "bit two", "bit five" });
    // The tables are written out and parsed back, so the library is filled through its own reader.
    QVERIFY(TextGraphLibrary::parse(TextGraphTables::write(tables)));
}

void tst_PushButtons::cleanupTestCase()
{
    TextGraphLibrary::clear();
    m_bed.reset();
    // The timer and the animations shared by the buttons go last, after the scene whose items use
    // them.
    PushButtonItem::releaseSharedObjects();
}

// QTest calls this after every test and every data row, so a row finds no items, rights, records
// or calls from the one before.
void tst_PushButtons::cleanup()
{
    // items() lists children beside their parents, and a parent deletes its children, so a test
    // has to take its groups apart before it ends.
    qDeleteAll(m_bed->scene()->items());
    m_bed->users()->granted.clear();
    m_bed->records().records.clear();
    m_bed->recorder()->calls.clear();
}

// The event goes to the viewport, the widget that takes the mouse in a graphics view, at the spot
// the bed finds for the item's local point. The call returns when the press has been handled,
// which with a hold delay means after the delay has ended.
void tst_PushButtons::press(QGraphicsItem *item, const QPointF &local)
{
    QTest::mousePress(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, local));
}

void tst_PushButtons::release(QGraphicsItem *item, const QPointF &local)
{
    QTest::mouseRelease(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, local));
}

// Both events hit the centre of the item. An item that waits or asks during its press gets the
// release only after that is over.
void tst_PushButtons::click(AbstractItem *item)
{
    press(item, item->boundingRect().center());
    release(item, item->boundingRect().center());
}

QList<RecordingService::Call> tst_PushButtons::callsFor(int tagId) const
{
    QList<RecordingService::Call> found;
    for (const RecordingService::Call &call : m_bed->recorder()->calls)
        if (call.tagId == tagId)
            found << call;
    return found;
}

void tst_PushButtons::autoRepeatTiming()
{
    // Made on the heap because cleanup deletes what is left in the scene.
    auto *button = new Button;
    button->setGeometry(QRectF(0, 0, 100, 40));
    button->setAutoRepeat(true);
    button->setAnimated(false);
    m_bed->add(button, QPointF(100, 100), 3001, {});
    SignalTimes log(button);
    press(button, QPointF(50, 20));
    // Released after the third repeat (at 500 ms), before the fourth: a fixed
    // wait let a late timer on a loaded machine miss the third one.
    QTRY_VERIFY_WITH_TIMEOUT(log.names.size() >= 9, 10000);
    release(button, QPointF(50, 20));
    // Each repeat gives released, clicked, pressed, while the real release at the end gives
    // clicked before released: 1 + 3 * 3 + 2 = 12 names.
    QCOMPARE(log.names, (QStringList{ "pressed", "released", "clicked", "pressed", "released", "clicked", "pressed",
                                      "released", "clicked", "pressed", "clicked", "released" }));
    const qint64 start = log.times.at(0);
    const qint64 expected[] = { 300, 400, 500 };
    for (int i = 0; i < 3; ++i) {
        // Indexes 1, 4 and 7 hold the "released" that opens each repeat. Times count from the
        // first press: 300 ms to the first repeat, then 100 more for each, so the third may come
        // from 475 to 560 ms.
        const qint64 at = log.times.at(1 + 3 * i) - start;
        QVERIFY2(at >= expected[i] - 25 && at <= expected[i] + 60, qPrintable(QString::number(at)));
    }
    // One timer serves all the buttons; left running it would go on repeating into the next tests.
    QVERIFY(!PushButtonItem::sharedAutoRepeatTimer()->isActive());
}

void tst_PushButtons::holdDelayTapDoesNothing()
{
    auto *button = new Button;
    button->setGeometry(QRectF(0, 0, 100, 40));
    button->setDelayInterval(500);
    m_bed->add(button, QPointF(100, 100), 3002, {});
    SignalTimes log(button);
    // Set before the press, because the press runs an event loop during the hold delay and the
    // release has to arrive inside it.
    QTimer::singleShot(200, this, [&] { release(button, QPointF(50, 20)); });
    press(button, QPointF(50, 20));
    // The press returns at about 200 ms, so this wait reaches past the 500 ms at which the hold
    // would have been complete.
    QTest::qWait(450);
    QVERIFY(log.names.isEmpty());
    QVERIFY(m_bed->records().records.isEmpty());
    QCOMPARE(button->pressState(), int(PushButtonItem::NeverPressed));
    QVERIFY(!button->isHoldDelayRunning());
}

void tst_PushButtons::groupedCheckableButtonsAreExclusive()
{
    auto *first = new Button;
    auto *second = new Button;
    for (Button *b : { first, second }) {
        b->setGeometry(QRectF(0, 0, 80, 40));
        b->setCheckable(true);
        b->setAnimated(false);
    }
    m_bed->add(first, QPointF(100, 100), 3003, {});
    m_bed->add(second, QPointF(250, 100), 3004, {});
    // Sharing a group is what makes the two exclusive; no setting on the buttons themselves asks
    // for it.
    QGraphicsItemGroup *group = m_bed->scene()->createItemGroup({ first, second });
    group->setHandlesChildEvents(false);   // as the screen's groups: the buttons take their own presses
    click(first);
    QVERIFY(first->isChecked());
    QVERIFY(!second->isChecked());
    click(second);
    QVERIFY(!first->isChecked());
    QVERIFY(second->isChecked());
    click(second);
    QVERIFY(second->isChecked());   // exclusive: pressing the checked one keeps it
    // Takes the group apart but keeps its buttons in the scene, now without a tie between them.
    m_bed->scene()->destroyItemGroup(group);

    click(first);   // outside a group each press inverts
    QVERIFY(first->isChecked());
    click(first);
    QVERIFY(!first->isChecked());
}

void tst_PushButtons::bitGroupList_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("bit 2 alone") << 4 << "bit two";
    QTest::newRow("bit 5 alone") << 32 << "bit five";
    // 36 is 4 + 32, both listed bits at once. A text is shown only for a single bit, so the button
    // goes blank.
    QTest::newRow("both bits") << 36 << "";
    QTest::newRow("no bit") << 0 << "";
    // -1 stands for a text that is no number; the expected label is the one left by the value 4
    // sent before.
    QTest::newRow("no number") << -1 << "bit two";
}

void tst_PushButtons::bitGroupList()
{
    QFETCH(int, value);
    QFETCH(QString, shown);

    Button button;
    // The mode has to come before the list id, as the second button below shows.
    button.setButtonMode(Button::TextList);
    button.setTextListId(kBitGroupList);
    // A first value of 4 puts "bit two" on the button, so an empty label later means it was
    // cleared, and a kept one has something to keep.
    button.slot_tagIdChanged(4, 0, ItemTestBed::U16);
    button.slot_tagIdChanged(value < 0 ? QVariant(QStringLiteral("#####")) : QVariant(value), 0, ItemTestBed::U16);
    QCOMPARE(button.text(), shown);

    // A list id set before the mode leaves the lists empty.
    Button early;
    early.setTextListId(kBitGroupList);
    early.setButtonMode(Button::TextList);
    early.slot_tagIdChanged(4, 0, ItemTestBed::U16);
    QCOMPARE(early.text(), QString());
}

void tst_PushButtons::clickRecordsAndChangesTwice()
{
    auto *button = new Button;
    button->setGeometry(QRectF(0, 0, 100, 40));
    button->setText(QStringLiteral("Go & stop"));
    m_bed->add(button, QPointF(100, 100), 3005, {});
    QSignalSpy change(button, &Button::change);
    click(button);
    // One click gives two change signals but leaves a single record.
    QCOMPARE(change.count(), 2);
    QCOMPARE(m_bed->records().actions(), QStringList{ "clicked" });
    // The record names its source by the screen and the id that was handed to add.
    QCOMPARE(m_bed->records().records.first().component, QStringLiteral("Screen1/item3005"));
    QCOMPARE(button->operationNames(), QStringList{ "clicked" });
}

void tst_PushButtons::confirmedPressEndsThroughRelease()
{
    auto *button = new Button;
    button->setGeometry(QRectF(0, 0, 100, 40));
    button->setComfirmBeforeOperation(true);
    button->setAutoRepeat(true);
    m_bed->add(button, QPointF(100, 100), 3006, {});
    SignalTimes log(button);
    // Has to exist before the click: the question comes up while the press is handled, and the
    // click cannot go on until it is answered.
    ModalAcceptor acceptor;
    click(button);
    // The same order as a release by mouse. The mouse release that click sends after the answer
    // must not add a second "clicked", and auto-repeat must not add more.
    QTRY_COMPARE(log.names, (QStringList{ "pressed", "clicked", "released" }));
    QCOMPARE(acceptor.seen().size(), 1);
    // Ended as a release ends: recorded, and the repeat timer stopped.
    QCOMPARE(m_bed->records().actions(), QStringList{ "clicked" });
    QVERIFY(!PushButtonItem::sharedAutoRepeatTimer()->isActive());
}

void tst_PushButtons::deletedDuringHoldDelay()
{
    // The guarded pointer turns null when the button is deleted, which lets the test see the
    // deletion without touching the object.
    QPointer<Button> button = new Button;
    button->setGeometry(QRectF(0, 0, 100, 40));
    button->setDelayInterval(400);
    m_bed->add(button, QPointF(100, 100), 3007, {});
    // Fires inside the press, 100 ms into a hold of 400, so the button vanishes while its own
    // mouse handler is still waiting.
    QTimer::singleShot(100, this, [button] { delete button.data(); });
    press(button, QPointF(50, 20));
    QVERIFY(button.isNull());
    // Runs past the end of the delay; a timer that outlived the button would act in this time.
    QTest::qWait(400);
    QVERIFY(m_bed->records().records.isEmpty());
}

void tst_PushButtons::deletedAfterItsAnimationsFinished()
{
    auto *first = new Button;
    first->setGeometry(QRectF(0, 0, 100, 40));
    m_bed->add(first, QPointF(100, 100), 3008, {});
    click(first);
    // The two animations belong to all the buttons and outlive each of them, so they must not keep
    // pointing at a button that is gone.
    QGraphicsItemAnimation *press = PushButtonItem::sharedPressAnimation();
    QGraphicsItemAnimation *release = PushButtonItem::sharedReleaseAnimation();
    QVERIFY(press && release);
    // The button is deleted only after the animation has stopped, the case in which nothing is
    // moving that could still be cut off.
    QTRY_COMPARE(release->timeLine()->state(), QTimeLine::NotRunning);
    delete first;
    // An animation without a running button rests on some other live item, neither null nor a push
    // button. Reading type() needs that item to be alive.
    QVERIFY(press->item() != static_cast<QGraphicsItem *>(nullptr));
    QVERIFY(release->item()->type() != ItemType::user(ItemType::PushButton));
    QVERIFY(press->item()->type() != ItemType::user(ItemType::PushButton));

    auto *second = new Button;
    second->setGeometry(QRectF(0, 0, 100, 40));
    m_bed->add(second, QPointF(300, 100), 3009, {});
    click(second);   // steps the shared animations: under ASan a freed item would show here
    QCOMPARE(release->item(), static_cast<QGraphicsItem *>(second));
}

void tst_PushButtons::slideSwitchLayout()
{
    auto *slide = new TextSwitch;
    slide->setGeometry(QRectF(0, 0, 120, 40));
    slide->setTagId(ItemTestBed::Coil);
    m_bed->add(slide, QPointF(100, 100), 3010);
    slide->slot_tagIdChanged(0, 0, ItemTestBed::Coil);
    // The knob is a square as high as the item, at the left for off. The text takes the 80 pixels
    // beside it less half a knob, 20, at the far end: x 40 to 100.
    QCOMPARE(slide->knobRect(), QRectF(0, 0, 40, 40));
    QCOMPARE(slide->slideTextRect(), QRectF(40, 0, 60, 40));
    slide->slot_tagIdChanged(1, 0, ItemTestBed::Coil);
    QVERIFY(slide->isChecked());
    // On is the mirror image: the knob starts at 120 - 40 = 80 and the text runs from 20 to 80.
    QCOMPARE(slide->knobRect(), QRectF(80, 0, 40, 40));
    QCOMPARE(slide->slideTextRect(), QRectF(20, 0, 60, 40));
    // The tag states colour the switch and report the limit once.
    QSignalSpy flash(slide, &TextSwitch::limitFlash);
    slide->slot_tagIdChanged(1, 1, ItemTestBed::Coil);
    slide->slot_tagIdChanged(1, 4, ItemTestBed::Coil);
    QCOMPARE(slide->backgroundColor(), QColor(Qt::red));
    slide->slot_tagIdChanged(1, 0, ItemTestBed::Coil);
    // Three calls with the states 1, 4 and 0 give two signals, so not every change of state sends
    // one.
    QCOMPARE(flash.count(), 2);
    qreal w = 0, h = 0;
    slide->getItemHeightAndWidth(w, h);
    QVERIFY(w > h && h > 0);
}

void tst_PushButtons::graphicButtonFollowsItsSize_data()
{
    QTest::addColumn<int>("showText");
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<bool>("iconFillsItem");

    QTest::newRow("icon only, resized") << 0 << QSize(80, 60) << true;
    // The size stays the same here, so only the changed text placement can cause the picture to be
    // loaded again.
    QTest::newRow("text under the icon, same size") << 1 << QSize(40, 40) << false;
}

// A picture button loads its picture again at the icon size the item has
// when it is next drawn: after a resize and after the text placement changed.
void tst_PushButtons::graphicButtonFollowsItsSize()
{
    QFETCH(int, showText);
    QFETCH(QSize, resized);
    QFETCH(bool, iconFillsItem);
    QDir(HMIMetaInfo::projectPath()).mkpath(QStringLiteral("images"));
    QFile svg(HMIMetaInfo::projectPath() + QStringLiteral("/images/square.svg"));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    // The picture is 10 by 10 by itself, so an icon of 40 by 40 shows that it was drawn for the
    // item's size.
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='red'/></svg>");
    svg.close();

    auto *button = new Button;
    button->setGeometry(QRectF(0, 0, 40, 40));
    button->setButtonMode(Button::Graphic);
    button->setIconName(QStringLiteral("square.svg"));
    m_bed->add(button, QPointF(100, 100), 3011, {});
    // The first drawing loads the picture; the setters before it need not have done so.
    render(button);
    // value(0) gives an invalid size when the icon is empty, so a picture that failed to load
    // fails the comparison.
    QCOMPARE(button->icon().availableSizes().value(0), QSize(40, 40));

    button->setGeometry(QRectF(QPointF(0, 0), QSizeF(resized)));
    button->setShowText(showText);
    render(button);
    const QSize icon = button->icon().availableSizes().value(0);
    if (iconFillsItem) {
        QCOMPARE(icon, resized);
    } else {
        QCOMPARE(icon.width(), resized.width());
        QVERIFY2(icon.height() > 0 && icon.height() < resized.height(), "room for the text under the icon");
    }
}

void tst_PushButtons::textSwitchAsPushButton_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("onText");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("sameInkAs");   // a label of the same width
    QTest::addColumn<bool>("wider");          // or wider than that label

    QTest::newRow("off text") << "WW" << "" << false << "WW" << false;
    QTest::newRow("on text when checked") << "" << "WW" << true << "WW" << false;
    // Taken as a shortcut mark the "&" would vanish and leave the width of "WW"; the label has to
    // come out wider.
    QTest::newRow("an ampersand shows as itself") << "W&W" << "" << false << "WW" << true;
}

// With isSwitch cleared the text switch is a push button face with the
// label of its state; "&" marks no shortcut.
void tst_PushButtons::textSwitchAsPushButton()
{
    QFETCH(QString, text);
    QFETCH(QString, onText);
    QFETCH(bool, checked);
    QFETCH(QString, sameInkAs);
    QFETCH(bool, wider);
    // Both labels are drawn by items that differ only in text and state, so a difference in ink
    // width comes from the label.
    const auto make = [this](const QString &off, const QString &on, bool check) {
        auto *item = new TextSwitch;
        item->setIsSwitch(false);
        item->setFillStyle(1);
        item->setGeometry(QRectF(0, 0, 120, 40));
        item->setPen(QPen(Qt::black));
        item->setBrush(QBrush(QColor(0, 200, 0)));
        item->setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
        item->setText(off);
        item->setOnText(on);
        item->setCheckable(true);
        item->setChecked(check);
        m_bed->add(item, QPointF(100, 100), 3012, {});
        return item;
    };
    const QImage image = render(make(text, onText, checked));
    const QImage reference = render(make(sameInkAs, QString(), false));
    // The face fills the item where the slide drawing leaves the corners clear.
    const QColor corner = image.pixelColor(4, 20);
    QVERIFY2(corner.alpha() == 255 && corner.green() > corner.red() && corner.green() > corner.blue(),
             qPrintable(corner.name(QColor::HexArgb)));
    const int ink = inkWidth(image);
    const int referenceInk = inkWidth(reference);
    // Without this, a font that draws nothing would compare 0 with 0 and pass.
    QVERIFY(referenceInk > 0);
    if (wider)
        QVERIFY2(ink > referenceInk + 4, qPrintable(QStringLiteral("%1 vs %2").arg(ink).arg(referenceInk)));
    else
        QVERIFY2(qAbs(ink - referenceInk) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(ink).arg(referenceInk)));
}

void tst_PushButtons::switchesWriteTheirTag_data()
{
    QTest::addColumn<bool>("graphic");
    QTest::addColumn<bool>("viaSetTagValue");

    QTest::newRow("text switch") << false << false;
    QTest::newRow("graphic switch") << true << true;
}

void tst_PushButtons::switchesWriteTheirTag()
{
    QFETCH(bool, graphic);
    QFETCH(bool, viaSetTagValue);

    // The server is set first and the tag waited for, so the new item starts from a known off
    // state whatever an earlier row wrote.
    QVERIFY(m_bed->setCoil(ItemTestBed::registerOf(ItemTestBed::Coil), false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Coil, 0));
    // The two classes need a common pointer type in the conditional, hence the cast of one arm to
    // the base.
    PushButtonItem *item = graphic ? static_cast<PushButtonItem *>(new GraphicSwitch) : new TextSwitch;
    item->setGeometry(QRectF(0, 0, 120, 40));
    item->setTagId(ItemTestBed::Coil);
    item->setAnimated(false);
    m_bed->add(item, QPointF(100, 100), 3011);
    QVERIFY(!item->isChecked());

    click(item);
    QTRY_COMPARE(m_bed->serverWord(ItemTestBed::Coil), 1);
    // A click writes the opposite of the state the switch shows, so the second one has to wait
    // until the 1 has come back from the server and checked the item.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Coil, 1));
    QTRY_VERIFY(item->isChecked());
    click(item);
    QTRY_COMPARE(m_bed->serverWord(ItemTestBed::Coil), 0);

    const QList<RecordingService::Call> calls = callsFor(ItemTestBed::Coil);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).viaSetTagValue, viaSetTagValue);
    QCOMPARE(calls.at(0).value.toInt(), 1);
    QCOMPARE(calls.at(1).value.toInt(), 0);
    const WriteInfo &info = calls.at(0).info;
    QCOMPARE(info.op, 101);
    QCOMPARE(info.priority, 0);
    // Both kinds of switch must send the same write options, though they reach the service by
    // different calls.
    QVERIFY(info.wait && !info.mustWrite && !info.forceOnline && !info.deviceOnly && info.checkLimit
            && info.storeWritten);
    QCOMPARE(m_bed->records().actions(), (QStringList{ "clicked", "clicked" }));
}

void tst_PushButtons::switchOutsideTheLimitsIsRefused_data()
{
    QTest::addColumn<bool>("graphic");
    QTest::addColumn<bool>("on");

    // From off the click would write 1, from on it would write 0; the tag's limits admit neither.
    QTest::newRow("text switch from off") << false << false;
    QTest::newRow("text switch from on") << false << true;
    QTest::newRow("graphic switch from off") << true << false;
    QTest::newRow("graphic switch from on") << true << true;
}

void tst_PushButtons::switchOutsideTheLimitsIsRefused()
{
    QFETCH(bool, graphic);
    QFETCH(bool, on);

    PushButtonItem *item = graphic ? static_cast<PushButtonItem *>(new GraphicSwitch) : new TextSwitch;
    item->setGeometry(QRectF(0, 0, 120, 40));
    item->setTagId(ItemTestBed::Limited);
    m_bed->add(item, QPointF(100, 100), 3012, {});
    item->setChecked(on);
    QSignalSpy pressed(item, &PushButtonItem::pressed);
    click(item);
    // Gives a delayed write time to show up before its absence is checked.
    QTest::qWait(100);
    // The refusal comes before the press begins, so there is no signal, no record and no state to
    // take back.
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(item->isChecked(), on);
    QVERIFY(callsFor(ItemTestBed::Limited).isEmpty());
    QVERIFY(m_bed->records().records.isEmpty());
}

void tst_PushButtons::withoutTheRightNothingIsWritten()
{
    auto *item = new TextSwitch;
    item->setGeometry(QRectF(0, 0, 120, 40));
    item->setTagId(ItemTestBed::Coil2);
    item->setAuthorizationId(7);
    m_bed->add(item, QPointF(100, 100), 3013);
    QSignalSpy pressed(item, &PushButtonItem::pressed);
    click(item);
    QTest::qWait(100);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(callsFor(ItemTestBed::Coil2).isEmpty());
    // The refused click offers a logon for the very right that was lacking.
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 7 });

    // The right is looked up at each click: the same item writes now without being set up again.
    m_bed->users()->granted.insert(7);
    click(item);
    QTRY_COMPARE(callsFor(ItemTestBed::Coil2).size(), 1);
}

void tst_PushButtons::sliderWritesAndFollows()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), { 50 }));
    // The slider is added only once the tag holds 50, because its value is compared right after
    // that.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::I16, 50));
    auto *slider = new Slider;
    slider->setGeometry(QRectF(0, 0, 80, 300));
    slider->setTagId(ItemTestBed::I16);
    m_bed->add(slider, QPointF(100, 100), 3014);
    QCOMPARE(slider->value(), 50.0);
    // Turns a share of the scale into a height in the item. Working from pixelMin towards
    // pixelMax, it holds whichever of the two lies higher.
    const auto yOf = [slider](double fraction) {
        return slider->pixelMin() + fraction * (slider->pixelMax() - slider->pixelMin());
    };
    press(slider, QPointF(40, yOf(0.25)));
    // The view's whole pixels put the press within one percent of the aim.
    QTRY_VERIFY(qAbs(m_bed->serverWord(ItemTestBed::I16) - 25) <= 1);
    // A drag: a move with the button held (QTest's move only sets the cursor).
    QWidget *viewport = m_bed->view()->viewport();
    const QPoint to = m_bed->viewPoint(slider, QPointF(40, yOf(0.75)));
    // A move has no button of its own, so the held left button goes into the state argument;
    // sendEvent delivers it before the next line runs.
    QMouseEvent drag(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTRY_VERIFY(qAbs(m_bed->serverWord(ItemTestBed::I16) - 75) <= 1);
    release(slider, QPointF(40, yOf(0.75)));
    QList<double> written;
    for (const RecordingService::Call &call : callsFor(ItemTestBed::I16))
        written << call.value.toDouble();
    // The press and the drag each write; the count is open upwards because further writes may come
    // with them.
    QVERIFY(written.size() >= 2);
    QCOMPARE(written.last(), double(m_bed->serverWord(ItemTestBed::I16)));
    // The handle follows the value read back.
    QTRY_COMPARE(slider->value(), written.last());
    // The position runs against the value: at 75 it is 100 - 75 = 25.
    QCOMPARE(slider->position(), 100 - written.last());
}

// The generated moc code is included after the class because the class is declared in this source
// file, not in a header.
QTEST_MAIN(tst_PushButtons)
#include "tst_PushButtons.moc"
