/*
 * Builds the drawn items, changes them through setters, properties and tag slots, and compares
 * positions, bounds, brushes, fonts and paint counts with expected values. The _data functions
 * hand over std::function values, so an item is made or changed inside the test that runs the row.
 * Small subclasses reach the bounds cache of the shape base and count paints. An item added to a
 * scene belongs to that scene and is not deleted here; the others live on the stack or in a
 * unique_ptr. Language, project version and project path are set through static HMIMetaInfo calls
 * and outlive a test, so cleanup() runs in between.
 */
#include "AbstractItem.h"
#include "EllipseItem.h"
#include "GraphicsProxyWidget.h"
#include "GraphicsWidget.h"
#include "Group.h"
#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "Line.h"
#include "MessageLog.h"
#include "RectItem.h"
#include "ScreenScene.h"
#include "ShortVersionInfo.h"
#include "Table.h"
#include "TextField.h"

#include <QFontMetricsF>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using ItemMaker = std::function<QGraphicsItem *()>;

// A shape whose bounding rectangle is the base's cache, to see when a
// geometry change clears it.
class CacheProbe : public AbstractShapeItem
{
public:
    // The rectangle only has to be non-empty: a test fills the cache, makes a change, and asks
    // cacheCleared() whether the change emptied it.
    void fillCache() { setCachedBoundingRect(QRectF(0, 0, 5, 5)); }
    bool cacheCleared() const { return cacheIsEmpty(); }
    // Returns the cache as it is and never refills it, so a cleared cache stays visible to the
    // test.
    QRectF boundingRect() const override { return cachedBoundingRect(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

// A rectangle that counts its paints.
class PaintCounter : public RectItem
{
public:
    // Set back to 0 by a test once the first paints are over, so that later paints can be put down
    // to one change.
    int paints = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        ++paints;
        RectItem::paint(painter, option, widget);
    }
};

// A text item that counts its paints.
class TextPaintCounter : public AbstractItem
{
public:
    int paints = 0;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        ++paints;
        AbstractItem::paint(painter, option, widget);
    }
};

// A size in pixels does not depend on the screen's resolution, and QFont::pixelSize() gives it
// back unchanged, which the font tests compare.
QFont fontOfPixels(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// QTest::addColumn and QFETCH pass values through QVariant, which needs the type declared, and the
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(ItemMaker)
using LineChange = std::function<void(Line &)>;
Q_DECLARE_METATYPE(LineChange)

// The item bases and the drawn items built on them: type ids, keeping
// inside the scene, Qt 4 rounding, mirrors, pens, fills, text measurement,
// per-language fonts, repainting on shown screens only, lines, rectangles,
// groups and project pictures.
class tst_ItemBases : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void typeIds_data();
    void typeIds();
    void keepsInsideTheScene_data();
    void keepsInsideTheScene();
    void placedBeforeItsSize();
    void graphicsWidgetWithParentMovesFreely();
    void positionRoundsLikeQt4();
    void mirrorAndTransform();
    void samePenAnnouncesOneGeometryChange();
    void fillStyles_data();
    void fillStyles();
    void textSizeWithLetterSpace();
    void captionMovesBackForShorterText();
    void graphicsWidgetFontByProjectVersion();
    void noRepaintWhileScreenHidden();
    void lineArrowsAndRect();
    void dynamicLineFollowsItsTags();
    void rectangleIgnoresFuzzyChanges();
    void groupShowsAndHidesItsChildren();
    void projectPictures();
    void lineBoundsFollowEveryChange_data();
    void lineBoundsFollowEveryChange();
    void textBoundsWithAndWithoutGeometry();
};

// QtTest calls this after each test function and after each data row, also when the row failed, so
// a language, version or path set by one test does not reach the next.
void tst_ItemBases::cleanup()
{
    HMIMetaInfo::setClean();
}

void tst_ItemBases::typeIds_data()
{
    QTest::addColumn<ItemMaker>("make");
    QTest::addColumn<int>("type");

    // Ids of the project's own items lie above QGraphicsItem::UserType, 65536: Line is 65536 + 1,
    // RectItem 65536 + 20. qgraphicsitem_cast compares these numbers, so two item classes must not
    // share one.
    QTest::newRow("Line") << ItemMaker([] { return new Line; }) << 65537;
    QTest::newRow("TextField") << ItemMaker([] { return new TextField; }) << 65541;
    QTest::newRow("RectItem") << ItemMaker([] { return new RectItem; }) << 65556;
    QTest::newRow("EllipseItem") << ItemMaker([] { return new EllipseItem; }) << 65557;
    QTest::newRow("AbstractItem") << ItemMaker([] { return new AbstractItem; }) << 65559;
    QTest::newRow("Table") << ItemMaker([] { return new Table; }) << 65572;
    // These three keep the ids of Qt's own classes: 11 for QGraphicsWidget, 12 for
    // QGraphicsProxyWidget and 10 for QGraphicsItemGroup. Casts to the Qt classes depend on that.
    QTest::newRow("GraphicsWidget") << ItemMaker([] { return new GraphicsWidget; }) << 11;
    QTest::newRow("GraphicsProxyWidget") << ItemMaker([] { return new GraphicsProxyWidget; }) << 12;
    QTest::newRow("Group") << ItemMaker([] { return new Group; }) << 10;
}

void tst_ItemBases::typeIds()
{
    QFETCH(ItemMaker, make);
    QFETCH(int, type);
    // The item never enters a scene, so the test has to own it.
    std::unique_ptr<QGraphicsItem> item(make());
    QCOMPARE(item->type(), type);
}

void tst_ItemBases::keepsInsideTheScene_data()
{
    QTest::addColumn<ItemMaker>("make");
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QPointF>("accepted");

    // Scene 200 x 100; a rectangle of 50 x 20 (or 300 x 20) at its own origin.
    const ItemMaker rect = [] {
        auto *item = new RectItem;
        item->setRect(QRectF(0, 0, 50, 20));
        return item;
    };
    const ItemMaker wide = [] {
        auto *item = new RectItem;
        item->setRect(QRectF(0, 0, 300, 20));
        return item;
    };
    const ItemMaker text = [] {
        auto *item = new AbstractItem;
        // The geometry starts left of and above the item's origin, so the item covers x - 10 to x
        // + 40 and y - 5 to y + 15.
        item->setGeometry(QRectF(-10, -5, 50, 20));
        return item;
    };
    // The child gives the group its extent of 50 x 20; an empty group has no bounds to keep
    // inside.
    const ItemMaker group = [] {
        auto *g = new Group;
        auto *child = new RectItem;
        child->setRect(QRectF(0, 0, 50, 20));
        g->addToGroup(child);
        return g;
    };
    QTest::newRow("inside, exactly as proposed") << rect << QPointF(10.25, 30.5) << QPointF(10.25, 30.5);
    // Touching the edge still counts as inside: 150 + 50 = 200 and 80 + 20 = 100.
    QTest::newRow("on the edges") << rect << QPointF(150, 80) << QPointF(150, 80);
    // The right side would be at 190 + 50 = 240, which is 40 too far, and the bottom at 95 + 20 =
    // 115, which is 15 too far. Each axis is moved back by its own excess.
    QTest::newRow("past the right and bottom edges") << rect << QPointF(190, 95) << QPointF(150, 80);
    QTest::newRow("past the left and top edges") << rect << QPointF(-30, -7) << QPointF(0, 0);
    // Both edges cannot fit, and the right one wins: -50 + 300 = 250 is 50 past the scene, so x
    // becomes -100 although the left side then lies outside.
    QTest::newRow("wider than the scene ends on its right edge") << wide << QPointF(-50, 10) << QPointF(-100, 10);
    // The limit applies to the geometry, not to the origin: 180 + 40 = 220 gives x = 160, and 90 +
    // 15 = 105 gives y = 85.
    QTest::newRow("item with an offset geometry") << text << QPointF(180, 90) << QPointF(160, 85);
    QTest::newRow("group") << group << QPointF(400, 0) << QPointF(150, 0);
}

void tst_ItemBases::keepsInsideTheScene()
{
    QFETCH(ItemMaker, make);
    QFETCH(QPointF, proposed);
    QFETCH(QPointF, accepted);
    QGraphicsScene scene(0, 0, 200, 100);
    QGraphicsItem *item = make();
    // The item must be in the scene before setPos(), since the limits come from the scene's
    // rectangle.
    scene.addItem(item);
    item->setPos(proposed);
    QCOMPARE(item->pos(), accepted);
}

// A screen sets an item's place before its size: the place is judged again
// against the size, not left where the bounds of its text had put it.
void tst_ItemBases::placedBeforeItsSize()
{
    QGraphicsScene scene(0, 0, 200, 100);
    auto *item = new AbstractItem;
    item->setText(QStringLiteral("a translation key longer than the item"));
    scene.addItem(item);
    item->setPos(160, 10);
    QVERIFY(item->pos().x() < 160);   // its text passed the right edge
    item->setGeometry(QRectF(0, 0, 40, 20));
    // The asked 160 comes back exactly, as 160 + 40 = 200 just fits. The item therefore has to
    // remember the place it was asked for, not only the one it was moved to.
    QCOMPARE(item->pos(), QPointF(160, 10));
}

void tst_ItemBases::graphicsWidgetWithParentMovesFreely()
{
    QGraphicsScene scene(0, 0, 200, 100);
    auto *parent = new GraphicsWidget;
    auto *child = new GraphicsWidget(parent);
    child->resize(50, 20);
    parent->resize(50, 20);
    scene.addItem(parent);
    // A child's position is relative to its parent, so it is not held to the scene; 500 stays 500
    // for it.
    child->setPos(500, 500);
    QCOMPARE(child->pos(), QPointF(500, 500));
    parent->setPos(500, 500);
    // The top-level widget is held back: 200 - 50 = 150 and 100 - 20 = 80.
    QCOMPARE(parent->pos(), QPointF(150, 80));
}

void tst_ItemBases::positionRoundsLikeQt4()
{
    RectItem item;
    // Rounding belongs to writing the property; setPos() keeps fractions, as the row with 10.25
    // shows. Halves go upwards on both sides of zero, so 10.5 becomes 11 and -10.5 becomes -10.
    item.setProperty("pos", QPointF(10.5, -10.5));
    QCOMPARE(item.pos(), QPointF(11, -10));
    QCOMPARE(ItemSupport::qt4Round(-0.5), 0);
    QCOMPARE(ItemSupport::qt4Round(-1.5), -1);
}

void tst_ItemBases::mirrorAndTransform()
{
    RectItem item;
    const QTransform flip = QTransform::fromScale(-1, 1);
    item.setProperty("mirror", flip);
    QCOMPARE(item.transform(), flip);
    // A written mirror is multiplied onto the current transform, so the same flip twice cancels
    // out: -1 * -1 = 1.
    item.setProperty("mirror", flip);
    QVERIFY(item.transform().isIdentity());
    item.setProperty("transform", QTransform::fromTranslate(5, 5));
    // For a shape item a written transform replaces the old one; nothing of the translation by 5
    // is left.
    item.setProperty("transform", QTransform::fromScale(2, 2));
    QCOMPARE(item.transform(), QTransform::fromScale(2, 2));
    // Proxy and widget items combine what is written.
    GraphicsProxyWidget proxy;
    proxy.setProperty("transform", QTransform::fromTranslate(5, 0));
    proxy.setProperty("transform", QTransform::fromTranslate(5, 0));
    // Here the second write adds to the first, 5 + 5 = 10, so writing the same value again is not
    // without effect.
    QCOMPARE(proxy.transform(), QTransform::fromTranslate(10, 0));
}

void tst_ItemBases::samePenAnnouncesOneGeometryChange()
{
    CacheProbe probe;
    QPen pen(Qt::red, 3);
    probe.fillCache();
    probe.setPen(pen);
    QVERIFY(probe.cacheCleared());
    // The first setPen() emptied the cache; without a refill the next check could not tell an
    // ignored pen from a new one.
    probe.fillCache();
    probe.setPen(pen);
    QVERIFY(!probe.cacheCleared());
    // The pen is already 3 wide, so this counts as no change, just as an equal pen does.
    probe.setPenWidth(3);
    QVERIFY(!probe.cacheCleared());
    probe.setPenWidth(4);
    QVERIFY(probe.cacheCleared());
}

void tst_ItemBases::fillStyles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("brushStyle");
    QTest::addColumn<QPointF>("start");   // gradient start (or centre)
    QTest::addColumn<QPointF>("finalStop");
    QTest::addColumn<QColor>("firstStop");

