// Scale items under load: a 1024 x 768 offscreen screen of N items (bars,
// meters and sliders in thirds) bound through TagObj relays, as the screen
// loader binds them, to 100 tags, with 100 tag changes per second. Beside
// it, turn by turn: a bare QGraphicsScene of the same number of plain
// shapes (rectangle, line, pixmap and simple-text items) updated at the same
// rate. Prints CPU seconds per second and paints of each and the ratio, turn
// by turn with the load average, then the medians.
//
//   bench_scale_items [items] [seconds per turn] [turns]
#include "BenchFigures.h"
#include "Bar.h"
#include "Meter.h"
#include "PaintCounter.h"
#include "ScreenScene.h"
#include "Slider.h"
#include "TagBindings.h"
#include "TagObj.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Tags = 100;
constexpr int ChangesPerSecond = 100;
constexpr double GoalRatio = 3.0;
constexpr double GoalCore = 0.20;

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString("?");
}

QPointF placeOf(int i)
{
    return QPointF(4 + (i * 53) % 900, 4 + (i * 29) % 640);
}

using BenchFigures::median;

struct Figures
{
    double cpuPerSecond = 0;
    double paintsPerSecond = 0;
};

// Shows `scene` in an offscreen view and calls `change(step)` ChangesPerSecond
// times a second for `seconds`.
Figures run(QGraphicsScene *scene, double seconds, const std::function<void(int)> &change)
{
    QGraphicsView view(scene);
    view.resize(1024, 768);
    view.setSceneRect(0, 0, 1024, 768);
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    view.show();
    // Settle: the first paints render the cached dials and scales once.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    int step = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { change(step++); });
    counter.paints = 0;
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ticker.start(1000 / ChangesPerSecond);
    // A loop that sleeps between events: processEvents with a time limit would spin.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    const double elapsed = wall.elapsed() / 1000.0;
    return Figures { (cpuSeconds() - cpuStart) / elapsed, counter.paints / elapsed };
}

// The panel's screen: items bound to relays as the loader binds them.
struct PanelScreen
{
    ScreenScene scene;
    std::vector<std::unique_ptr<TagObj>> relays;
    std::unique_ptr<TagBindings> bindings;

    explicit PanelScreen(int items)
    {
        scene.setSceneRect(0, 0, 1024, 768);
        scene.setIsVisible(true);
        for (int t = 0; t < Tags; ++t)
            relays.push_back(std::make_unique<TagObj>());
        bindings = std::make_unique<TagBindings>([this](int tagId) {
            return tagId >= 0 && tagId < Tags ? relays[size_t(tagId)].get() : nullptr;
        });
        for (int i = 0; i < items; ++i) {
            AbstractItem *item = nullptr;
            switch (i % 3) {
            case 0: {
                auto *bar = new Bar;
                bar->setGeometry(QRectF(0, 0, 60, 120));
                item = bar;
                break;
            }
            case 1: {
                auto *meter = new Meter;
                meter->setGeometry(QRectF(0, 0, 120, 60));
                item = meter;
                break;
            }
            default: {
                auto *slider = new Slider;
                slider->setGeometry(QRectF(0, 0, 50, 120));
                slider->setTickPosition(Slider::TicksLeft);
                item = slider;
                break;
            }
            }
            item->setTagId(i % Tags);
            scene.addItem(item);
            item->setPos(placeOf(i));
            bindings->bindProperty(item, QStringLiteral("tagId"), i % Tags);
        }
    }

    void change(int step)
    {
        const int tag = step % Tags;
        relays[size_t(tag)]->relay(tag, QVariant((step * 7) % 101), 0, TagLinkState::Live, false, QByteArray());
    }
};

