/*
 * Checks the script canvas at three levels: a Draw2D context on a bare CanvasFrame, a CanvasItem
 * painted by hand into an image, and a running ScriptThread that draws through the wrapped item.
 * In each case drawing goes into the context, a finished frame is published to the shared
 * CanvasFrame, and takeFresh() or the item's paint picks it up. Context and item share that frame
 * by shared pointer, so either may go first. Threaded cases must stop the thread and wait for it
 * before the engine is deleted. The last test compares whole pictures with those a Node canvas
 * draws from the same program.
 */
#include "CanvasFrame.h"
#include "CanvasItem.h"
#include "Draw2D.h"
#include "GuiCallRoad.h"
#include "ImageCompare.h"
#include "RequirePeer.h"
#include "ScriptItemClass.h"
#include "ScriptThread.h"
#include "VelScriptEngine.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

#include <memory>

namespace {

// A context drawing for a frame of its own (no item, no script thread).
struct LoneContext
{
    explicit LoneContext(const QSize &size = QSize(100, 100))
        : frame(std::make_shared<CanvasFrame>(size))
        , context(frame)
    {
        QImage discarded;
        // Taken here so that a later takeFresh() answers true only for something the test itself
        // has published.
        frame->takeFresh(&discarded);   // the blank frame of the sizing
    }
    // Must stay declared before context: members are initialised in declaration order, and context
    // is constructed from this pointer.
    std::shared_ptr<CanvasFrame> frame;
    Draw2D context;
};

QImage paintedItem(CanvasItem *item)
{
    QImage image(item->rect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, spots the item leaves unpainted would
    // read as random colours.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Painting is called directly, without a view, so the test decides exactly when the item picks
    // up a waiting frame.
    item->paint(&painter, &option, nullptr);
    return image;
}

// The calls of a script thread into the GUI thread, waited for as the main
// window waits for them: on a road living in the GUI thread.
ScriptItemClass::GuiCall onGuiThread(GuiCallRoad *road)
{
    // The lambda keeps the bare pointer, so the road must outlive the script thread that calls
    // through it. The tests hold it as a local and wait for the thread before leaving scope.
    return [road](const std::shared_ptr<GuiCallCell> &cell) { return road->call(cell, 10000); };
}

} // namespace

// The script canvas: the context's colours, names, state stack, paths and
// gradients; publication and the item's paint; a real script thread drawing
// through the item's script wrapper, also while the item is deleted; and
// pictures drawn by the same programs as a browser-style canvas draws them.
class tst_CanvasItem : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void compositionNames_data();
    void compositionNames();
    void capsAndJoins_data();
    void capsAndJoins();
    void restoreOnEmptyStackKeepsState();
    void rotateAndArcs_data();
    void rotateAndArcs();
    void radialGradientFromTwoCircles();
    void pointInPathIsNotMapped();
    void manualUpdateHoldsFramesAndOneChangedPerPaint();
    void repaintKeepsTheLastFrame();
    void hiddenScreenIsNotRepainted();
    void scriptThreadDrawsThroughTheItem();
    void itemDeletedWhileScriptDraws();
    void picturesMatchTheReferenceCanvas_data();
    void picturesMatchTheReferenceCanvas();
};

void tst_CanvasItem::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("colour");
    // Half alpha is 0.5 * 255 = 127.5 and is expected as 127: the fraction is dropped, not rounded
    // up.
    QTest::newRow("rgba half") << "rgba(255, 0, 0, 0.5)" << true << QColor(255, 0, 0, 127);
    // Components outside 0 to 255 are pulled to the nearer end: 300 becomes 255 and -5 becomes 0.
    QTest::newRow("rgb clamped") << "rgb(300, -5, 20)" << true << QColor(255, 0, 20);
    // A missing component makes the whole colour invalid; it is not filled in with zero.
    QTest::newRow("rgb short") << "rgb(1,2)" << false << QColor();
    QTest::newRow("rgba short") << "rgba(1, 2, 3)" << false << QColor();
    // Spaces and a plus sign are accepted, and decimals are cut: 10.9 gives 10.
    QTest::newRow("rgb spaced decimals") << "rgb( 10.9 ,+20 , 30 )" << true << QColor(10, 20, 30);
    QTest::newRow("name") << "blue" << true << QColor(0, 0, 255);
    QTest::newRow("hex") << "#00ff00" << true << QColor(0, 255, 0);
    QTest::newRow("unknown name") << "no-such-colour" << false << QColor();
}