    const QColor pen(Qt::red);
    const QColor background(Qt::blue);
    QTest::newRow("0: no fill") << 0 << int(Qt::NoBrush) << QPointF() << QPointF() << QColor();
    QTest::newRow("1: solid background") << 1 << int(Qt::SolidPattern) << QPointF() << QPointF() << background;
    // The gradient runs from right to left in a unit square: the pen colour sits at x = 1 and the
    // background colour at x = 0.
    QTest::newRow("18: pen on the right") << 18 << int(Qt::LinearGradientPattern) << QPointF(1, 0) << QPointF(0, 0)
                                          << pen;
    // For the radial row the two points are read as centre and focal point, and both lie in the
    // middle.
    QTest::newRow("31: pen in the centre") << 31 << int(Qt::RadialGradientPattern) << QPointF(0.5, 0.5)
                                           << QPointF(0.5, 0.5) << pen;
}

void tst_ItemBases::fillStyles()
{
    QFETCH(int, style);
    QFETCH(int, brushStyle);
    QFETCH(QPointF, start);
    QFETCH(QPointF, finalStop);
    QFETCH(QColor, firstStop);
    RectItem item;
    item.setPen(QPen(Qt::red));
    item.setBrush(QBrush(Qt::green));   // the written brush's colour becomes the background
    // Replaces the green taken from the brush; a style that still used the written brush would
    // show green instead of blue.
    item.setBackgroundColor(Qt::blue);
    item.setFillStyle(style);
    const QBrush brush = item.property("brush").value<QBrush>();
    QCOMPARE(int(brush.style()), brushStyle);
    if (brushStyle == Qt::SolidPattern)
        QCOMPARE(brush.color(), firstStop);
    if (brushStyle == Qt::LinearGradientPattern) {
        const auto *gradient = static_cast<const QLinearGradient *>(brush.gradient());
        QCOMPARE(gradient->start(), start);
        QCOMPARE(gradient->finalStop(), finalStop);
        // Object bounding mode lets points from 0 to 1 stretch with the item, so the gradient need
        // not be rebuilt for a new size.
        QCOMPARE(gradient->coordinateMode(), QGradient::ObjectBoundingMode);
        QCOMPARE(gradient->stops().first().second, firstStop);
        QCOMPARE(gradient->stops().last().second, QColor(Qt::blue));
    }
    if (brushStyle == Qt::RadialGradientPattern) {
        const auto *gradient = static_cast<const QRadialGradient *>(brush.gradient());
        QCOMPARE(gradient->center(), start);
        QCOMPARE(gradient->focalPoint(), finalStop);
        QCOMPARE(gradient->stops().first().second, firstStop);
    }
}