// The same number of plain shapes, each bound to a tag as the panel's items
// are (item i to tag i % Tags), so that every change moves as many shapes:
// a rectangle grows, a line lengthens, a picture slides, a text changes.
struct BareScreen
{
    QGraphicsScene scene;
    std::vector<std::vector<QGraphicsRectItem *>> rects { Tags };
    std::vector<std::vector<QGraphicsLineItem *>> lines { Tags };
    std::vector<std::vector<QGraphicsPixmapItem *>> pictures { Tags };
    std::vector<std::vector<QGraphicsSimpleTextItem *>> texts { Tags };

    explicit BareScreen(int items)
    {
        scene.setSceneRect(0, 0, 1024, 768);
        QPixmap face(60, 30);
        face.fill(Qt::lightGray);
        for (int i = 0; i < items; ++i) {
            const QPointF p = placeOf(i);
            const size_t tag = size_t(i % Tags);
            QGraphicsItem *shape = nullptr;
            switch (i % 4) {
            case 0:
                rects[tag].push_back(scene.addRect(0, 0, 60, 120, QPen(Qt::black), QBrush(Qt::blue)));
                shape = rects[tag].back();
                break;
            case 1:
                lines[tag].push_back(scene.addLine(0, 0, 100, 0));
                shape = lines[tag].back();
                break;
            case 2:
                pictures[tag].push_back(scene.addPixmap(face));
                shape = pictures[tag].back();
                break;
            default:
                texts[tag].push_back(scene.addSimpleText(QStringLiteral("0")));
                shape = texts[tag].back();
                break;
            }
            shape->setPos(p);
        }
    }

    void change(int step)
    {
        const size_t tag = size_t(step % Tags);
        const int value = (step * 7) % 101;
        for (QGraphicsRectItem *rect : rects[tag])
            rect->setRect(0, 120 - value * 1.2, 60, value * 1.2);
        for (QGraphicsLineItem *line : lines[tag])
            line->setLine(0, 0, value, 0);
        for (QGraphicsPixmapItem *picture : pictures[tag])
            picture->setOffset(value / 10.0, 0);
        for (QGraphicsSimpleTextItem *text : texts[tag])
            text->setText(QString::number(value));
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 500;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    PanelScreen panel(items);
    BareScreen bare(items);
    std::printf("scale items, %d items on %d tags, %d changes/s, %d turns of %.1f s\n", items, Tags, ChangesPerSecond,
                turns, seconds);
    std::vector<double> panelCpu, panelPaints, bareCpu, barePaints, ratios;
    for (int turn = 0; turn < turns; ++turn) {
        const Figures p = run(&panel.scene, seconds, [&](int step) { panel.change(step); });
        const Figures b = run(&bare.scene, seconds, [&](int step) { bare.change(step); });
        const double ratio = b.cpuPerSecond > 0 ? p.cpuPerSecond / b.cpuPerSecond : 0;
        std::printf("  turn %d (load average %s): panel %.3f CPU s/s, %.1f paints/s; bare %.3f CPU s/s, %.1f paints/s;"
                    " panel/bare %.2f\n",
                    turn + 1, qPrintable(loadAverage()), p.cpuPerSecond, p.paintsPerSecond, b.cpuPerSecond,
                    b.paintsPerSecond, ratio);
        panelCpu.push_back(p.cpuPerSecond);
        panelPaints.push_back(p.paintsPerSecond);
        bareCpu.push_back(b.cpuPerSecond);
        barePaints.push_back(b.paintsPerSecond);
        ratios.push_back(ratio);
    }
    const double panelMedian = median(panelCpu);
    const double ratio = median(ratios);
    std::printf("medians (load average %s):\n", qPrintable(loadAverage()));
    std::printf("  panel screen: %.3f CPU s/s, %.1f paints/s   goal < %.2f: %s\n", panelMedian, median(panelPaints),
                GoalCore, panelMedian < GoalCore ? "met" : "MISSED");
    std::printf("  bare QGraphicsScene: %.3f CPU s/s, %.1f paints/s\n", median(bareCpu), median(barePaints));
    std::printf("  panel / bare: %.2f   goal <= %.1f: %s\n", ratio, GoalRatio, ratio <= GoalRatio ? "met" : "MISSED");
    return 0;
}
