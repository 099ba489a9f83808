/*
 * Checks the shape items by sampling pixels, hit paths and boxes rather than whole pictures. Items
 * are set up by solid(), painted by renderShape() and probed with opaque() at points well away
 * from edges, where antialiasing cannot blur the answer. Most cases need no scene; the repaint
 * test builds one because it counts the scene's change signals.
 */
#include "Bezier.h"
#include "EllipseItem.h"
#include "PolygonItem.h"
#include "PolylineItem.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// Paints one item alone on a transparent image of the given size.
QImage renderShape(QGraphicsItem &item, const QSize &size = QSize(100, 100))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

// A partly covered edge pixel has an alpha below 255 and counts as not opaque.
bool opaque(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 255;
}

// Exposes the inset the ellipse draws into.
class InsetProbe : public EllipseItem
{
public:
    using EllipseShape::insetRect;
};

// The pen is red, so a test with a blue fill can tell outline from inside by the red channel
// alone.
void solid(AbstractShapeItem &item, const QColor &fill, qreal penWidth = 0)
{
    QPen pen(Qt::red);
    pen.setWidthF(penWidth);
    item.setPen(pen);
    item.setBackgroundColor(fill);
    item.setFillStyle(1);
}

// The outline spans x from 0 to 40 and y from -20 to 0. Its coordinates are whole, so toPolygon()
// loses nothing.
const QPolygonF Arch = poly({ QPointF(0, 0), QPointF(10, -20), QPointF(30, -20), QPointF(40, 0) });

} // namespace

// Ellipses, Bezier curves, polygons and polylines: their figures, hit
// shapes, boxes and resizing.
class tst_DisplayShapes : public QObject
{
    Q_OBJECT

private slots:
    void ellipseFigures_data();
    void ellipseFigures();
    void ellipseHitShapes();
    void ellipseThinPenInsetsWithoutOutline();
    void pointBoxes_data();
    void pointBoxes();
    void flatCurveResizeMovesLastTwo();
    void shortCurveDrawsNothing();
    void polygonFillsOddEvenAndTurnsWhole();
    void samePointsDoNotRepaint();
};

void tst_DisplayShapes::ellipseFigures_data()
{
    QTest::addColumn<int>("drawShape");
    QTest::addColumn<int>("span");
    QTest::addColumn<bool>("above");
    QTest::addColumn<bool>("below");
    // Spans of a full turn or more, in either direction, give the whole ellipse for pie, arc and
    // chord alike.
    for (int shape : { 0, 1, 2 }) {
        const QByteArray name = QByteArray::number(shape);
        QTest::newRow(name + " -5760") << shape << -5760 << true << true;
        QTest::newRow(name + " 11520") << shape << 11520 << true << true;
    }
    // One sixteenth of a degree short of a full turn already counts as a partial figure: the pie
    // still covers both sample points, while the arc is a bare line and covers neither.
    QTest::newRow("pie 5759") << 0 << 5759 << true << true;
    QTest::newRow("arc 5759") << 1 << 5759 << false << false;
    QTest::newRow("pie half") << 0 << 2880 << true << false;
    QTest::newRow("chord half") << 2 << 2880 << true << false;
    QTest::newRow("arc half") << 1 << 2880 << false << false;
    QTest::newRow("pie span 0") << 0 << 0 << false << false;
}

void tst_DisplayShapes::ellipseFigures()
{
    QFETCH(int, drawShape);
    QFETCH(int, span);
    QFETCH(bool, above);
    QFETCH(bool, below);
    EllipseItem item;
    solid(item, Qt::blue, 2);
    item.setRect(QRectF(0, 0, 100, 100));
    item.setSpanAngle(span);
    item.setDrawShape(EllipseItem::DrawShape(drawShape));
    const QImage image = renderShape(item);
    // The samples lie 20 above and 25 below the centre (50, 50), well inside the ellipse. A span
    // of 2880 covers the upper half, so only the first is painted for a half pie or chord.
    QCOMPARE(opaque(image, 50, 30), above);
    QCOMPARE(opaque(image, 50, 75), below);
}