void tst_ItemBases::textSizeWithLetterSpace()
{
    AbstractItem item;
    item.setText("ab");
    item.setLetterSpace(3);
    const QFontMetricsF m(item.font());
    qreal width = 0;
    qreal height = 0;
    item.textSize(&width, &height);
    // The 6 is the letter space of 3 for each of the two characters, the last one included.
    QCOMPARE(width, m.horizontalAdvance("ab") + m.averageCharWidth() + 6 + 4);
    QCOMPARE(height, m.lineSpacing() + m.averageCharWidth() * 0.5);
    item.setText("a\n\nb");
    item.setBlockSpace(2);
    item.textSize(&width, &height);
    // The blank line in the middle counts as a full line, giving three line heights and a block
    // space of 2 for each of the three, 6 in all.
    QCOMPARE(height, m.lineSpacing() * 3 + m.averageCharWidth() * 0.5 + 3 * 2);
}

void tst_ItemBases::captionMovesBackForShorterText()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 200, 100);
    scene.setFont(fontOfPixels(12));
    auto *caption = new TextField;
    scene.addItem(caption);
    caption->setPos(150, 0);
    caption->setGeometry(QRectF(0, 0, 10, 10));
    // With auto resize on, the next setText() takes the size from the text instead of the 10 x 10
    // geometry.
    caption->setAutoResize(true);
    caption->setText("a rather long caption");
    qreal width = 0;
    qreal height = 0;
    caption->textSize(&width, &height);
    // Guards the numbers below: wider than 50, the text must pass the right edge from x = 150;
    // narrower than 200, it can still fit once moved left.
    QVERIFY(width > 50 && width < 200);
    // The excess is cut to whole pixels: a width of 120.6 would pass the edge by 70.6 and give a
    // shift of 70, with the geometry starting at -70.
    const int pushed = int(150 + width - 200);
    QCOMPARE(caption->geometry().x(), qreal(-pushed));
    QCOMPARE(caption->keepInSceneShift(), QPoint(pushed, 0));
    caption->setText("ab");
    // The shift is worked out anew for each text and does not add up, so a short text returns to
    // its original place.
    QCOMPARE(caption->geometry().x(), 0.0);
    QCOMPARE(caption->keepInSceneShift(), QPoint(0, 0));
}

