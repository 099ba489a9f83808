// Code items and the script canvas beside bare loops of the same work.
//
// (a) 1,000 new texts through a BarCode (300 x 100) and a QRCodeItem
//     (200 x 200), each item painted into an image after its text; beside
//     it libzint (Code 128, vector output drawn with its text) and
//     libqrencode encoding each text into the same images.
// (b) 200 canvas frames of 100 filled arcs drawn by a script in the panel's
//     script thread through the canvas item's Draw2D (one publication per
//     frame); beside it the same script on a bare QScriptEngine whose object
//     forwards the calls to a QPainter on a QImage.
// Throughput is given as bare time / panel time; turns alternate.
//
//   bench_code_items [turns]
#include "BarCode.h"
#include "CanvasFrame.h"
#include "CanvasItem.h"
#include "GuiCallRoad.h"
#include "QRCodeItem.h"
#include "ScriptThread.h"
#include "VelScriptEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QScriptEngine>
#include <QStyleOptionGraphicsItem>
#include <QThread>
#include <QTimer>

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Texts = 1000;
constexpr double CodesGoal = 0.7;
constexpr double CanvasGoal = 0.6;

const char *const CanvasProgram =
    "function draw(c) {\n"
    "    c.manualUpdate = 1;\n"
    "    var t0 = Date.now();\n"
    "    for (var f = 0; f < 200; ++f) {\n"
    "        c.clearRect(0, 0, 400, 300);\n"
    "        for (var i = 0; i < 100; ++i) {\n"
    "            c.fillStyle = (i & 1) ? 'rgb(200, 50, 50)' : 'rgb(50, 50, 200)';\n"
    "            c.beginPath();\n"
    "            c.arc((i * 37 + f) % 400, (i * 53) % 300, 5 + i % 20, 0, 2 * Math.PI, false);\n"
    "            c.fill();\n"
    "        }\n"
    "        c.doUpdate();\n"
    "    }\n"
    "    return Date.now() - t0;\n"
    "}\n";

QString textOf(int turn, int i)
{
    return QStringLiteral("LOT-%1-%2 23.5").arg(turn).arg(i);
}

