// Pictures on keys: 300 `ButtonItem`s over the runtime's first 50 pictures
// (":/images/*.png"), built and painted once into a picture of the screen,
// beside 300 QGraphicsPixmapItems of the same pictures taken from one
// QPixmapCache. Turns alternate the two, each in a fresh scene; the figure is
// the median of the turns' ratios (keys / bare, goal <= 1.5) and the keys'
// memory growth over the first turn (goal: at most the 50 pictures' bytes
// + 2 MB). Offscreen.
//
//   bench_panel_pictures [turns] [faces]
#include "../common/LoadAverage.h"
#include "ButtonItem.h"
#include "RuntimePictures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Keys = 300;
constexpr int Pictures = 50;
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
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

QPointF placeOf(int i)
{
    return QPointF(10 + (i % 15) * 52, 10 + (i / 15) * 23);
}

double paintMs(QGraphicsScene &scene, QImage &screen, QElapsedTimer &clock)
{
    QPainter painter(&screen);
    scene.render(&painter, QRectF(QPointF(0, 0), ScreenSize), QRectF(QPointF(0, 0), ScreenSize));
    painter.end();
    return clock.nsecsElapsed() / 1e6;
}

// Without pictures (the third argument "faces"): what the keys' faces cost alone.
bool g_facesOnly = false;

double keysTurn(const QStringList &names, QImage &screen)
{
    QElapsedTimer clock;
    clock.start();
    QGraphicsScene scene(0, 0, ScreenSize.width(), ScreenSize.height());
    for (int i = 0; i < Keys; ++i) {
        auto *key = new ButtonItem(48, 22);
        if (!g_facesOnly)
            key->setIcon(runtimeIcon(QStringLiteral(":/images/") + names.at(i % names.size())));
        key->setIconSize(QSizeF(20, 20));
        key->setPos(placeOf(i));
        scene.addItem(key);
    }
    return paintMs(scene, screen, clock);
}

double bareTurn(const QStringList &names, QImage &screen)
{
    QElapsedTimer clock;
    clock.start();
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
    return paintMs(scene, screen, clock);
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

    const qint64 before = residentBytes();
    const double firstKeys = keysTurn(names, screen);
    const qint64 growth = residentBytes() - before;
    const double firstBare = bareTurn(names, screen);

    std::vector<double> ratios;
    std::vector<double> keys;
    std::vector<double> bare;
    for (int turn = 0; turn < turns; ++turn) {
        // Alternating the order: neither side always runs on a warm cache.
        const bool keysFirst = turn % 2 == 0;
        const double a = keysFirst ? keysTurn(names, screen) : bareTurn(names, screen);
        const double b = keysFirst ? bareTurn(names, screen) : keysTurn(names, screen);
        keys.push_back(keysFirst ? a : b);
        bare.push_back(keysFirst ? b : a);
        ratios.push_back(keys.back() / bare.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(ratios);
    const bool timeMet = ratio <= GoalRatio;
    const bool memoryMet = growth <= pictureBytes + SpareBytes;
    printLoadAverage();
    std::printf("%d keys over %d pictures (%lld bytes decoded), %d turns\n", Keys, int(names.size()),
                static_cast<long long>(pictureBytes), turns);
    std::printf("first turn: keys %.2f ms, bare %.2f ms\n", firstKeys, firstBare);
    std::printf("built and first-painted, median: keys %.2f ms, bare pixmap items %.2f ms, keys/bare %.2f (goal <= %.1f)\n",
                median(keys), median(bare), ratio, GoalRatio);
    std::printf("memory growth of the first keys turn: %lld bytes (goal <= %lld)\n", static_cast<long long>(growth),
                static_cast<long long>(pictureBytes + SpareBytes));
    std::printf("goal: %s\n", timeMet && memoryMet ? "met" : "missed");
    return 0;
}