void tst_ItemBases::graphicsWidgetFontByProjectVersion()
{
    HMIMetaInfo::setCurrentI18n("en_US");
    QGraphicsScene scene;
    auto *widget = new GraphicsWidget;
    scene.addItem(widget);
    widget->setFont(fontOfPixels(11));
    // The fonts are keyed by language; the entry for en_US applies because that is the current
    // language set above.
    widget->setI18nFonts(ItemSupport::encodeFonts({ { "en_US", fontOfPixels(23) } }));
    HMIMetaInfo::setProjectVersion(ShortVersionInfo::make(0, 8, 8, 8));
    QCOMPARE(widget->font().pixelSize(), 11);
    // One step in the last version part switches from the widget's own font, 11, to the language
    // font, 23. The widget itself is not touched in between.
    HMIMetaInfo::setProjectVersion(ShortVersionInfo::make(0, 8, 8, 9));
    QCOMPARE(widget->font().pixelSize(), 23);
}

void tst_ItemBases::noRepaintWhileScreenHidden()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 200, 100);
    auto *item = new PaintCounter;
    item->setRect(QRectF(10, 10, 50, 50));
    scene.addItem(item);
    // Declared after the scene, so the view is destroyed first and never outlives what it shows.
    QGraphicsView view(&scene);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(item->paints > 0);
    // Lets paints still queued from showing the window finish, so they are not counted after the
    // reset.
    QTest::qWait(50);
    item->paints = 0;
    scene.setIsVisible(false);
    item->setForegroundColor(Qt::red);
    item->setFillStyle(3);
    // Updates are painted later from the event loop; checking at once would find 0 even if a
    // repaint had been requested.
    QTest::qWait(100);
    QCOMPARE(item->paints, 0);
    scene.setIsVisible(true);
    item->setForegroundColor(Qt::blue);
    QTRY_VERIFY(item->paints > 0);
}

