// Motion items: a builder-made screen of 300 flow pipes (speed 25, a step
// each 100 ms), 60 GIF items on 6 files (120 frames of 100 x 100 each),
// 40 LED rings and 100 progress bars, the rings and bars on one internal tag
// changed 100 times a second, all run by the main window's real ticks on the
// offscreen platform. Beside it, in the same run, a bare QGraphicsScene doing
// the same drawing: 300 dashed paths whose dash offset a 100 ms timer steps,
// 60 pixmap items following the frames of 6 QMovies (one per file, as the
// panel shares its frames by file) and 140 items recoloured per change.
// Turns alternate; each prints the GUI thread's CPU per second of both, the
// process's core share while the panel runs and the load average. Then 20
// hide/show cycles of the screen (a switch to an empty screen and back), with
// the resident size after each: growth from before the window was made, and
// drift from the first cycle to the last.
//
//   bench_motion_items [seconds per turn] [turns]
#include "BenchFigures.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "PaintCounter.h"
#include "PanelRootDir.h"
#include "ProcessMemory.h"
#include "ProjectBuilder.h"
#include "ProjectJson.h"
#include "ScreenView.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QMovie>
#include <QPainterPath>
#include <QPen>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

constexpr int ValueTag = 1;
constexpr int RunTag = 2;
constexpr int Pipes = 300;
constexpr int Gifs = 60;
constexpr int GifFiles = 6;
constexpr int GifFrames = 120;
constexpr int GifSide = 100;
constexpr int Rings = 40;
constexpr int Bars = 100;
// Drives both the panel's tag changes and the bare scene's recolouring, so the two sides get the
// same change rate: 1000 / 10 = 100 a second.
constexpr int ChangeMs = 10;
constexpr int Cycles = 20;
constexpr double GoalRatio = 1.5;
constexpr double GoalCores = 0.25;
// Size of one decoded frame at 4 bytes a pixel: 100 * 100 * 4 / 1048576, about 0.038 MB.
constexpr double FrameMb = GifSide * GifSide * 4 / 1048576.0;
// Room for each file's frames held decoded once, plus 20 MB for the rest: 6 * 120 * 0.038 is about
// 27.5, so the limit is about 47.5 MB. Frames held per item instead of per file would need ten
// times the first part.
constexpr double GoalGrowthMb = GifFiles * GifFrames * FrameMb + 20;
// Flat: the last cycle's resident size within this of the first's.
constexpr double FlatMb = 4;

// Scatters items without random numbers, so the panel and the bare scene get the same places. The
// remainders keep an item inside 800 x 480: x + w is at most 794 and y + h at most 474. With w =
// 100, i = 13 gives x = 694 and i = 14 wraps round to 57. Needs w < 790 and h < 470, or the
// divisor is no longer positive.
QPoint placeOf(int i, int w, int h)
{
    return QPoint(5 + (i * 53) % (790 - w), 5 + (i * 29) % (470 - h));
}

// A Z-shaped run of 60 right, 40 down and 30 right, in scene coordinates. Both sides draw their
// pipes from these points, so a change here alters both loads alike.
QVector<QPoint> pipeOf(int i)
{
    const QPoint p = placeOf(i, 90, 60);
    return { p, p + QPoint(60, 0), p + QPoint(60, 40), p + QPoint(90, 40) };
}