void paintItem(QGraphicsItem *item, QImage *image)
{
    image->fill(Qt::white);
    QPainter painter(image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
}

double panelCodesMs(int turn)
{
    BarCode bar;
    bar.setRect(QRectF(0, 0, 300, 100));
    QRCodeItem qr;
    qr.setRect(QRectF(0, 0, 200, 200));
    QImage barImage(300, 100, QImage::Format_ARGB32_Premultiplied);
    QImage qrImage(200, 200, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Texts; ++i) {
        const QString text = textOf(turn, i);
        bar.slot_tagIdChanged(text, 0, -1);
        paintItem(&bar, &barImage);
        qr.slot_tagIdChanged(text, 0, -1);
        paintItem(&qr, &qrImage);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double bareCodesMs(int turn)
{
    QImage barImage(300, 100, QImage::Format_ARGB32_Premultiplied);
    QImage qrImage(200, 200, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Texts; ++i) {
        const QByteArray text = textOf(turn, i).toUtf8();
        zint_symbol *symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_CODE128;
        symbol->whitespace_width = 1;
        if (ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char *>(text.constData()),
                                              text.size(), 0) < ZINT_ERROR
            && symbol->vector && symbol->vector->width > 0 && symbol->vector->height > 0) {
            barImage.fill(Qt::white);
            QPainter painter(&barImage);
            painter.scale(300 / symbol->vector->width, 100 / symbol->vector->height);
            for (const zint_vector_rect *bar = symbol->vector->rectangles; bar; bar = bar->next)
                painter.fillRect(QRectF(bar->x, bar->y, bar->width, bar->height), Qt::black);
            for (const zint_vector_string *line = symbol->vector->strings; line; line = line->next) {
                QFont font = painter.font();
                font.setPixelSize(std::max(1, int(line->fsize)));
                painter.setFont(font);
                painter.drawText(QPointF(line->x, line->y),
                                 QString::fromUtf8(reinterpret_cast<const char *>(line->text), line->length));
            }
        }
        ZBarcode_Delete(symbol);
        QRcode *code = QRcode_encodeData(text.size(), reinterpret_cast<const unsigned char *>(text.constData()), 0,
                                         QR_ECLEVEL_L);
        if (code) {
            const int side = code->width + 8;
            QImage modules(side, side, QImage::Format_RGB32);
            modules.fill(Qt::white);
            for (int y = 0; y < code->width; ++y)
                for (int x = 0; x < code->width; ++x)
                    if (code->data[y * code->width + x] & 1)
                        modules.setPixel(x + 4, y + 4, qRgb(0, 0, 0));
            QRcode_free(code);
            qrImage.fill(Qt::white);
            QPainter painter(&qrImage);
            painter.drawImage(QRectF(0, 0, 200, 200), modules);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The bare canvas: the script's calls straight onto a QPainter.
class BareCanvas : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(int manualUpdate READ manualUpdate WRITE setManualUpdate)

public:
    BareCanvas()
        : m_image(400, 300, QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(Qt::transparent);
    }
    QString fillStyle() const { return m_fill.name(); }
    void setFillStyle(const QString &style) { m_fill = parse(style); }
    int manualUpdate() const { return 1; }
    void setManualUpdate(int) {}

public slots:
    void clearRect(qreal x, qreal y, qreal w, qreal h)
    {
        begin();
        m_painter.save();
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.fillRect(QRectF(x, y, w, h), Qt::transparent);
        m_painter.restore();
    }
    void beginPath() { m_path = QPainterPath(); }
    void arc(qreal x, qreal y, qreal r, qreal, qreal, bool)
    {
        m_path.moveTo(x + r, y);
        m_path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), 0, 360);
    }
    void fill()
    {
        begin();
        m_painter.fillPath(m_path, m_fill);
    }
    void doUpdate()
    {
        if (m_painter.isActive())
            m_painter.end();
        QMutexLocker guard(&m_lock);
        m_published = m_image;
    }

private:
    static QColor parse(const QString &style)
    {
        const QStringList parts = style.mid(4, style.size() - 5).split(QLatin1Char(','));
        return parts.size() == 3 ? QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QColor(style);
    }
    void begin()
    {
        if (!m_painter.isActive()) {
            m_painter.begin(&m_image);
            m_painter.setRenderHint(QPainter::Antialiasing);
        }
    }

    QImage m_image;
    QImage m_published;
    QMutex m_lock;
    QPainter m_painter;
    QPainterPath m_path;
    QColor m_fill;
};

class BareCanvasThread : public QThread
{
public:
    double ms = 0;

protected:
    void run() override
    {
        QScriptEngine engine;
        BareCanvas canvas;
        engine.evaluate(QString::fromLatin1(CanvasProgram));
        const QScriptValue result =
            engine.globalObject().property("draw").call(QScriptValue(), QScriptValueList{ engine.newQObject(&canvas) });
        if (engine.hasUncaughtException())
            std::fprintf(stderr, "bare canvas: %s\n", qPrintable(result.toString()));
        ms = result.toNumber();
    }
};

// Told by the panel's script when its frames are drawn (called in the script thread).
class Finish : public QObject
{
    Q_OBJECT

public:
    std::atomic<double> ms { -1 };

public slots:
    void done(double elapsed) { ms.store(elapsed); }
};

double panelCanvasMs()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *item = new CanvasItem;
    item->setRect(QRectF(0, 0, 400, 300));
    scene.addItem(item);
    auto *engine = new VelScriptEngine;
    Finish finish;
    GuiCallRoad road;
    const auto guiCall = [&road](const std::shared_ptr<GuiCallCell> &cell) { return road.call(cell, 10000); };
    engine->globalObject().setProperty("canvas", engine->itemClass(guiCall)->wrap(item));
    engine->globalObject().setProperty("finish", engine->newQObject(&finish));
    ScriptThread thread(engine, 0);
    engine->moveToThread(&thread);
    thread.start();
    thread.addRequest(QString::fromLatin1(CanvasProgram) + "finish.done(draw(canvas.draw2d()));", "frames", 1);
    // A shown view repaints the item when it is told of a frame, as a screen does.
    QGraphicsView view(&scene);
    view.resize(420, 320);
    view.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &finish] {
        if (finish.ms.load() >= 0)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    thread.stop();
    thread.wait();
    delete item;
    delete engine;
    return finish.ms.load();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    std::printf("(a) %d new texts through a bar and a QR code item, painted; (b) 200 canvas frames of 100 arcs;"
                " %d turns\n",
                Texts, turns);
    std::vector<double> codeRatios;
    std::vector<double> canvasRatios;
    for (int t = 0; t < turns; ++t) {
        const double panelCodes = panelCodesMs(t);
        const double bareCodes = bareCodesMs(t);
        codeRatios.push_back(bareCodes / panelCodes);
        const double panelCanvas = panelCanvasMs();
        BareCanvasThread bare;
        bare.start();
        bare.wait();
        canvasRatios.push_back(bare.ms / std::max(1.0, panelCanvas));
        std::printf("turn %d: codes panel %.0f ms | bare libzint + libqrencode %.0f ms | ratio %.2f;"
                    " canvas panel %.0f ms | bare QScriptEngine + QPainter %.0f ms | ratio %.2f\n",
                    t + 1, panelCodes, bareCodes, codeRatios.back(), panelCanvas, bare.ms, canvasRatios.back());
    }
    const double codes = median(codeRatios);
    const double canvas = median(canvasRatios);
    std::printf("codes: median bare/panel %.2f (goal >= %.1f) goal: %s\n", codes, CodesGoal,
                codes >= CodesGoal ? "met" : "missed");
    std::printf("canvas: median bare/panel %.2f (goal >= %.1f) goal: %s\n", canvas, CanvasGoal,
                canvas >= CanvasGoal ? "met" : "missed");
    return 0;
}

#include "main.moc"
