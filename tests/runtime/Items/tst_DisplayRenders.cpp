/*
 * Paints one item per data row onto a transparent image and compares the result with a stored PNG.
 * The rows carry factories, so an item comes into being when its row runs and is destroyed with
 * it. The picture rows depend on initTestCase, which writes a small quadrant image into a
 * temporary project directory and makes that directory the project path. Painting goes straight
 * through paint(), without a scene or view, so the image size in each row has to fit the item's
 * own coordinates.
 */
#include "Bezier.h"
#include "EllipseItem.h"
#include "GraphicsView.h"
#include "HMIMetaInfo.h"
#include "ImageCompare.h"
#include "PolygonItem.h"
#include "PolylineItem.h"
#include "TextField.h"

#include <QDir>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using ItemMaker = std::function<QGraphicsItem *()>;

QPolygon points(std::initializer_list<QPoint> list)
{
    return QPolygon(QVector<QPoint>(list));
}

QPen penOf(const QColor &color, qreal width)
{
    QPen pen(color);
    pen.setWidthF(width);
    return pen;
}

// Angles count sixteenths of a degree, as in QPainter: 1440 is a quarter turn and 5760 a full one.
// An invalid fill colour switches the fill style to 0, so QColor() asks for an outline alone. The
// caller owns the returned item.
EllipseItem *ellipse(const QRectF &rect, int start, int span, EllipseItem::DrawShape shape, const QPen &pen,
                     const QColor &fill)
{
    auto *item = new EllipseItem;
    item->setPen(pen);
    item->setBackgroundColor(fill);
    item->setFillStyle(fill.isValid() ? 1 : 0);
    item->setRect(rect);
    item->setStartAngle(start);
    item->setSpanAngle(span);
    item->setDrawShape(shape);
    return item;
}

// Works for item types that take their figure through setPoints; the fill follows the same rule as
// in ellipse().
template <typename T> T *chain(const QPolygon &vertices, const QPen &pen, const QColor &fill = QColor())
{
    auto *item = new T;
    item->setPen(pen);
    item->setBackgroundColor(fill);
    item->setFillStyle(fill.isValid() ? 1 : 0);
    item->setPoints(vertices);
    return item;
}

// One flag drives both flips, so a flipped picture is turned by 180 degrees: the red top-left
// quadrant ends up at the bottom right.
GraphicsView *picture(bool originSize, bool flipped)
{
    auto *item = new GraphicsView;
    item->setGeometry(QRectF(0, 0, 40, 40));
    item->setPixmapName(QStringLiteral("quad.png"));
    item->setUseOriginSize(originSize);
    item->setFlipHorFlag(flipped);
    item->setFlipVerFlag(flipped);
    return item;
}

TextField *frame(const QString &border)
{
    auto *item = new TextField;
    item->setGeometry(QRectF(1, 1, 80, 30));
    item->setStyleSheet(QStringLiteral("QSSLabel{\n%1\n}").arg(border));
    return item;
}

} // namespace

// QTest columns and QFETCH carry values as metatypes, so the factory type has to be declared, and
// at global scope outside the unnamed namespace.
Q_DECLARE_METATYPE(ItemMaker)

// The figures the display items draw, against reference pictures drawn by
// ImageMagick (renders/make_references.sh).
class tst_DisplayRenders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void matchesReference_data();
    void matchesReference();

private:
    QTemporaryDir m_project;
};

void tst_DisplayRenders::initTestCase()
{
    // QImage::save does not create directories, so the folder has to exist first.
    QVERIFY(QDir().mkpath(m_project.filePath(QStringLiteral("images"))));
    // The pixels start uninitialised, but the four 2 x 2 fills cover the whole 4 x 4 image. Four
    // different colours make a flip along either axis visible.
    QImage quad(4, 4, QImage::Format_ARGB32);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&quad);
        painter.fillRect(0, 0, 2, 2, Qt::red);
        painter.fillRect(2, 0, 2, 2, Qt::green);
        painter.fillRect(0, 2, 2, 2, Qt::blue);
        painter.fillRect(2, 2, 2, 2, Qt::white);
    }
    QVERIFY(quad.save(m_project.filePath(QStringLiteral("images/quad.png"))));
    HMIMetaInfo::setProjectPath(m_project.path());
}

