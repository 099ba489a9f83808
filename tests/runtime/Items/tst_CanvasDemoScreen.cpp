#include "CanvasFrame.h"
#include "CanvasItem.h"
#include "DemoWindowBed.h"
#include "MainWindow.h"
#include "ScreenScene.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

// The demo's "Canvas" screen: shown in the running window, its canvas is
// drawn by the demo's script through Panelruntime.JS_ScreenItem(id).draw2d()
// in the main script thread; the window goes with the canvas drawn.
class tst_CanvasDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void scriptDrawsOnShow();
};

namespace {

CanvasItem *canvasOf(ScreenScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        if (auto *canvas = qobject_cast<CanvasItem *>(item->toGraphicsObject()))
            return canvas;
    }
    return nullptr;
}

QImage painted(CanvasItem *item)
{
    QImage image(item->rect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}

} // namespace

void tst_CanvasDemoScreen::scriptDrawsOnShow()
{
    DemoWindowBed bed;
    QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    QTRY_VERIFY_WITH_TIMEOUT(window.currentScreenId() > 0, 10000);
    window.ActivateScreen(QStringLiteral("53"));
    QTRY_COMPARE_WITH_TIMEOUT(window.currentScreenId(), 53, 10000);
    ScreenScene *scene = window.loadedScene(53);
    QVERIFY(scene);
    CanvasItem *canvas = canvasOf(scene);
    QVERIFY(canvas);
    QCOMPARE(canvas->rect(), QRectF(0, 0, 400, 300));
    // The background, the dial's lit part and the text are the script's.
    QTRY_COMPARE_WITH_TIMEOUT(painted(canvas).pixelColor(395, 5), QColor(20, 40, 80), 15000);
    const QImage shown = painted(canvas);
    QCOMPARE(shown.pixelColor(130, 50), QColor(0, 200, 120));
    // Shown again: the script draws a new frame on the same context, and
    // that frame is the one shown.
    QVERIFY(canvas->frame());
    const quint64 frames = canvas->frame()->publishedCount();
    window.ActivateScreen(QStringLiteral("9"));
    QTRY_COMPARE_WITH_TIMEOUT(window.currentScreenId(), 9, 10000);
    window.ActivateScreen(QStringLiteral("53"));
    QTRY_COMPARE_WITH_TIMEOUT(window.currentScreenId(), 53, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(canvas->frame()->publishedCount() > frames, 15000);
    QCOMPARE(painted(canvas).pixelColor(395, 5), QColor(20, 40, 80));
}

QTEST_MAIN(tst_CanvasDemoScreen)
#include "tst_CanvasDemoScreen.moc"