void tst_CanvasItem::colours()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QColor, colour);
    LoneContext lone;
    lone.context.setFillStyle(text);
    // The style comes back as a QBrush inside a QVariant. Text that is no colour still gives a
    // brush, but one with an invalid colour.
    const QColor read = lone.context.fillStyle().value<QBrush>().color();
    QCOMPARE(read.isValid(), valid);
    // Compared as packed 8-bit values, because QColor's own comparison also looks at the colour
    // spec and its finer 16-bit components.
    if (valid)
        QCOMPARE(read.rgba(), colour.rgba());
    // The text colour is the stroke brush.
    lone.context.setProperty("textColor", text);
    QCOMPARE(lone.context.strokeStyle().value<QBrush>().color().isValid(), valid);
}

void tst_CanvasItem::compositionNames_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    // A name that is not taken falls back to source-over; it does not leave the earlier mode in
    // force.
    QTest::newRow("multiply is not taken") << "multiply" << "source-over";
    // The name read back can differ from the one written: copy is reported as source.
    QTest::newRow("copy") << "copy" << "source";
    QTest::newRow("xor") << "xor" << "xor";
    QTest::newRow("destination-in") << "destination-in" << "destination-in";
    QTest::newRow("source-atop") << "source-atop" << "source-atop";
    QTest::newRow("lighter") << "lighter" << "source-over";
    QTest::newRow("case matters") << "Destination-Out" << "source-over";
}

void tst_CanvasItem::compositionNames()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    LoneContext lone;
    // Starts from a mode other than the default. Only so does reading source-over after an unknown
    // name prove a reset and not an ignored call.
    lone.context.setGlobalCompositeOperation(QStringLiteral("xor"));
    lone.context.setGlobalCompositeOperation(written);
    QCOMPARE(lone.context.globalCompositeOperation(), read);
    QCOMPARE(Draw2D::compositionName(QPainter::CompositionMode_Exclusion), QStringLiteral("exclusion"));
    // A raster operation has no canvas name, so the lookup gives an empty string.
    QCOMPARE(Draw2D::compositionName(QPainter::RasterOp_SourceOrDestination), QString());
}

void tst_CanvasItem::capsAndJoins_data()
{
    QTest::addColumn<QString>("cap");
    QTest::addColumn<QString>("capRead");
    QTest::addColumn<QString>("join");
    QTest::addColumn<QString>("joinRead");
    QTest::newRow("round") << "round" << "round" << "round" << "round";
    QTest::newRow("square, bevel") << "square" << "square" << "bevel" << "bevel";
    QTest::newRow("butt, miter") << "butt" << "butt" << "miter" << "miter";
    // Names are matched with their case and exact spelling: ROUND gives butt and mitre gives
    // miter, the defaults.
    QTest::newRow("unknown fall back") << "ROUND" << "butt" << "mitre" << "miter";
}

void tst_CanvasItem::capsAndJoins()
{
    QFETCH(QString, cap);
    QFETCH(QString, capRead);
    QFETCH(QString, join);
    QFETCH(QString, joinRead);
    LoneContext lone;
    // Both are set to round first, so that the fallback row shows a return to the defaults and not
    // merely an unchanged value.
    lone.context.setLineCap(QStringLiteral("round"));
    lone.context.setLineJoin(QStringLiteral("round"));
    lone.context.setLineCap(cap);
    lone.context.setLineJoin(join);
    QCOMPARE(lone.context.lineCap(), capRead);
    QCOMPARE(lone.context.lineJoin(), joinRead);
}