void tst_DisplayShapes::ellipseHitShapes()
{
    EllipseItem item;
    item.setRect(QRectF(0, 0, 100, 100));
    // Looks for a path element exactly at the centre of the rectangle. A slice has one, because
    // its sides meet there; a plain ellipse does not.
    const auto startsAtCentre = [&item] {
        const QPainterPath shape = item.shape();
        for (int i = 0; i < shape.elementCount(); ++i) {
            if (QPointF(shape.elementAt(i)) == QPointF(50, 50))
                return true;
        }
        return false;
    };
    QVERIFY(!startsAtCentre());
    // Two turns are painted as a whole ellipse, yet the hit shape is still built as a slice
    // through the centre.
    item.setSpanAngle(11520);
    QVERIFY(startsAtCentre());

    // An arc hits inside its whole slice, not only along its line.
    item.setDrawShape(EllipseItem::Arc);
    item.setSpanAngle(2880);
    QVERIFY(item.contains(QPointF(50, 30)));
    QVERIFY(!item.contains(QPointF(50, 75)));

    item.setRect(QRectF(0, 0, 0, 0));
    QVERIFY(item.shape().isEmpty());
}

void tst_DisplayShapes::ellipseThinPenInsetsWithoutOutline()
{
    InsetProbe item;
    solid(item, Qt::blue, 0.4);
    item.setRect(QRectF(0, 0, 100, 100));
    // The inset is half the pen width on each side: 0.4 / 2 = 0.2, which leaves 100 - 2 * 0.2 =
    // 99.6. It applies although a pen this thin draws no outline.
    QCOMPARE(item.insetRect(), QRectF(0.2, 0.2, 99.6, 99.6));
    const QImage image = renderShape(item);
    // The fill is blue, so a red part in a single pixel would betray an outline.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(qRed(image.pixel(x, y)) == 0, qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
    }
    // A change of a ten-millionth is not taken over: the rectangle still reads back as 100 wide.
    item.setRect(QRectF(0, 0, 100.0000001, 100));
    QCOMPARE(item.rect(), QRectF(0, 0, 100, 100));
}

void tst_DisplayShapes::pointBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("bezier") << 0;
    QTest::newRow("polygon") << 1;
    QTest::newRow("polyline") << 2;
}

void tst_DisplayShapes::pointBoxes()
{
    // The three types are handled through their common base; the points and the rectangle go
    // through Qt properties, so one body serves all of them.
    QFETCH(int, kind);
    std::unique_ptr<AbstractShapeItem> item;
    if (kind == 0)
        item.reset(new Bezier);
    else if (kind == 1)
        item.reset(new PolygonItem);
    else
        item.reset(new PolylineItem);
    QCOMPARE(item->property("rect").toRectF(), QRectF(0, 0, 0, 0));
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 0, 0));
    QVERIFY(item->shape().isEmpty());
    QPen pen(Qt::black);
    pen.setWidth(0);
    item->setPen(pen);
    item->setProperty("points", QVariant::fromValue(Arch.toPolygon()));
    // With a pen of width 0 the box is exactly that of the points. For the Bezier curve this
    // includes the control points: the curve itself only reaches y = -15, but the box goes up to
    // -20.
    QCOMPARE(item->boundingRect(), QRectF(0, -20, 40, 20));
    pen.setWidth(2);
    item->setPen(pen);
    // A real pen width widens the box to the stroked shape, so it contains the box of the points
    // but no longer equals it.
    QCOMPARE(item->boundingRect(), item->shape().controlPointRect());
    QVERIFY(item->boundingRect().contains(QRectF(0, -20, 40, 20)));
    QVERIFY(item->boundingRect() != QRectF(0, -20, 40, 20));

    // The box keeps its top-left corner on the scene; only its size changes.
    item->setPos(5, 50);
    item->setProperty("rect", QRectF(999, 999, 80, 10));
    // The corner is the position plus the top left of the points: (5 + 0, 50 - 20) = (5, 30). The
    // 999s passed in are ignored.
    QCOMPARE(item->property("rect").toRectF(), QRectF(5, 30, 80, 10));
}

void tst_DisplayShapes::flatCurveResizeMovesLastTwo()
{
    Bezier item;
    item.setPos(10, 10);
    const QPolygonF flat = poly({ QPointF(0, 5), QPointF(10, 5), QPointF(20, 5), QPointF(30, 5) });
    item.setPolygon(flat);
    // The points have no height to scale, and the requested height is 0 as well, so nothing moves.
    item.setRect(QRectF(0, 0, 30, 0));
    QCOMPARE(item.polygon(), flat);
    item.setRect(QRectF(0, 0, 30, 8));
    // A flat figure cannot be stretched by a factor, so the height is added to the last two
    // points: 5 + 8 = 13.
    QCOMPARE(item.polygon(), poly({ QPointF(0, 5), QPointF(10, 5), QPointF(20, 13), QPointF(30, 13) }));
    QCOMPARE(item.rect().topLeft(), QPointF(10, 15));

    // A horizontal two-point polyline moves down whole instead of slanting.
    PolylineItem line;
    line.setPolygon(poly({ QPointF(0, 0), QPointF(50, 0) }));
    line.setRect(QRectF(0, 0, 50, 7));
    // With just two points, the last two are the whole line, so both move by 7.
    QCOMPARE(line.polygon(), poly({ QPointF(0, 7), QPointF(50, 7) }));
}