// A GIF of `frames` frames, 128 colours, its LZW codes kept at 8 bits by a
// clear code every 100 pixels so that no compression is needed to write it.
QByteArray gifOf(int file)
{
    QByteArray gif("GIF89a");
    // Writes a 16-bit number low byte first, as GIF wants it: 100 becomes 64 00 in hex.
    auto word = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    word(GifSide);
    word(GifSide);
    gif.append(char(0xf6));   // global table of 128 entries
    gif.append(char(0));
    gif.append(char(0));
    for (int c = 0; c < 128; ++c) {
        // The file number shifts the red and blue ramps, so the six files differ in their colours.
        // The mask wraps the sums: colour 127 of file 1 gives 254 + 40 = 294, stored as 38.
        gif.append(char((c * 2 + file * 40) & 0xff));
        gif.append(char((255 - c * 2) & 0xff));
        gif.append(char((c * 5 + file * 17) & 0xff));
    }
    // The length is given because the literal holds zero bytes, at which a plain append would
    // stop. The block makes the animation repeat without end; one pass lasts 120 * 100 ms = 12 s,
    // less than a whole run of the bench.
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < GifFrames; ++f) {
        gif.append("\x21\xf9\x04\x00", 4);
        word(10);   // 100 ms
        gif.append("\x00\x00", 2);
        gif.append(char(0x2c));
        word(0);
        word(0);
        word(GifSide);
        word(GifSide);
        gif.append(char(0));
        gif.append(char(7));   // minimum code size
        QByteArray codes;
        // The pattern makes one full revolution over the 120 frames, so the last frame leads
        // smoothly into the first and consecutive frames differ.
        const double turn = 2 * M_PI * f / GifFrames;
        for (int y = 0; y < GifSide; ++y) {
            for (int x = 0; x < GifSide; ++x) {
                const int n = y * GifSide + x;
                // Codes 128 and 129 are taken, so a decoder's new entries start at 130. After 100
                // pixels it has added at most 99 and stands below 256, where codes would widen to
                // 9 bits; until then a code is exactly one byte. More pixels between clears,
                // beyond about 126, would break the stream.
                if (n % 100 == 0)
                    codes.append(char(128));   // clear
                const double a = std::atan2(y - 50.0, x - 50.0) + M_PI;
                // The angle plus the turn can reach two revolutions, so the remainder folds
                // sectors 8 to 15 back onto 0 to 7: a sum of 3 pi gives 12, which becomes 4.
                const int sector = int((a + turn) / (2 * M_PI) * 8) % 8;
                // The largest value is 7 * 16 + 198 / 25 + 5 = 124, so a colour stays below 128
                // and cannot be taken for the clear or end code. The mask keeps this true if the
                // formula grows.
                codes.append(char((sector * 16 + (x + y) / 25 + file) & 0x7f));
            }
        }
        codes.append(char(129));   // end
        // GIF carries image data in blocks of at most 255 bytes, each led by its length. A frame
        // has 10000 pixels, 100 clears and the end code, 10101 bytes: 39 full blocks and one of
        // 156. The zero byte after the loop closes the data.
        for (int at = 0; at < codes.size(); at += 255) {
            const int n = std::min(255, int(codes.size()) - at);
            gif.append(char(n));
            gif.append(codes.mid(at, n));
        }
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    return gif;
}

// One source for the name, used both in the image records and in the items' pixmapName; the two
// must match for an item to find its file.
QString gifName(int file)
{
    return QStringLiteral("motion%1.gif").arg(file);
}

// Expects one GIF per file number, gifs[0] to gifs[GifFiles - 1]. Each kind of object has its own
// id range, 1000, 2000, 3000 and 4000 upwards, so a kind may not exceed 1000 objects without ids
// clashing. Objects name their tag by its text name, not by its id.
QJsonObject description(const std::vector<QByteArray> &gifs)
{
    QJsonArray objects;
    for (int i = 0; i < Pipes; ++i) {
        QJsonArray points;
        for (const QPoint &p : pipeOf(i))
            points.append(QJsonArray{ p.x(), p.y() });
        objects.append(QJsonObject{ { "classId", 34 }, { "id", 1000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ 0, 0 })),
                                                           pair("points", typed("polygoni", points)),
                                                           pair("pipeFlag", true), pair("flowSpeed", 25) } } });
    }
    for (int i = 0; i < Gifs; ++i) {
        const QPoint p = placeOf(i, GifSide, GifSide);
        objects.append(QJsonObject{ { "classId", 24 }, { "id", 2000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("geometry", typed("rect", QJsonArray{ 0, 0, GifSide, GifSide })),
                                                           pair("pixmapName", gifName(i % GifFiles)),
                                                           pair("tagId", "Run"), pair("speedValue", 100) } } });
    }
    for (int i = 0; i < Rings; ++i) {
        const QPoint p = placeOf(i * 7 + 3, 80, 80);
        objects.append(QJsonObject{ { "classId", 56 }, { "id", 3000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("geometry", typed("rect", QJsonArray{ 0, 0, 80, 80 })),
                                                           pair("tagId", "Value"), pair("lightNum", 24) } } });
    }
    // The factors and offsets in placeOf's argument are repeated in BareMotion for rings and bars;
    // change them in both places or the two scenes overlap differently and their repaint areas
    // stop matching. The maximum of 360 covers the tag's values, 0 to 359.
    for (int i = 0; i < Bars; ++i) {
        const QPoint p = placeOf(i * 3 + 1, 120, 20);
        objects.append(QJsonObject{ { "classId", 27 }, { "id", 4000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("geometry", typed("rect", QJsonArray{ 0, 0, 120, 20 })),
                                                           pair("tagId", "Value"), pair("minimum", typed("double", 0)),
                                                           pair("maximum", typed("double", 360)) } } });
    }
    QJsonArray images;
    for (int f = 0; f < GifFiles; ++f)
        images.append(QJsonObject{ { "name", gifName(f) }, { "bytes", QString::fromLatin1(gifs[f].toBase64()) } });
    const QJsonArray tags{
        QJsonObject{ { "id", ValueTag }, { "name", "Value" }, { "type", "uint16" }, { "connection", 0 }, { "address", "1#1000#-1" } },
        QJsonObject{ { "id", RunTag }, { "name", "Run" }, { "type", "uint16" }, { "connection", 0 }, { "address", "1#1001#-1" } },
    };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "images", images },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } },
                                                 QJsonObject{ { "id", 2 }, { "objects", QJsonArray() } } } } };
}