void tst_CanvasItem::restoreOnEmptyStackKeepsState()
{
    LoneContext lone;
    Draw2D &context = lone.context;
    context.setFillStyle(QStringLiteral("red"));
    context.setLineWidth(3);
    // Nothing has been saved yet: this restore must leave the red fill and the width of 3 alone,
    // not reset them to defaults.
    context.restore();
    QCOMPARE(context.fillStyle().value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(context.lineWidth(), 3.0);

    context.save();
    context.setFillStyle(QStringLiteral("blue"));
    context.translate(10, 0);
    // The update mode belongs to the saved state as well: set to 1 after save(), it must be 0
    // again after restore().
    context.setManualUpdate(1);
    context.restore();
    QCOMPARE(context.fillStyle().value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(context.state().matrix.isIdentity());
    QCOMPARE(context.manualUpdate(), 0);
    // A restore flags every part of the state as changed, not just the fill, matrix and update
    // mode touched since the save.
    QCOMPARE(context.state().changed, quint32(CanvasState::AllParts));
    context.restore();   // the stack is empty again
    QCOMPARE(context.fillStyle().value<QBrush>().color(), QColor(Qt::red));
}

void tst_CanvasItem::rotateAndArcs_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QRectF>("bounds");
    // Paths are held in picture coordinates: the bounds show where each went.
    QTest::newRow("rotate a quarter turn") << "c.rotate(Math.PI / 2); c.moveTo(0, 0); c.lineTo(10, 0);"
                                           << QRectF(0, 0, 0, 10);
    // Radius 20 around (50, 50) reaches from 30 to 70 on both axes.
    QTest::newRow("full arc") << "c.arc(50, 50, 20, 0, 2 * Math.PI, false);" << QRectF(30, 30, 40, 40);
    // The y axis points down, so going clockwise from angle 0 to pi passes (50, 70), and the
    // bounds cover y from 50 to 70.
    QTest::newRow("lower half clockwise") << "c.arc(50, 50, 20, 0, Math.PI, false);" << QRectF(30, 50, 40, 20);
    // The same end angles taken anticlockwise pass (50, 30) instead, which gives y from 30 to 50.
    QTest::newRow("upper half anticlockwise") << "c.arc(50, 50, 20, 0, Math.PI, true);" << QRectF(30, 30, 40, 20);
    QTest::newRow("translated arc") << "c.translate(10, 5); c.arc(0, 0, 5, 0, 2 * Math.PI, false);"
                                    << QRectF(5, 0, 10, 10);
    // The new matrix applies to the point before the earlier translation: x = 1 becomes 1 * 2 + 10
    // = 12, and the width doubles to 2. The opposite order would give (1 + 10) * 2 = 22.
    QTest::newRow("transform after translate") << "c.translate(10, 0); c.transform(2, 0, 0, 1, 0, 0); c.rect(1, 0, 1, 1);"
                                               << QRectF(12, 0, 2, 1);
}

void tst_CanvasItem::rotateAndArcs()
{
    QFETCH(QString, program);
    QFETCH(QRectF, bounds);
    LoneContext lone;
    QScriptEngine engine;
    // newQObject leaves ownership with C++ by default, so the engine does not delete the context,
    // which is a member of a local. Declared after it, the engine is also destroyed first.
    engine.globalObject().setProperty("c", engine.newQObject(&lone.context));
    engine.evaluate(program);
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
    const QRectF found = lone.context.currentPath().boundingRect();
    // Exact comparison would fail on rounding: the cosine of a quarter turn, for one, is not quite
    // zero in floating point.
    const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 1e-6; };
    QVERIFY2(near(found.left(), bounds.left()) && near(found.top(), bounds.top()) && near(found.width(), bounds.width())
                 && near(found.height(), bounds.height()),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(found.left()).arg(found.top()).arg(found.width()).arg(found.height())));
}