void tst_ItemBases::lineArrowsAndRect()
{
    Line line;
    line.setPen(QPen(Qt::black, 2));
    line.setLine(QLineF(0, 0, 100, 0));
    line.setLineEndStyle(1);
    const QPolygonF end = line.endArrow();
    QCOMPARE(end.size(), 3);
    QCOMPARE(end.at(0), QPointF(100, 0));
    // The tip sits on the line's end and the base lies 100 - 92.912 = 7.088 behind it. The base
    // corners are 4 to either side, and their y values add up to 0; which of them comes first is
    // left open.
    QVERIFY(qAbs(end.at(1).x() - 92.912) < 0.001 && qAbs(end.at(2).x() - 92.912) < 0.001);
    QVERIFY(qAbs(qAbs(end.at(1).y()) - 4) < 0.001 && qAbs(end.at(1).y() + end.at(2).y()) < 0.001);
    QCOMPARE(line.startArrow().size(), 3);   // built, only not drawn
    line.setPen(QPen(Qt::black, 0));
    // A pen of width 0 adds no margin, so a horizontal line has bounds of height 0.
    QCOMPARE(line.boundingRect(), QRectF(0, 0, 100, 0));
    line.setLine(QLineF(0, 0, 100, 50));
    QVERIFY(line.contains(QPointF(90, 5)));   // far from the line, inside its bounding rectangle

    Line diagonal;
    diagonal.setLine(QLineF(10, 10, 0, 0));
    diagonal.setRect(QRectF(0, 0, 30, 10));
    // The line keeps its direction when fitted to a rectangle: it ran from bottom right to top
    // left, and still does from (30, 10) to (0, 0).
    QCOMPARE(diagonal.line(), QLineF(30, 10, 0, 0));
    Line tiny;
    tiny.setLine(QLineF(0, 0, 0.0000001, 0));
    // So short a line has no usable direction, and the arrow is left empty instead of being
    // computed from a length near zero.
    QVERIFY(tiny.endArrow().isEmpty());
    QVERIFY(Line().shape().isEmpty());
}