void tst_DisplayShapes::shortCurveDrawsNothing()
{
    Bezier item;
    solid(item, Qt::blue, 4);
    // Three points do not make a cubic curve; the item then has an empty shape and paints the same
    // as a new one without points.
    item.setPolygon(poly({ QPointF(0, 0), QPointF(50, 50), QPointF(90, 10) }));
    QVERIFY(item.shape().isEmpty());
    QCOMPARE(renderShape(item), renderShape(*std::make_unique<Bezier>()));
    item.setPolygon(poly({ QPointF(0, 0), QPointF(50, 50), QPointF(90, 10), QPointF(90, 90) }));
    QVERIFY(!item.shape().isEmpty());
    QVERIFY(renderShape(item) != renderShape(*std::make_unique<Bezier>()));
}

void tst_DisplayShapes::polygonFillsOddEvenAndTurnsWhole()
{
    // Two overlapping squares in one outline: the shared middle stays empty.
    PolygonItem eight;
    solid(eight, Qt::blue);
    eight.setPolygon(poly({ QPointF(0, 0), QPointF(60, 0), QPointF(60, 60), QPointF(0, 60), QPointF(0, 0),
                                 QPointF(40, 40), QPointF(100, 40), QPointF(100, 100), QPointF(40, 100), QPointF(40, 40) }));
    const QImage image = renderShape(eight);
    QVERIFY(opaque(image, 20, 20));
    // (50, 50) lies in both squares, which overlap from 40 to 60, and is crossed an even number of
    // times; the other two samples lie in one square each.
    QVERIFY(!opaque(image, 50, 50));
    QVERIFY(opaque(image, 80, 80));

    PolygonItem triangle;
    triangle.setPolygon(poly({ QPointF(0, 0), QPointF(10, 0), QPointF(0, 10) }));
    // Turned by 45 degrees, (10, 0) becomes about (7.07, 7.07). The item stores whole coordinates,
    // hence (7, 7) below.
    triangle.applyTransform(QTransform().rotate(45));
    for (const QPointF &p : triangle.polygon()) {
        QCOMPARE(p.x(), qreal(qRound(p.x())));
        QCOMPARE(p.y(), qreal(qRound(p.y())));
    }
    QCOMPARE(triangle.polygon().at(1), QPointF(7, 7));

    // A thin pen: the polygon loses its outline, the polyline keeps a hairline.
    PolylineItem line;
    solid(line, Qt::blue, 0.4);
    line.setPolygon(poly({ QPointF(10, 50), QPointF(90, 50) }));
    QVERIFY(qRed(renderShape(line).pixel(50, 50)) > 0);
}

void tst_DisplayShapes::samePointsDoNotRepaint()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    PolygonItem *item = new PolygonItem;
    scene.addItem(item);
    item->setPoints(QPolygon(QVector<QPoint>{ QPoint(0, 0), QPoint(10, 10), QPoint(0, 10) }));
    const QRectF before = item->boundingRect();
    // The scene reports changes from the event loop. Adding the item must be delivered before the
    // spy is attached, or it would be counted below.
    QCoreApplication::processEvents();
    QSignalSpy changes(&scene, &QGraphicsScene::changed);
    // The same points from another polygon object: equality of values, not of objects, has to
    // suppress the update.
    item->setPoints(poly({ QPointF(0, 0), QPointF(10, 10), QPointF(0, 10) }).toPolygon());
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(item->boundingRect(), before);
    // One coordinate differs, 11 instead of 10, which shows that the spy does notice a real
    // change.
    item->setPoints(QPolygon(QVector<QPoint>{ QPoint(0, 0), QPoint(10, 10), QPoint(0, 11) }));
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 1);
}

QTEST_MAIN(tst_DisplayShapes)
#include "tst_DisplayShapes.moc"