void tst_CanvasItem::radialGradientFromTwoCircles()
{
    LoneContext lone;
    // The second circle gives the centre, the first circle's centre becomes the focal point, and
    // the radius is the sum of both: 5 + 40 = 45.
    const CanvasGradient made = lone.context.createRadialGradient(10, 10, 5, 50, 50, 40);
    QCOMPARE(made.gradient()->type(), QGradient::RadialGradient);
    const auto *radial = static_cast<const QRadialGradient *>(made.gradient());
    QCOMPARE(radial->center(), QPointF(50, 50));
    QCOMPARE(radial->radius(), 45.0);
    QCOMPARE(radial->focalPoint(), QPointF(10, 10));
    // The gradient is handed over in a QVariant, through the same setter that takes colour text.
    lone.context.setFillStyle(QVariant::fromValue(made));
    QCOMPARE(lone.context.fillStyle().value<QBrush>().style(), Qt::RadialGradientPattern);
    const CanvasGradient linear = lone.context.createLinearGradient(0, 0, 10, 0);
    QCOMPARE(linear.gradient()->type(), QGradient::LinearGradient);
}

void tst_CanvasItem::pointInPathIsNotMapped()
{
    LoneContext lone;
    // The translation moves the rectangle to x from 100 to 110 in the picture. The queried point
    // is taken in picture coordinates as it stands, so (105, 5) is inside and (5, 5) is not.
    lone.context.translate(100, 0);
    lone.context.rect(0, 0, 10, 10);
    QVERIFY(lone.context.isPointInPath(105, 5));
    QVERIFY(!lone.context.isPointInPath(5, 5));
}

void tst_CanvasItem::manualUpdateHoldsFramesAndOneChangedPerPaint()
{
    LoneContext lone;
    Draw2D &context = lone.context;
    QSignalSpy changed(&context, &Draw2D::changed);
    QImage frame;
    context.setManualUpdate(1);
    context.setFillStyle(QStringLiteral("rgb(0, 0, 255)"));
    context.fillRect(0, 0, 10, 10);
    // With manualUpdate on, the fill is drawn but not published: there is no fresh frame and no
    // signal.
    QVERIFY(!lone.frame->takeFresh(&frame));
    QCOMPARE(changed.count(), 0);
    context.doUpdate();
    // A second update before anyone has taken the frame adds no second signal, so a fast script
    // does not flood the receiver.
    context.doUpdate();
    QCOMPARE(changed.count(), 1);
    QVERIFY(lone.frame->takeFresh(&frame));
    QCOMPARE(frame.pixelColor(5, 5), QColor(0, 0, 255));
    // Taking a frame uses it up; the next call answers false until something new is published.
    QVERIFY(!lone.frame->takeFresh(&frame));
    // Each operation publishes once manualUpdate is off again.
    context.setManualUpdate(0);
    context.fillRect(20, 20, 5, 5);
    QCOMPARE(changed.count(), 2);
    QVERIFY(lone.frame->takeFresh(&frame));
    QCOMPARE(frame.pixelColor(22, 22), QColor(0, 0, 255));
}