void tst_ItemBases::dynamicLineFollowsItsTags()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 400, 200);
    scene.setIsVisible(true);
    auto *line = new Line;
    scene.addItem(line);
    line->setPos(20, 30);
    line->setLine(QLineF(0, 0, 10, 0));
    line->setIsDynamic(true);
    line->slot_x2TagIdChanged(250, 0, 7);
    // Tag values are scene coordinates, while the line is kept in item coordinates with the item
    // at (20, 30), hence the mapping before comparing.
    QCOMPARE(line->mapToScene(line->line().p2()).x(), 250.0);
    line->slot_x1TagIdChanged(50, 0, 7);
    QCOMPARE(line->mapToScene(line->line().p1()).x(), 50.0);
    line->slot_x2TagIdChanged(QStringLiteral("no number"), 0, 7);
    // A value that is no number is dropped, and the end stays at the 250 received earlier. It also
    // shows that moving the first end left the second alone.
    QCOMPARE(line->mapToScene(line->line().p2()).x(), 250.0);
    scene.setIsVisible(false);
    line->slot_y2TagIdChanged(120, 0, 7);
    // While the screen is hidden a tag value is not applied: y stays at 30, the item's position
    // plus 0, instead of 120.
    QCOMPARE(line->mapToScene(line->line().p2()).y(), 30.0);
}

void tst_ItemBases::rectangleIgnoresFuzzyChanges()
{
    RectItem item;
    item.setRect(QRectF(0, 0, 100, 50));
    item.setRect(QRectF(0, 0, 100.0001, 50));
    // A difference of 0.0001 is treated as equal and the old width stays exactly 100, while 0.01
    // below is a real change.
    QCOMPARE(item.rect().width(), 100.0);
    item.setRect(QRectF(0, 0, 100.01, 50));
    QCOMPARE(item.rect().width(), 100.01);
    item.setRect(QRectF(0, 0, 0, 0));
    QVERIFY(item.shape().isEmpty());
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 0, 0));
}

void tst_ItemBases::groupShowsAndHidesItsChildren()
{
    QGraphicsScene scene(0, 0, 200, 100);
    auto *group = new Group;
    scene.addItem(group);
    QCOMPARE(group->boundingRect(), QRectF());
    auto *child = new RectItem;
    child->setRect(QRectF(0, 0, 10, 10));
    scene.addItem(child);
    group->addToGroup(child);
    group->setProperty("isVisible", false);
    // Only the group was written to; the child follows because a hidden parent hides its children,
    // and it comes back with the group.
    QVERIFY(!child->isVisible());
    group->setProperty("isVisible", true);
    QVERIFY(child->isVisible());
    group->setProperty("structMember", QByteArray("raw"));
    QCOMPARE(group->property("structMember").toByteArray(), QByteArray("raw"));
}