void tst_DisplayRenders::cleanupTestCase()
{
    // Runs once after the last row. The temporary directory still exists here, as it goes away
    // with the test object.
    HMIMetaInfo::setClean();
}

void tst_DisplayRenders::matchesReference_data()
{
    // This is the stem of the reference file, not the row title: "full ellipse" compares with
    // ellipse.png.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<ItemMaker>("make");
    // The factories run after this function has returned, so they capture this pen by value.
    const QPen none = penOf(Qt::black, 0);
    QTest::newRow("pie") << "pie" << QSize(60, 60)
                         << ItemMaker([=] { return ellipse(QRectF(0, 0, 60, 60), 0, 1440, EllipseItem::Pie, none, Qt::red); });
    QTest::newRow("chord") << "chord" << QSize(60, 60)
                           << ItemMaker([=] { return ellipse(QRectF(0, 0, 60, 60), 0, 2880, EllipseItem::Chord, none, Qt::red); });
    QTest::newRow("arc") << "arc" << QSize(60, 60) << ItemMaker([=] {
        return ellipse(QRectF(0, 0, 60, 60), 0, 2880, EllipseItem::Arc, penOf(Qt::blue, 3), QColor());
    });
    // A span of 5760 closes the figure, so it is expected filled although the draw shape is Arc.
    QTest::newRow("full ellipse") << "ellipse" << QSize(60, 40)
                                  << ItemMaker([=] { return ellipse(QRectF(0, 0, 60, 40), 0, 5760, EllipseItem::Arc, none, Qt::red); });
    // The end points lie at y = 50; the height of 52 leaves room below them for the pen of width
    // 2.
    QTest::newRow("bezier") << "bezier" << QSize(60, 52) << ItemMaker([] {
        return chain<Bezier>(points({ { 0, 50 }, { 15, 0 }, { 45, 0 }, { 60, 50 } }), penOf(Qt::black, 2));
    });
    // Two 36-pixel squares in one outline, overlapping from 24 to 36 on both axes.
    QTest::newRow("figure eight") << "eight" << QSize(60, 60) << ItemMaker([=] {
        return chain<PolygonItem>(points({ { 0, 0 }, { 36, 0 }, { 36, 36 }, { 0, 36 }, { 0, 0 }, { 24, 24 }, { 60, 24 },
                                           { 60, 60 }, { 24, 60 }, { 24, 24 } }),
                                  none, QColor(0, 128, 0));
    });
    QTest::newRow("polyline") << "polyline" << QSize(60, 52) << ItemMaker([] {
        return chain<PolylineItem>(points({ { 0, 50 }, { 20, 10 }, { 40, 50 }, { 60, 10 } }), penOf(Qt::red, 2));
    });
    QTest::newRow("picture stretched") << "picture_stretched" << QSize(40, 40) << ItemMaker([] { return picture(false, false); });
    QTest::newRow("picture at its size") << "picture_origin" << QSize(40, 40) << ItemMaker([] { return picture(true, false); });
    QTest::newRow("picture both flips") << "picture_flipped" << QSize(40, 40) << ItemMaker([] { return picture(false, true); });
    QTest::newRow("solid green frame") << "frame_solid" << QSize(82, 32)
                                       << ItemMaker([] { return frame(QStringLiteral("border: 2px solid #00ff00;")); });
    QTest::newRow("dashed frame") << "frame_dashed" << QSize(82, 32)
                                  << ItemMaker([] { return frame(QStringLiteral("border:1px dash #123456")); });
}

void tst_DisplayRenders::matchesReference()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(ItemMaker, make);
    // Takes over the item from the factory, so it is freed even when the comparison fails and
    // leaves the function early.
    std::unique_ptr<QGraphicsItem> item(make());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, untouched areas would differ from run
    // to run.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        option.exposedRect = QRectF(QPointF(0, 0), size);
        item->paint(&painter, &option, nullptr);
    }
    QString message;
    // PANEL_RENDERS_DIR must be a string literal, as it is joined with the file pattern at compile
    // time. The message filled by the comparison is shown on failure.
    QVERIFY2(ImageCompare::matches(image, QStringLiteral(PANEL_RENDERS_DIR "/%1.png").arg(name), 64, 0.08, &message),
             qPrintable(message));
}

QTEST_MAIN(tst_DisplayRenders)
#include "tst_DisplayRenders.moc"