void tst_CanvasItem::repaintKeepsTheLastFrame()
{
    QGraphicsScene scene;
    // The scene owns the item from addItem() on and deletes it, so the test does not.
    auto *item = new CanvasItem;
    item->setRect(QRectF(0, 0, 40, 30));
    scene.addItem(item);
    QCOMPARE(item->type(), QGraphicsItem::UserType + 31);
    // Before any script: the white rectangle.
    QCOMPARE(paintedItem(item).pixelColor(20, 15), QColor(Qt::white));
    // A second holder of the item's own frame stands in for the script, so drawing reaches the
    // item without a thread or engine.
    Draw2D context(item->draw2d().frame);
    QCOMPARE(QSize(context.width(), context.height()), QSize(40, 30));
    context.setFillStyle(QStringLiteral("#00ff00"));
    context.fillRect(10, 10, 10, 10);
    QCOMPARE(paintedItem(item).pixelColor(15, 15), QColor(0, 255, 0));
    // The second paint finds no fresh frame and must draw the one kept from the first, since a
    // view may repaint at any time.
    QCOMPARE(paintedItem(item).pixelColor(15, 15), QColor(0, 255, 0));
    QCOMPARE(paintedItem(item).pixelColor(5, 5), QColor(Qt::white));
    // The picture keeps its first size.
    item->setRect(QRectF(0, 0, 80, 60));
    QCOMPARE(item->draw2d().frame->size(), QSize(40, 30));
}

void tst_CanvasItem::hiddenScreenIsNotRepainted()
{
    QGraphicsScene scene;
    // The item goes by this dynamic property of its scene, not by whether a view shows it; no view
    // exists here.
    scene.setProperty("isVisible", false);
    auto *item = new CanvasItem;
    item->setRect(QRectF(0, 0, 40, 30));
    scene.addItem(item);
    Draw2D context(item->draw2d().frame);
    // QGraphicsScene reports changes from the event loop. Adding the item has queued such a
    // report, which must be delivered before the spy starts counting.
    QCoreApplication::processEvents();
    QSignalSpy repaints(&scene, &QGraphicsScene::changed);
    context.fillRect(0, 0, 10, 10);
    // Gives a wrongly requested repaint time to arrive through the event loop; checking at once
    // would pass in any case.
    QTest::qWait(100);
    QCOMPARE(repaints.count(), 0);
    // Shown again: the frame waiting is painted, and the next one repaints.
    QCOMPARE(paintedItem(item).pixelColor(5, 5), QColor(Qt::black));
    scene.setProperty("isVisible", true);
    context.fillRect(20, 0, 10, 10);
    QTRY_VERIFY(!repaints.isEmpty());
}

void tst_CanvasItem::scriptThreadDrawsThroughTheItem()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *item = new CanvasItem;
    item->setRect(QRectF(0, 0, 60, 40));
    scene.addItem(item);
    QSignalSpy repaints(&scene, &QGraphicsScene::changed);

    GuiCallRoad road;
    auto *engine = new VelScriptEngine;
    QString errors;
    // With this object as context, the handler runs in the GUI thread through its event loop. The
    // string is therefore not written by the script thread while the test reads it.
    connect(engine, &VelScriptEngine::handleErrorMessage, this, [&errors](const QString &m) { errors += m; });
    engine->globalObject().setProperty("canvas", engine->itemClass(onGuiThread(&road))->wrap(item));
    ScriptThread thread(engine, 0);
    // All setup of the engine is done before it changes threads and before the thread starts;
    // afterwards it belongs to the script thread until that has ended.
    engine->moveToThread(&thread);
    thread.start();
    // The script reports its findings as colours. The right half turns green only if draw2d()
    // returns the same object twice, and the small corner square turns black only if the size
    // reads 60x40; failures show red.
    thread.addRequest("var c = canvas.draw2d(); c.fillStyle = 'rgb(0, 0, 255)'; c.fillRect(0, 0, 30, 40);"
                      " same = c === canvas.draw2d(); size = c.width() + 'x' + c.height();"
                      " c.fillStyle = same ? 'rgb(0, 255, 0)' : 'rgb(255, 0, 0)'; c.fillRect(30, 0, 30, 40);"
                      " c.fontSize = 12; c.fillStyle = size == '60x40' ? 'black' : 'red'; c.fillRect(0, 30, 5, 5);",
                      "draw", 1);
    // The waiting macros keep the GUI thread's event loop running, which queued signals and scene
    // changes depend on.
    QTRY_VERIFY_WITH_TIMEOUT(!repaints.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(paintedItem(item).pixelColor(45, 10), QColor(0, 255, 0), 10000);
    const QImage shown = paintedItem(item);
    QCOMPARE(shown.pixelColor(10, 10), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(2, 32), QColor(Qt::black));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    thread.stop();
    // The engine may be deleted from this thread only after the script thread has really ended;
    // stop() alone does not show that.
    QVERIFY(thread.wait(10000));
    delete item;   // the context goes with the engine, not before
    delete engine;
}

