#include "Bar.h"
#include "BitButton.h"
#include "BitIndicator.h"
#include "Gauge.h"
#include "GraphicsView.h"
#include "GraphicSwitch.h"
#include "Knob.h"
#include "Line.h"
#include "Meter.h"
#include "NumberIOField.h"
#include "OfflineMark.h"
#include "ProgressBarItem.h"
#include "QSSMessageBox.h"
#include "RoundProgressBarItem.h"
#include "Slider.h"
#include "StringIOField.h"
#include "TagBindings.h"
#include "TagObj.h"
#include "TextField.h"
#include "TextSwitch.h"
#include "TimerItem.h"
#include "WordButton.h"
#include "WordIndicator.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

namespace {

constexpr int kOfflineTag = 7;
const QString kOfflineText = QStringLiteral("#####");
const QString kOfflineRefusal = QStringLiteral("The connection to the controller is down: nothing was written.");

using OfflineMaker = std::function<AbstractShapeItem *()>;

template <typename Item>
Item *offlineSized(Item *item, const QRectF &rect)
{
    item->setGeometry(rect);
    item->setTagId(kOfflineTag);
    return item;
}

// The mark is drawn in its own colours: its hatch lines and its badge count it.
int offlineHatchPixels(const QImage &image)
{
    const QRgb hatch = OfflineMark::hatchColor().rgb();
    const QRgb badge = OfflineMark::badgeColor().rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] | 0xff000000) == hatch || (line[x] | 0xff000000) == badge ? 1 : 0;
    }
    return count;
}

// The scene as it shows the item's area (at least a badge's), the mark included.
QImage offlineRender(QGraphicsScene &scene, const QGraphicsItem *item)
{
    const QPointF centre = item->mapToScene(item->boundingRect().center());
    const QRectF area = (item->sceneBoundingRect() | QRectF(centre - QPointF(8, 8), QSizeF(16, 16))).adjusted(-2, -2, 2, 2);
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    return image;
}

// The box the press opened (not waited for by the item), if one is up.
QSSMessageBox *offlineBox()
{
    auto *box = qobject_cast<QSSMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

void offlineMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &at)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&scene, &event);
}

} // namespace

Q_DECLARE_METATYPE(OfflineMaker)

// The one offline look of the items: a tag whose link is down ("#####" from
// the tag service, through the tag's relay) lays the hatched mark over every
// item that shows it, except the fields whose "#####" is their own look and
// the items that do not show their tag; the fresh value after the link's
// return brings the live look back unchanged; a press that would write to
// the offline tag is refused with a box and does not act.
class tst_OfflineItems : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offlineLook_data();
    void offlineLook();
    void pressRefused_data();
    void pressRefused();
    void markFollowsTheItemsSize();
    void tagOfflineBeforeTheScreenBinds();
    void itemThatIgnoresItsTagUnmarked();
    void liveTextLikeTheLostLinksText_data();
    void liveTextLikeTheLostLinksText();