// With the thread clock this measures the calling thread, so it has to be called on the GUI thread
// to give that thread's share.
double cpuMs(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double residentMb()
{
    return residentKib() / 1024.0;
}

using BenchFigures::median;

struct TurnCpu
{
    double guiMsPerSecond = 0;
    double cores = 0;
};

// Runs the event loop for `ms`: the GUI thread's CPU per second and the
// process's CPU as a share of one core.
TurnCpu runFor(int ms)
{
    // Example over 3000 ms: 30 ms of GUI thread CPU gives 10 ms per second, and 600 ms of process
    // CPU gives 0.2 cores. The divisor is the requested time. The loop sleeps while nothing is
    // due, so waiting itself adds next to no CPU.
    const double gui = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return { (cpuMs(CLOCK_THREAD_CPUTIME_ID) - gui) * 1000 / ms, (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process) / ms };
}

// The reference: the same drawing on plain items of a plain view.
class BareMotion
{
public:
    // Builds all items, movies and connections but starts nothing; start() and stop() then run the
    // scene for a turn.
    explicit BareMotion(const std::vector<QByteArray> &gifs)
        : m_scene(0, 0, 800, 480), m_view(&m_scene)
    {
        QPen pen(QColor(Qt::yellow), 15, Qt::DashLine, Qt::FlatCap);
        for (int i = 0; i < Pipes; ++i) {
            const QVector<QPoint> points = pipeOf(i);
            QPainterPath path(points[0]);
            for (int k = 1; k < points.size(); ++k)
                path.lineTo(points[k]);
            // A pipe is two items, a wide grey body and the narrower yellow dashes over it. Only
            // the dashes are kept in m_paths, since the body does not change.
            m_scene.addPath(path, QPen(QColor(Qt::gray), 23, Qt::SolidLine, Qt::FlatCap));
            m_paths.push_back(m_scene.addPath(path, pen));
        }
        for (int f = 0; f < GifFiles; ++f) {
            m_buffers.push_back(std::make_unique<QBuffer>());
            m_buffers.back()->setData(gifs[f]);
            m_movies.push_back(std::make_unique<QMovie>(m_buffers.back().get()));
        }
        for (int i = 0; i < Gifs; ++i) {
            QGraphicsPixmapItem *item = m_scene.addPixmap(QPixmap());
            item->setPos(placeOf(i, GifSide, GifSide));
            QMovie *movie = m_movies[i % GifFiles].get();
            // Raw pointers are enough here: the scene owns the item and m_movies the movie. Ten
            // items listen to each movie, so a file is decoded once per frame, not once per item.
            QObject::connect(movie, &QMovie::frameChanged, &m_view, [item, movie] { item->setPixmap(movie->currentPixmap()); });
        }
        for (int i = 0; i < Rings; ++i) {
            const QPoint p = placeOf(i * 7 + 3, 80, 80);
            m_recoloured.push_back(m_scene.addEllipse(p.x(), p.y(), 80, 80, QPen(Qt::darkGreen), QBrush(Qt::green)));
        }
        for (int i = 0; i < Bars; ++i) {
            const QPoint p = placeOf(i * 3 + 1, 120, 20);
            m_recoloured.push_back(m_scene.addRect(p.x(), p.y(), 120, 20, QPen(Qt::black), QBrush(Qt::blue)));
        }
        m_view.setFixedSize(800, 480);
        QObject::connect(&m_step, &QTimer::timeout, [this] {
            m_offset = (m_offset + 2) % 40;
            // pen() returns a copy, so the changed pen has to be set back for the path to take the
            // new offset and repaint.
            for (QGraphicsPathItem *path : m_paths) {
                QPen pen = path->pen();
                pen.setDashOffset(m_offset);
                path->setPen(pen);
            }
        });
        QObject::connect(&m_change, &QTimer::timeout, [this] {
            // The same step as the panel's tag. As 7 and 360 share no factor, all 360 values come
            // up before one repeats, so each change really alters the colour.
            m_value = (m_value + 7) % 360;
            const QColor colour = QColor::fromHsv(m_value, 200, 220);
            for (QAbstractGraphicsShapeItem *item : m_recoloured)
                item->setBrush(colour);
        });
    }

    void start()
    {
        m_view.show();
        for (auto &movie : m_movies)
            movie->start();
        m_step.start(100);
        m_change.start(ChangeMs);
    }

    // Nothing of this scene may run on during the panel's turn, as both use the GUI thread whose
    // CPU is measured. The movies are paused, not stopped, so the next start() goes on from the
    // frame they had reached.
    void stop()
    {
        m_change.stop();
        m_step.stop();
        for (auto &movie : m_movies)
            movie->setPaused(true);
        m_view.hide();
    }

    // A view paints on its viewport, so paints are counted there.
    QWidget *viewport() const { return m_view.viewport(); }

private:
    // The scene is declared before the view that shows it, so it is built first and destroyed
    // last.
    QGraphicsScene m_scene;
    QGraphicsView m_view;
    std::vector<QGraphicsPathItem *> m_paths;
    std::vector<QAbstractGraphicsShapeItem *> m_recoloured;
    // QMovie reads from its buffer without owning it. Declared first, the buffers outlive the
    // movies, and the pointers keep their addresses valid when the vector grows.
    std::vector<std::unique_ptr<QBuffer>> m_buffers;
    std::vector<std::unique_ptr<QMovie>> m_movies;
    QTimer m_step;
    QTimer m_change;
    int m_offset = 0;
    int m_value = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Read when the application object is made, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int turns = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    std::vector<QByteArray> gifs;
    for (int f = 0; f < GifFiles; ++f)
        gifs.push_back(gifOf(f));
    PanelRootDir root;
    QTemporaryDir project;
    QString error;
    if (!ProjectBuilder().build(description(gifs), project.path(), &error)) {
        std::fprintf(stderr, "cannot build the project: %s\n", qPrintable(error));
        return 1;
    }
    HMIMetaInfo::setProjectPath(project.path());
    // Made before the resident size is taken, so the memory for building the bare scene is not
    // counted as growth of the panel.
    BareMotion bare(gifs);
    PaintCounter barePaints(bare.viewport());
    const double residentBefore = residentMb();

    auto window = std::make_unique<MainWindow>(project.path(), "bench", 1, false, false);
    window->resize(800, 480);
    HMIService *service = HMIService::getHMIService();
    // Set once: the tag named by the GIF items holds 1 for the whole run, so the only tag changing
    // during the turns is Value.
    service->setTagValue(RunTag, 1, 0, 0, true, true, 0, false);
    int value = 0;
    QTimer changer;
    QObject::connect(&changer, &QTimer::timeout, [&] {
        value = (value + 7) % 360;
        service->setTagValue(ValueTag, value, 0, 0, true, true, 0, false);
    });
    PaintCounter panelPaints(window->mainView()->viewport());

    std::printf("motion items: %d flow pipes, %d GIF items on %d files of %d frames, %d LED rings, %d progress bars,"
                " %d tag changes a second; %d turns of %d s\n",
                Pipes, Gifs, GifFiles, GifFrames, Rings, Bars, 1000 / ChangeMs, turns, seconds);
    std::vector<double> ratios, panelCpus, bareCpus, panelCores;
    // The first second after showing is left out of the figures, and the paint counter is cleared
    // after it so that CPU and repaints cover the same span. Changer and window are stopped at the
    // end, or their cost would fall into the bare scene's turn.
    auto panelTurn = [&] {
        window->show();
        changer.start(ChangeMs);
        runFor(1000);   // settle
        panelPaints.paints = 0;
        const TurnCpu cpu = runFor(seconds * 1000);
        changer.stop();
        window->hide();
        return std::make_pair(cpu, panelPaints.paints);
    };
    auto bareTurn = [&] {
        bare.start();
        runFor(1000);
        barePaints.paints = 0;
        const TurnCpu cpu = runFor(seconds * 1000);
        bare.stop();
        return std::make_pair(cpu, barePaints.paints);
    };
    for (int turn = 0; turn < turns; ++turn) {
        std::pair<TurnCpu, int> p, b;
        // Swapping the order by turn keeps a slow change in the machine's load from favouring one
        // side.
        if (turn % 2 == 0) {
            p = panelTurn();
            b = bareTurn();
        } else {
            b = bareTurn();
            p = panelTurn();
        }
        const double ratio = b.first.guiMsPerSecond > 0 ? p.first.guiMsPerSecond / b.first.guiMsPerSecond : 0;
        std::printf("  turn %d (load average %.2f): panel %.1f ms GUI CPU/s, %.2f cores, %.1f repaints/s;"
                    " bare scene %.1f ms GUI CPU/s, %.1f repaints/s; panel/bare %.2f\n",
                    turn + 1, loadAverageNow(), p.first.guiMsPerSecond, p.first.cores, double(p.second) / seconds,
                    b.first.guiMsPerSecond, double(b.second) / seconds, ratio);
        ratios.push_back(ratio);
        panelCpus.push_back(p.first.guiMsPerSecond);
        bareCpus.push_back(b.first.guiMsPerSecond);
        panelCores.push_back(p.first.cores);
    }

    // Hide/show cycles: the screen left for an empty one and shown again.
    window->show();
    changer.start(ChangeMs);
    std::vector<double> resident;
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        // The bare scene is stopped by now, while the tag keeps changing, also with the empty
        // screen up. Each size is taken after a second on the full screen, so the sizes compare
        // like with like.
        window->ActivateScreenBase(QStringLiteral("2"));
        runFor(200);
        window->ActivateScreenBase(QStringLiteral("1"));
        runFor(1000);
        resident.push_back(residentMb());
    }
    changer.stop();
    // Two different questions: growth is the window's whole cost, drift is what 19 further cycles
    // added after the first. A leak per cycle shows in drift even when growth is within its limit.
    const double growth = resident.back() - residentBefore;
    const double drift = resident.back() - resident.front();
    std::printf("  resident: %.1f MB before the window, %.1f MB after cycle 1, %.1f MB after cycle %d (max %.1f)\n",
                residentBefore, resident.front(), resident.back(), Cycles,
                *std::max_element(resident.begin(), resident.end()));

    const double ratio = median(ratios);
    const double cores = median(panelCores);
    const bool ratioMet = ratio <= GoalRatio;
    const bool coresMet = cores < GoalCores;
    // Growth has only an upper limit, but drift counts in both directions: a fall of 5 MB also
    // misses the 4 MB band.
    const bool growthMet = growth <= GoalGrowthMb && std::abs(drift) <= FlatMb;
    std::printf("medians (load average %.2f):\n", loadAverageNow());
    std::printf("  panel GUI thread %.1f ms CPU/s, bare scene %.1f ms CPU/s: panel/bare %.2f   goal <= %.1f: %s\n",
                median(panelCpus), median(bareCpus), ratio, GoalRatio, ratioMet ? "met" : "missed");
    std::printf("  panel process: %.3f cores   goal < %.2f: %s\n", cores, GoalCores, coresMet ? "met" : "missed");
    std::printf("  resident growth %.1f MB (goal <= %.1f), drift over %d cycles %.1f MB (flat: within %.0f): %s\n",
                growth, GoalGrowthMb, Cycles, drift, FlatMb, growthMet ? "met" : "missed");
    std::printf("goal: %s\n", ratioMet && coresMet && growthMet ? "met" : "missed");
    // Destroys the window while the application and the project directory still exist; both go
    // only when main returns.
    window.reset();
    return 0;
}