void tst_CanvasItem::itemDeletedWhileScriptDraws()
{
    QGraphicsScene scene;
    auto *item = new CanvasItem;
    item->setRect(QRectF(0, 0, 200, 200));
    scene.addItem(item);
    // Held weakly, so that the test does not keep the frame alive itself: expiry then proves that
    // both item and context have let go.
    const std::weak_ptr<CanvasFrame> frame = item->draw2d().frame;

    GuiCallRoad road;
    auto *engine = new VelScriptEngine;
    QString errors;
    connect(engine, &VelScriptEngine::handleErrorMessage, this, [&errors](const QString &m) { errors += m; });
    engine->globalObject().setProperty("canvas", engine->itemClass(onGuiThread(&road))->wrap(item));
    ScriptThread thread(engine, 0);
    engine->moveToThread(&thread);
    thread.start();
    // Draws without a pause for 600 ms, long enough for the item to be deleted in the middle of
    // the loop.
    thread.addRequest("var c = canvas.draw2d(); var end = Date.now() + 600; var n = 0;"
                      " while (Date.now() < end) { c.beginPath(); c.arc(100, 100, n % 90, 0, 6.2, false);"
                      " c.fill(); c.stroke(); ++n; }",
                      "busy", 1);
    // Waits until the script has its context on the frame. Deleting the item earlier would only
    // test a draw2d() call on a missing item.
    QTRY_VERIFY_WITH_TIMEOUT(frame.lock() && frame.lock()->context(), 10000);
    QTest::qWait(150);
    delete item;
    // The script draws on to its own picture; the context goes between passes.
    QTRY_VERIFY_WITH_TIMEOUT(frame.expired(), 20000);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // A later script using the gone item's canvas reads undefined or fails cleanly.
    thread.addRequest("result = typeof canvas.draw2d;", "after", 1);
    // Leaves the last request time to run before the thread is told to stop.
    QTest::qWait(100);
    thread.stop();
    QVERIFY(thread.wait(10000));
    delete engine;
}