private:
    AbstractShapeItem *bind(AbstractShapeItem *item, const char *property = "tagId");
    // One report of the tag service through the relay; slots bound queued (a line's ends) take it too.
    void report(const QVariant &value, TagLinkState link = TagLinkState::Live)
    {
        m_relay.relay(kOfflineTag, value, link == TagLinkState::Offline ? 3 : 0, link, false, {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // What the service reports while the tag's link is lost.
    void reportOffline() { report(kOfflineText, TagLinkState::Offline); }

    std::unique_ptr<QGraphicsScene> m_scene;
    TagObj m_relay;
    TagBindings m_bindings { [this](int tagId) { return tagId == kOfflineTag ? &m_relay : nullptr; } };
};

void tst_OfflineItems::init()
{
    m_scene.reset(new QGraphicsScene(0, 0, 800, 480));
    m_scene->setProperty("isVisible", true);   // a shown screen's
    m_relay.setOffline(false, kOfflineTag);
}

void tst_OfflineItems::cleanup()
{
    m_scene.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

AbstractShapeItem *tst_OfflineItems::bind(AbstractShapeItem *item, const char *property)
{
    m_scene->addItem(item);
    item->setPos(100, 100);
    const int tagId = item->property(property).toInt();
    if (!m_bindings.bindProperty(item, QString::fromLatin1(property), tagId))
        return nullptr;
    return item;
}

void tst_OfflineItems::offlineLook_data()
{
    QTest::addColumn<OfflineMaker>("maker");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("followsTag");   // false: the item does not show its tag at all

    const QRectF box(0, 0, 160, 60);
    QTest::newRow("bar") << OfflineMaker([box] { return offlineSized(new Bar, box); }) << QByteArray("tagId") << QVariant(40)
                         << true << true;
    QTest::newRow("meter") << OfflineMaker([] { return offlineSized(new Meter, QRectF(0, 0, 160, 160)); }) << QByteArray("tagId")
                           << QVariant(40) << true << true;
    QTest::newRow("gauge") << OfflineMaker([] { return offlineSized(new Gauge, QRectF(0, 0, 160, 160)); }) << QByteArray("tagId")
                           << QVariant(40) << true << true;
    QTest::newRow("progress bar") << OfflineMaker([box] { return offlineSized(new ProgressBarItem, box); }) << QByteArray("tagId")
                                  << QVariant(40) << true << true;
    QTest::newRow("progress ring") << OfflineMaker([] { return offlineSized(new RoundProgressBarItem, QRectF(0, 0, 120, 120)); })
                                   << QByteArray("tagId") << QVariant(40) << true << true;
    QTest::newRow("slider") << OfflineMaker([] { return offlineSized(new Slider, QRectF(0, 0, 80, 240)); }) << QByteArray("tagId")
                            << QVariant(40) << true << true;
    QTest::newRow("knob") << OfflineMaker([] { return offlineSized(new Knob, QRectF(0, 0, 140, 140)); }) << QByteArray("tagId")
                          << QVariant(40) << true << true;
    QTest::newRow("bit lamp") << OfflineMaker([box] { return offlineSized(new BitIndicator, box); }) << QByteArray("tagId")
                              << QVariant(1) << true << true;
    QTest::newRow("word lamp") << OfflineMaker([box] { return offlineSized(new WordIndicator, box); }) << QByteArray("tagId")
                               << QVariant(3) << true << true;
    QTest::newRow("bit button") << OfflineMaker([box] {
        auto *button = offlineSized(new BitButton, box);
        button->setAnimated(false);
        return button;
    }) << QByteArray("tagId") << QVariant(1) << true << true;
    QTest::newRow("word button") << OfflineMaker([box] { return offlineSized(new WordButton, box); }) << QByteArray("tagId")
                                 << QVariant(3) << true << true;
    QTest::newRow("slide switch") << OfflineMaker([box] { return offlineSized(new TextSwitch, box); }) << QByteArray("tagId")
                                  << QVariant(1) << true << true;
    QTest::newRow("picture switch") << OfflineMaker([box] { return offlineSized(new GraphicSwitch, box); }) << QByteArray("tagId")
                                    << QVariant(1) << true << true;
    QTest::newRow("line end") << OfflineMaker([] {
        auto *line = new Line;
        line->setPen(QPen(Qt::blue, 20));
        line->setLine(QLineF(0, 0, 10, 0));
        line->setIsDynamic(true);
        line->setProperty("x2TagId", kOfflineTag);
        return line;
    }) << QByteArray("x2TagId") << QVariant(300) << true << true;
    // Its item at 100: a line of no length, which draws nothing but the mark's badge.
    QTest::newRow("line of no length") << OfflineMaker([] {
        auto *line = new Line;
        line->setPen(QPen(QBrush(Qt::blue), 20, Qt::SolidLine, Qt::FlatCap));
        line->setLine(QLineF(0, 0, 10, 0));
        line->setIsDynamic(true);
        line->setProperty("x2TagId", kOfflineTag);
        return line;
    }) << QByteArray("x2TagId") << QVariant(100) << true << true;
    // Fields print "#####" and carry the mark like every other item.
    QTest::newRow("number field") << OfflineMaker([box] { return offlineSized(new NumberIOField, box); }) << QByteArray("tagId")
                                  << QVariant(40) << true << true;
    QTest::newRow("text field") << OfflineMaker([box] { return offlineSized(new StringIOField, box); }) << QByteArray("tagId")
                                << QVariant(QStringLiteral("pump")) << true << true;
    // The tag runs the text: its outage shows.
    QTest::newRow("running text") << OfflineMaker([box] {
        auto *text = offlineSized(new TextField, box);
        text->setDirection(TextField::RightToLeft);
        return text;
    }) << QByteArray("tagId") << QVariant(0) << true << true;
    QTest::newRow("fixed text with a tag") << OfflineMaker([box] { return offlineSized(new TextField, box); })
                                           << QByteArray("tagId") << QVariant(1) << false << false;
    QTest::newRow("timer") << OfflineMaker([box] { return offlineSized(new TimerItem, box); }) << QByteArray("tagId")
                           << QVariant(1) << false << false;
}

void tst_OfflineItems::offlineLook()
{
    QFETCH(OfflineMaker, maker);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, marked);
    QFETCH(bool, followsTag);
    AbstractShapeItem *item = bind(maker(), property.constData());
    QVERIFY2(item, "the item's tag was not bound");
    report(value);
    const QImage live = offlineRender(*m_scene, item);
    const int area = live.width() * live.height();
    // A few antialiased pixels of the live look may come near the hatch's grey.
    QVERIFY(offlineHatchPixels(live) < area / 100);

    reportOffline();
    QVERIFY(item->isTagOffline());
    const QImage offline = offlineRender(*m_scene, item);
    if (marked) {
        QVERIFY(item->offlineMark() && item->offlineMark()->isVisible());
        // Hatched across its area (one line in eight), the last value washed out beneath.
        QVERIFY2(offlineHatchPixels(offline) > offlineHatchPixels(live) + area / 16,
                 qPrintable(QString::number(offlineHatchPixels(offline))));
    } else {
        QVERIFY(!item->offlineMark());
        QVERIFY(offlineHatchPixels(offline) < area / 100);
        if (!followsTag)
            QCOMPARE(offline, live);
    }

    report(value);
    QVERIFY(!item->isTagOffline());
    QVERIFY(!item->offlineMark() || !item->offlineMark()->isVisible());
    QCOMPARE(offlineRender(*m_scene, item), live);
}

void tst_OfflineItems::pressRefused_data()
{
    QTest::addColumn<OfflineMaker>("maker");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QPointF>("at");       // in item coordinates
    QTest::addColumn<QByteArray>("acted");  // the signal a press that acts emits

    const QRectF box(0, 0, 160, 60);
    QTest::newRow("bit button") << OfflineMaker([box] {
        auto *button = offlineSized(new BitButton, box);
        button->setAnimated(false);
        return button;
    }) << QVariant(0) << QPointF(80, 30) << QByteArray(SIGNAL(pressed()));
    QTest::newRow("word button") << OfflineMaker([box] {
        auto *button = offlineSized(new WordButton, box);
        button->setAnimated(false);
        return button;
    }) << QVariant(3) << QPointF(80, 30) << QByteArray(SIGNAL(pressed()));
    QTest::newRow("slide switch") << OfflineMaker([box] { return offlineSized(new TextSwitch, box); }) << QVariant(0)
                                  << QPointF(80, 30) << QByteArray(SIGNAL(pressed()));
    QTest::newRow("picture switch") << OfflineMaker([box] { return offlineSized(new GraphicSwitch, box); }) << QVariant(0)
                                    << QPointF(80, 30) << QByteArray(SIGNAL(pressed()));
    QTest::newRow("slider") << OfflineMaker([] { return offlineSized(new Slider, QRectF(0, 0, 80, 240)); }) << QVariant(40)
                            << QPointF(40, 30) << QByteArray(SIGNAL(change()));
    QTest::newRow("number entry") << OfflineMaker([box] {
        auto *field = offlineSized(new NumberIOField, box);
        field->setEditMode(NumberIOField::Input);
        return field;
    }) << QVariant(40) << QPointF(80, 30) << QByteArray(SIGNAL(textEdited()));
    QTest::newRow("text entry") << OfflineMaker([box] { return offlineSized(new StringIOField, box); })
                                << QVariant(QStringLiteral("pump")) << QPointF(80, 30)
                                << QByteArray(SIGNAL(textEdited()));
}

void tst_OfflineItems::pressRefused()
{
    QFETCH(OfflineMaker, maker);
    QFETCH(QVariant, value);
    QFETCH(QPointF, at);
    QFETCH(QByteArray, acted);
    AbstractShapeItem *item = bind(maker());
    QVERIFY(item);
    const QPointF scenePoint = item->mapToScene(at);
    QSignalSpy actions(item, acted.constData());

    // Live, the press acts and nobody is told anything.
    report(value);
    offlineMouse(*m_scene, QEvent::GraphicsSceneMousePress, scenePoint);
    offlineMouse(*m_scene, QEvent::GraphicsSceneMouseRelease, scenePoint);
    QVERIFY(!offlineBox());
    QVERIFY(actions.count() > 0);
    actions.clear();

    reportOffline();
    offlineMouse(*m_scene, QEvent::GraphicsSceneMousePress, scenePoint);
    offlineMouse(*m_scene, QEvent::GraphicsSceneMouseRelease, scenePoint);
    QSSMessageBox *box = offlineBox();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
    QCOMPARE(box->text(), kOfflineRefusal);
    QCOMPARE(actions.count(), 0);
    // One tap on its OK: the box goes and the press left nothing behind.
    box->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!offlineBox());
}

// A field offlineSized anew while offline: the mark covers its new size.
void tst_OfflineItems::markFollowsTheItemsSize()
{
    auto *bar = static_cast<Bar *>(bind(offlineSized(new Bar, QRectF(0, 0, 100, 40))));
    reportOffline();
    QCOMPARE(bar->offlineMark()->boundingRect(), bar->boundingRect());
    bar->setGeometry(QRectF(0, 0, 300, 50));
    QCOMPARE(bar->offlineMark()->boundingRect(), bar->boundingRect());
}

// An item bound after its tag went offline (a screen loaded during an
// outage, or one whose link was found down as it came up) shows it at once.
void tst_OfflineItems::tagOfflineBeforeTheScreenBinds()
{
    m_relay.setOffline(true, kOfflineTag);
    AbstractShapeItem *lamp = bind(offlineSized(new BitIndicator, QRectF(0, 0, 100, 40)));
    QVERIFY(lamp->isTagOffline());
    QVERIFY(lamp->offlineMark()->isVisible());
    report(1);
    QVERIFY(!lamp->isTagOffline());
}

// A picture bound to a tag it does nothing with (the base's empty slot)
// keeps its look whatever the tag's link does.
void tst_OfflineItems::itemThatIgnoresItsTagUnmarked()
{
    AbstractShapeItem *picture = bind(offlineSized(new GraphicsView, QRectF(0, 0, 100, 40)));
    QVERIFY(picture);
    reportOffline();
    QVERIFY(!picture->isTagOffline());
    QVERIFY(!picture->offlineMark());
}

void tst_OfflineItems::liveTextLikeTheLostLinksText_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<bool>("offline");
    QTest::newRow("live") << int(TagLinkState::Live) << false;
    QTest::newRow("not read yet") << int(TagLinkState::NotRead) << false;
    QTest::newRow("lost") << int(TagLinkState::Offline) << true;
}

// The text a lost link shows is a text like any other for a text tag: only
// the link state beside it makes the field offline and refuses its press.
void tst_OfflineItems::liveTextLikeTheLostLinksText()
{
    QFETCH(int, link);
    QFETCH(bool, offline);
    AbstractShapeItem *field = bind(offlineSized(new StringIOField, QRectF(0, 0, 160, 60)));
    QVERIFY(field);
    QSignalSpy actions(field, SIGNAL(textEdited()));
    report(kOfflineText, TagLinkState(link));
    QCOMPARE(field->isTagOffline(), offline);
    const QPointF at = field->mapToScene(QPointF(80, 30));
    offlineMouse(*m_scene, QEvent::GraphicsSceneMousePress, at);
    offlineMouse(*m_scene, QEvent::GraphicsSceneMouseRelease, at);
    QSSMessageBox *box = offlineBox();
    QCOMPARE(box != nullptr, offline);
    QCOMPARE(actions.count() > 0, !offline);
    if (box)
        box->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(tst_OfflineItems)
#include "tst_OfflineItems.moc"