void tst_ItemBases::projectPictures()
{
    QTemporaryDir project;
    QVERIFY(QDir(project.path()).mkpath("images"));
    HMIMetaInfo::setProjectPath(project.path());
    {
        QSvgGenerator generator;
        generator.setFileName(project.filePath("images/Pump.SVG"));
        generator.setSize(QSize(10, 10));
        generator.setViewBox(QRect(0, 0, 10, 10));
        QPainter painter(&generator);
        painter.fillRect(QRect(0, 0, 10, 10), Qt::red);
    }
    // The upper-case suffix must still lead to the SVG reader. The picture takes the asked 40 x
    // 20, not the 10 x 10 of the drawing.
    const QPixmap svg = AbstractItem::setupPixmap("Pump.SVG", QSize(40, 20));
    QCOMPARE(svg.size(), QSize(40, 20));
    QCOMPARE(svg.toImage().pixelColor(20, 10), QColor(Qt::red));

    MessageLog log;
    QVERIFY(AbstractItem::setupPixmap("missing.png", QSize(40, 20)).isNull());
    // Counted right after the missing file, before the following failures can add messages of
    // their own.
    QCOMPARE(log.messages(QtDebugMsg, "fn=").size(), 1);
    QVERIFY(AbstractItem::setupPixmap("Pump.SVG", QSize(0, 0)).isNull());
    QVERIFY(AbstractItem::setupPixmap("../outside.png", QSize(4, 4)).isNull());
    // The very file that loaded by its relative name gives a null picture when named by its
    // absolute path.
    QVERIFY(AbstractItem::setupPixmap(project.filePath("images/Pump.SVG"), QSize(4, 4)).isNull());
    // A metafile that cannot be read: a transparent picture of the asked size.
    const QPixmap wmf = AbstractItem::setupPixmap("drawing.wmf", QSize(8, 8));
    QCOMPARE(wmf.size(), QSize(8, 8));
    QCOMPARE(wmf.toImage().pixelColor(4, 4).alpha(), 0);
}

void tst_ItemBases::lineBoundsFollowEveryChange_data()
{
    QTest::addColumn<LineChange>("change");

    QTest::newRow("moved end") << LineChange([](Line &l) { l.setLine(QLineF(0, 0, 40, 90)); });
    QTest::newRow("wider pen") << LineChange([](Line &l) { l.setPenWidth(12); });
    // Round caps reach past both ends by half the pen width, 2 here, so the bounds grow although
    // line and width stay the same.
    QTest::newRow("round caps") << LineChange([](Line &l) {
        QPen pen = l.pen();
        pen.setCapStyle(Qt::RoundCap);
        l.setPen(pen);
    });
    QTest::newRow("thinner pen") << LineChange([](Line &l) { l.setPenWidth(1); });
    QTest::newRow("rect") << LineChange([](Line &l) { l.setRect(QRectF(0, 0, 10, 70)); });
}

// The bounds are kept between changes: after each change they are those of
// the outline stroked anew.
void tst_ItemBases::lineBoundsFollowEveryChange()
{
    QFETCH(LineChange, change);
    Line line;
    line.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
    line.setLine(QLineF(0, 0, 100, 0));
    // This call fills the kept bounds; without it a change that forgot to drop them would go
    // unnoticed.
    const QRectF before = line.boundingRect();
    QCOMPARE(before, line.shape().controlPointRect());
    change(line);
    QCOMPARE(line.boundingRect(), line.shape().controlPointRect());
    // Without this check a change that had no effect at all would pass the comparison above.
    QVERIFY(line.boundingRect() != before);
}

// Without a geometry the text bounds the item; with one, the text is not
// measured at each change but still repainted, and is measured again when
// the geometry goes.
void tst_ItemBases::textBoundsWithAndWithoutGeometry()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 200, 100);
    scene.setFont(fontOfPixels(12));
    // A hidden screen suppresses repaints, so the later wait for a paint needs the screen shown.
    scene.setIsVisible(true);
    auto *item = new TextPaintCounter;
    scene.addItem(item);
    item->setText("ab");
    const QRectF shortText = item->boundingRect();
    QVERIFY(!shortText.isEmpty());
    item->setText("a rather long caption");
    QVERIFY(item->boundingRect().width() > shortText.width());

    const QRectF geometry(0, 0, 80, 20);
    item->setGeometry(geometry);
    QGraphicsView view(&scene);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(item->paints > 0);
    QTest::qWait(50);
    item->paints = 0;
    item->setText("ba");
    // The new text leaves the bounds at the given 80 x 20; the repaint has to be requested
    // separately, since no geometry change brings it about.
    QCOMPARE(item->boundingRect(), geometry);
    QTRY_VERIFY(item->paints > 0);

    item->setText("ab");
    // A null rectangle takes the geometry away. The text was changed while it was set, so a
    // measurement kept from the long caption would give too wide a result here.
    item->setGeometry(QRectF());
    QCOMPARE(item->boundingRect(), shortText);
}

// Creates the QApplication that fonts, pixmaps and views need, then runs the private slots. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(tst_ItemBases)
#include "tst_ItemBases.moc"