void tst_CanvasItem::picturesMatchTheReferenceCanvas_data()
{
    QTest::addColumn<QString>("program");
    // Rotation, scaling and shear each start from a setTransform() or a fresh context, so an error
    // in one does not shift the others.
    QTest::newRow("transforms")
        << "ctx.fillStyle = 'rgb(200, 30, 30)'; ctx.translate(50, 40); ctx.rotate(Math.PI / 6);"
           " ctx.fillRect(-20, -10, 40, 20); ctx.setTransform(1, 0, 0, 1, 0, 0); ctx.scale(2, 1.5);"
           " ctx.fillStyle = 'rgba(0, 0, 255, 0.5)'; ctx.fillRect(5, 40, 20, 10);"
           " ctx.setTransform(1, 0, 0, 1, 60, 0); ctx.transform(1, 0.3, 0.2, 1, 0, 0); ctx.fillStyle = 'green';"
           " ctx.fillRect(0, 5, 20, 20);";
    // The last arc runs anticlockwise from pi/4 to pi, the long way round: 225 degrees, not the
    // 135 between the two angles.
    QTest::newRow("arcs")
        << "ctx.fillStyle = '#3050c0'; ctx.beginPath(); ctx.arc(30, 30, 20, 0, 2 * Math.PI, false); ctx.fill();"
           " ctx.strokeStyle = 'rgb(220, 120, 0)'; ctx.lineWidth = 4; ctx.beginPath();"
           " ctx.arc(70, 60, 18, 0, Math.PI, false); ctx.stroke(); ctx.beginPath();"
           " ctx.arc(70, 30, 15, Math.PI / 4, Math.PI, true); ctx.stroke();";
    // clearRect() must cut a hole through both the green shape and the half-transparent blue one,
    // down to full transparency.
    QTest::newRow("fills")
        << "ctx.fillStyle = 'rgb(10, 160, 90)'; ctx.beginPath(); ctx.moveTo(10, 10); ctx.lineTo(90, 20);"
           " ctx.lineTo(50, 70); ctx.closePath(); ctx.fill(); ctx.globalAlpha = 0.5; ctx.fillStyle = 'blue';"
           " ctx.beginPath(); ctx.rect(40, 40, 50, 30); ctx.fill(); ctx.globalAlpha = 1;"
           " ctx.clearRect(45, 45, 10, 10); ctx.beginPath(); ctx.moveTo(5, 75); ctx.quadraticCurveTo(30, 40, 55, 75);"
           " ctx.bezierCurveTo(60, 60, 80, 90, 95, 75); ctx.lineTo(95, 78); ctx.lineTo(5, 78); ctx.fill();";
    // The scale applies to the line as well: the last rectangle spans (65, 20) to (81, 36), and
    // its width of 2 is drawn 4 pixels wide.
    QTest::newRow("strokes")
        << "ctx.strokeStyle = 'black'; ctx.lineWidth = 6; ctx.lineCap = 'round'; ctx.lineJoin = 'round';"
           " ctx.beginPath(); ctx.moveTo(10, 10); ctx.lineTo(40, 60); ctx.lineTo(70, 10); ctx.stroke();"
           " ctx.lineCap = 'square'; ctx.lineJoin = 'bevel'; ctx.strokeStyle = 'rgb(200, 0, 200)';"
           " ctx.beginPath(); ctx.moveTo(15, 75); ctx.lineTo(50, 70); ctx.lineTo(85, 78); ctx.stroke();"
           " ctx.lineWidth = 2; ctx.strokeStyle = '#008080'; ctx.translate(75, 30); ctx.scale(2, 2);"
           " ctx.strokeRect(-5, -5, 8, 8);";
}

void tst_CanvasItem::picturesMatchTheReferenceCanvas()
{
    QFETCH(QString, program);
    const QString peer = QStringLiteral(PANEL_CANVASPEER_DIR);
    PANEL_REQUIRE_PEER(QFile::exists(peer + "/node_modules/@napi-rs/canvas/package.json"),
                       QStringLiteral("the reference canvas (@napi-rs/canvas)"),
                       npmPackage(QStringLiteral("@napi-rs/canvas"), QStringLiteral("canvas_peers"), peer));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString reference = dir.filePath("reference.png");
    QProcess node;
    // The 100 and 80 must agree with the size of the LoneContext below, or the two pictures cannot
    // be compared.
    node.start(QStringLiteral("node"), { QStringLiteral(PANEL_CANVAS_REFERENCE_SCRIPT), peer, "100", "80", reference, program });
    // Also false when node could not be started, not only when it runs longer than 30 seconds.
    QVERIFY(node.waitForFinished(30000));
    QVERIFY2(node.exitCode() == 0 && QFile::exists(reference), node.readAllStandardError().constData());

    LoneContext lone(QSize(100, 80));
    QScriptEngine engine;
    engine.globalObject().setProperty("ctx", engine.newQObject(&lone.context));
    engine.evaluate(program);
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
    QString message;
    // Takes the context's picture directly, with no publication or item paint between. The match
    // is a tolerant one, since two renderers smooth edges differently.
    QVERIFY2(ImageCompare::matches(lone.context.picture(), reference, 64, 0.08, &message), qPrintable(message));
}

QTEST_MAIN(tst_CanvasItem)
#include "tst_CanvasItem.moc"
