// Pictures on keys: 300 `ButtonItem`s over the runtime's first 50 pictures
// (":/images/*.png"), built and painted once into a picture of the screen,
// beside 300 QGraphicsPixmapItems of the same pictures taken from one
// QPixmapCache. A turn builds and paints each side 20 times, alternating
// which goes first, each time in a fresh scene; its ratio is keys / bare of
// the summed CPU times of the GUI thread (wall times printed beside them: on
// a shared machine they also hold the waits for a core), and the figure is
// the median of the turns' ratios (goal <= 1.5). A run whose turns spread more than twice over takes as many turns
// again. Memory: the keys' resident growth over their first build (goal: at
// most the 50 pictures' bytes + 2 MB), measured once a text has been drawn:
// the font database that loads with a process's first text belongs to every
// screen, not to the keys. Offscreen.
//
//   bench_panel_pictures [turns] [faces]
#include "ButtonItem.h"
#include "RuntimePictures.h"
#include "../common/LoadAverage.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Keys = 300;
constexpr int Pictures = 50;
constexpr int PairsPerTurn = 20;
constexpr double GoalRatio = 1.5;
constexpr qint64 SpareBytes = 2 * 1024 * 1024;
const QSize ScreenSize(800, 480);

QStringList pictureNames()
{
    QStringList names = QDir(QStringLiteral(":/images")).entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name);
    return names.mid(0, Pictures);
}

qint64 residentBytes()
{
    return qint64(residentKib()) * 1024;
}

QPointF placeOf(int i)
{
    return QPointF(10 + (i % 15) * 52, 10 + (i / 15) * 23);
}

// One side's build and paint: wall time, and the CPU time of this thread
// (on a shared machine the wall time also holds the waits for a core).
struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;

    Cost &operator+=(const Cost &other)
    {
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
        return *this;
    }
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Started at a side's first step; ended once its scene is painted.
class CostClock
{
public:
    CostClock()
        : m_cpuStart(threadCpuMs())
    {
        m_wall.start();
    }

    Cost paint(QGraphicsScene &scene, QImage &screen) const
    {
        QPainter painter(&screen);
        scene.render(&painter, QRectF(QPointF(0, 0), ScreenSize), QRectF(QPointF(0, 0), ScreenSize));
        painter.end();
        return Cost{ double(m_wall.nsecsElapsed()) / 1e6, threadCpuMs() - m_cpuStart };
    }

private:
    QElapsedTimer m_wall;
    double m_cpuStart;
};

// Without pictures (the third argument "faces"): what the keys' faces cost alone.
bool g_facesOnly = false;

Cost keysTurn(const QStringList &names, QImage &screen)
{
    const CostClock clock;
    QGraphicsScene scene(0, 0, ScreenSize.width(), ScreenSize.height());
    for (int i = 0; i < Keys; ++i) {
        auto *key = new ButtonItem(48, 22);
        if (!g_facesOnly)
            key->setIcon(runtimeIcon(QStringLiteral(":/images/") + names.at(i % names.size())));
        key->setIconSize(QSizeF(20, 20));
        key->setPos(placeOf(i));
        scene.addItem(key);
    }
    return clock.paint(scene, screen);
}

Cost bareTurn(const QStringList &names, QImage &screen)
{
    const CostClock clock;
    QGraphicsScene scene(0, 0, ScreenSize.width(), ScreenSize.height());
    for (int i = 0; i < Keys; ++i) {
        const QString path = QStringLiteral(":/images/") + names.at(i % names.size());
        QPixmap pixmap;
        if (!QPixmapCache::find(path, &pixmap)) {
            pixmap = QPixmap(path).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPixmapCache::insert(path, pixmap);
        }
        auto *item = scene.addPixmap(pixmap);
        item->setPos(placeOf(i) + QPointF(14, 1));
    }
    return clock.paint(scene, screen);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = std::max(3, argc > 1 ? atoi(argv[1]) : 15);
    g_facesOnly = argc > 2 && qstrcmp(argv[2], "faces") == 0;
    initRuntimePictures();
    const QStringList names = pictureNames();
    qint64 pictureBytes = 0;
    for (const QString &name : names) {
        const QImage image(QStringLiteral(":/images/") + name);
        pictureBytes += image.sizeInBytes();
    }
    QImage screen(ScreenSize, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);

    const qint64 start = residentBytes();
    {
        QPainter painter(&screen);
        painter.drawText(QPointF(10, 20), QStringLiteral("Start"));
    }
    const qint64 before = residentBytes();
    const Cost firstKeys = keysTurn(names, screen);
    const qint64 growth = residentBytes() - before;
    const Cost firstBare = bareTurn(names, screen);

    std::vector<double> cpuRatios;
    std::vector<double> wallRatios;
    std::vector<double> keysCpu;
    std::vector<double> bareCpu;
    int planned = turns;
    for (int turn = 0; turn < planned; ++turn) {
        Cost keys;
        Cost bare;
        for (int pair = 0; pair < PairsPerTurn; ++pair) {
            // Alternating the order: neither side always runs on a warm cache.
            if (pair % 2 == 0) {
                keys += keysTurn(names, screen);
                bare += bareTurn(names, screen);
            } else {
                bare += bareTurn(names, screen);
                keys += keysTurn(names, screen);
            }
        }
        keysCpu.push_back(keys.cpuMs / PairsPerTurn);
        bareCpu.push_back(bare.cpuMs / PairsPerTurn);
        cpuRatios.push_back(keys.cpuMs / bare.cpuMs);
        wallRatios.push_back(keys.wallMs / bare.wallMs);
        std::printf("turn %d (load %.1f): CPU keys %.2f ms, bare %.2f ms, keys/bare %.2f | wall keys %.2f ms,"
                    " bare %.2f ms, keys/bare %.2f\n",
                    turn + 1, loadAverageNow(), keysCpu.back(), bareCpu.back(), cpuRatios.back(),
                    keys.wallMs / PairsPerTurn, bare.wallMs / PairsPerTurn, wallRatios.back());
        if (turn + 1 == turns && planned == turns) {
            const auto [low, high] = std::minmax_element(cpuRatios.begin(), cpuRatios.end());
            if (*high > 2 * *low) {
                planned = 2 * turns;
                std::printf("turns spread %.2f to %.2f: %d more turns\n", *low, *high, turns);
            }
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(cpuRatios);
    const bool timeMet = ratio <= GoalRatio;
    const bool memoryMet = growth <= pictureBytes + SpareBytes;
    printLoadAverage();
    std::printf("%d keys over %d pictures (%lld bytes decoded), %d turns of %d builds a side\n", Keys,
                int(names.size()), static_cast<long long>(pictureBytes), planned, PairsPerTurn);
    std::printf("first build: keys %.2f ms, bare %.2f ms (wall)\n", firstKeys.wallMs, firstBare.wallMs);
    std::printf("built and first-painted, median CPU: keys %.2f ms, bare pixmap items %.2f ms, keys/bare %.2f"
                " (goal <= %.1f); wall keys/bare %.2f\n",
                median(keysCpu), median(bareCpu), ratio, GoalRatio, median(wallRatios));
    std::printf("memory growth of the first keys build: %lld bytes (goal <= %lld); the first text before it: %lld bytes\n",
                static_cast<long long>(growth), static_cast<long long>(pictureBytes + SpareBytes),
                static_cast<long long>(before - start));
    std::printf("goal: %s\n", timeMet && memoryMet ? "met" : "missed");
    return 0;
}
