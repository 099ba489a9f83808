// Eight trend views, each of eight cycle trends sampling internal tags every
// 100 ms tick and keeping 1,000 samples, on one screen of a builder-made
// project, offscreen: the GUI thread's CPU per tick (sampling and repaints)
// once the trends are full, and the longest gap of a 5 ms timer (an event-loop
// stall). Beside it, the reference: a bare QGraphicsView of eight items each
// drawing eight polylines of 1,000 points with QPainter::drawPolyline,
// repainted every 100 ms. With "thick", four curves of each chart are 3 px
// wide (their charts repaint at most every 25 ms).
//
// Turns of the two alternate after the fill; the medians of the turns are
// judged.
//
//   bench_trend_paint [seconds a turn] [fill seconds] [thick] [turns]
#include "BenchFigures.h"
#include "../common/LoadAverage.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProjectJson.h"
#include "RealtimeCycleTrend.h"
#include "TrendManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using ProjectJson::pair;

// The 4 by 2 grid of 200 x 240 cells depends on this being 8: `v % 4` and `v / 4` fill the 800 x
// 480 scene exactly, and a ninth chart would land below it.
constexpr int Views = 8;
constexpr int Curves = 8;
// At one sample per 100 ms tick this takes 100 s to collect, which is why the default fill is 100
// s. A longer history needs a longer fill, or the trends are measured before they are full.
constexpr int Samples = 1000;
constexpr double GoalRatio = 2.0;
constexpr double GoalTickMs = 30.0;
constexpr double GoalStallMs = 30.0;

using BenchFigures::median;
using BenchFigures::threadCpuMs;

// Builds the project as JSON for ProjectBuilder. Two links hold it together: each trend's "key" {
// v + 1, 0 } equals the "trendId" of the view that shows it, and each trend's "tag" is one of the
// ids 1 to 8 that writeWaves sets.
QJsonObject description(bool thick)
{
    QJsonArray tags;
    for (int i = 0; i < Curves; ++i)
        tags.append(QJsonObject{ { "id", i + 1 }, { "name", QStringLiteral("Wave%1").arg(i + 1) }, { "type", "int16" },
                                 { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(100 + i) } });
    QJsonArray trends;
    QJsonArray objects;
    for (int v = 0; v < Views; ++v) {
        // All views read the same eight tags, so 64 trends need only eight tag writes a tick. Hues
        // run from 0 to 280 in steps of 40, short of the 360 at which they would repeat.
        for (int i = 0; i < Curves; ++i)
            trends.append(QJsonObject{ { "type", "cycle" }, { "key", QJsonArray{ v + 1, 0 } }, { "style", 3 },
                                       { "max", 100 }, { "colour", QColor::fromHsv(i * 40, 200, 200).name() },
                                       { "tag", i + 1 }, { "cycle", 1 }, { "samples", Samples },
                                       { "width", thick && i < 4 ? 3 : 1 },
                                       { "name", QStringLiteral("C%1").arg(i) } });
        // View 5, for example, gets id 15 and stands at (200, 240): second column, second row.
        objects.append(QJsonObject{
            { "classId", 37 }, { "id", 10 + v },
            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ (v % 4) * 200, (v / 4) * 240 } } }),
                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 240 } } }),
                                   pair("showButtons", 0), pair("showTable", false),
                                   pair("trendId", QJsonObject{ { "pointi", QJsonArray{ v + 1, 0 } } }) } } });
    }
    QJsonObject project{ { "settings", QJsonArray{ pair("NewVersion", "1.4.0.76") } }, { "screens", QJsonArray{ 1 } } };
    return QJsonObject{ { "connections", QJsonObject{ { "records", QJsonArray() } } },
                        { "tags", QJsonObject{ { "records", tags } } },
                        { "project", project },
                        { "trends", trends },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } } };
}

// One bare chart: eight polylines of 1,000 points, shifted by one point a tick.
class BarePlot : public QGraphicsItem
{
public:
    BarePlot()
    {
        // A spacing of 0.2 spreads 1,000 points over 199.8 units, and the sine keeps y between 20
        // and 220, so the curves stay inside boundingRect().
        for (int c = 0; c < Curves; ++c) {
            m_lines[c].resize(Samples);
            for (int i = 0; i < Samples; ++i)
                m_lines[c][i] = QPointF(i * 0.2, 120 + 100 * std::sin(i * 0.05 + c));
        }
    }
    QRectF boundingRect() const override { return QRectF(0, 0, 200, 240); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(boundingRect(), Qt::white);
        for (int c = 0; c < Curves; ++c) {
            painter->setPen(QColor::fromHsv(c * 40, 200, 200));
            painter->drawPolyline(m_lines[c].constData(), Samples);
        }
    }
    // Moves the curve by copying y values only; the x values stay as the constructor set them. The
    // repaint is only scheduled here and runs later from the event loop, so it falls within the
    // CPU time that measure() reads.
    void step(int tick)
    {
        for (int c = 0; c < Curves; ++c) {
            // Ascending order matters: each point takes its right neighbour's y before that
            // neighbour is overwritten.
            for (int i = 0; i + 1 < Samples; ++i)
                m_lines[c][i].setY(m_lines[c][i + 1].y());
            m_lines[c][Samples - 1].setY(120 + 100 * std::sin(tick * 0.05 + c));
        }
        update();
    }

private:
    QVector<QPointF> m_lines[Curves];
};

struct Figures
{
    // GUI-thread CPU divided by the nominal number of ticks, not by the ticks that fired.
    double cpuPerTickMs = 0;
    double longestGapMs = 0;
};

// Runs the loop for `seconds` with a 5 ms probe timer and the given 100 ms work.
Figures measure(int seconds, const std::function<void(int)> &everyTick)
{
    // Stays invalid until the probe first fires, so the time before that is not taken for a stall.
    // This and `longest` are declared before the timer whose lambda refers to them, and so outlive
    // it.
    QElapsedTimer gap;
    double longest = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The gap includes the probe's own 5 ms interval: an idle loop reads about 5 ms, not 0.
        if (gap.isValid())
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.start();
    });
    int tick = 0;
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] { everyTick(++tick); });
    const double cpu0 = threadCpuMs();
    probe.start();
    ticker.start();
    // A blocking loop: spinning on processEvents would count the spinning
    // itself as the GUI thread's CPU.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    Figures f;
    // Ten ticks a second: 250 ms of CPU in a 10 s turn gives 250 / 100 = 2.5 ms. A fill of 0 s
    // makes the divisor zero, but main() discards the figures of the fill.
    f.cpuPerTickMs = (threadCpuMs() - cpu0) / (seconds * 10.0);
    f.longestGapMs = longest;
    return f;
}

void writeWaves(int tick)
{
    HMIService *service = HMIService::getHMIService();
    // Values stay within 10 to 90, under the trends' "max" of 100, and the phase `i` keeps the
    // curves apart. Without a service nothing is written.
    for (int i = 0; service && i < Curves; ++i)
        service->setTagValue(i + 1, int(50 + 40 * std::sin(tick * 0.05 + i)), 0, 0, true, true, 0, false);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 1, also for text that atoi reads as 0, because measure() divides by it.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int fill = argc > 2 ? std::max(0, atoi(argv[2])) : 100;
    // Recognised only as the third argument; any other word there means thin curves and still lets
    // a turn count follow.
    const bool thick = argc > 3 && std::strcmp(argv[3], "thick") == 0;
    const int turns = argc > 4 ? std::max(1, atoi(argv[4])) : 5;

    QGraphicsScene scene(0, 0, 800, 480);
    // Declared after the scene so that the plots are destroyed first and leave it themselves; a
    // scene deletes the items it still holds, and these live on the stack.
    BarePlot plots[Views];
    for (int v = 0; v < Views; ++v) {
        plots[v].setPos((v % 4) * 200, (v / 4) * 240);
        scene.addItem(&plots[v]);
    }
    QGraphicsView bareView(&scene);
    bareView.resize(802, 482);

    PanelRootDir root;
    QTemporaryDir folder;
    QString error;
    if (!root.isValid() || !ProjectBuilder().build(description(thick), folder.path(), &error)) {
        std::fprintf(stderr, "project not built: %s\n", qPrintable(error));
        return 1;
    }
    HMIMetaInfo::setProjectPath(folder.path());
    auto window = std::make_unique<MainWindow>(folder.path(), "bench", -1, false, true);
    window->resize(800, 480);
    window->show();
    std::printf("filling %d trends with %d samples for %d s%s\n", Views * Curves, Samples, fill,
                thick ? " (four 3 px curves per chart)" : "");
    std::fflush(stdout);
    // Uses the same tick work as the panel's turns, only to fill the trends.
    measure(fill, writeWaves);
    TrendManager *manager = TrendManager::instance();
    const auto *first = manager && !manager->trends().isEmpty()
        ? dynamic_cast<const RealtimeCycleTrend *>(manager->trends().first())
        : nullptr;
    std::printf("%d trends; the first holds %d samples\n", manager ? int(manager->trends().size()) : 0,
                first ? int(first->shownSamples().size()) : 0);

    // Turns alternate, each side shown alone (the panel's trends keep
    // sampling while the bare view runs: its figures include that).
    std::vector<double> panelCpu, bareCpu, ratios, panelStall, bareStall;
    // measure() counts its ticks from 1 in each call; this counter runs on, so the panel's wave
    // continues from one turn to the next.
    int panelTick = 0;
    for (int turn = 0; turn < turns; ++turn) {
        Figures panel;
        Figures bare;
        const auto panelTurn = [&] {
            bareView.hide();
            window->show();
            panel = measure(seconds, [&](int) { writeWaves(++panelTick); });
        };
        const auto bareTurn = [&] {
            window->hide();
            bareView.show();
            bare = measure(seconds, [&](int tick) {
                for (BarePlot &p : plots)
                    p.step(tick);
            });
        };
        // Swapping the order each turn keeps a steady drift in machine load from always favouring
        // the same side.
        if (turn % 2 == 0) {
            panelTurn();
            bareTurn();
        } else {
            bareTurn();
            panelTurn();
        }
        panelCpu.push_back(panel.cpuPerTickMs);
        bareCpu.push_back(bare.cpuPerTickMs);
        // Pairs the two sides of one turn, so a slow spell that covers both largely cancels out. A
        // bare figure of 0 gives ratio 0 instead of a division by zero.
        ratios.push_back(bare.cpuPerTickMs > 0 ? panel.cpuPerTickMs / bare.cpuPerTickMs : 0);
        panelStall.push_back(panel.longestGapMs);
        bareStall.push_back(bare.longestGapMs);
        std::printf("turn %d: trend views %.2f ms per tick, longest stall %.1f ms; bare %.2f ms per tick, longest"
                    " stall %.1f ms; ratio %.2f; load %.1f\n",
                    turn + 1, panel.cpuPerTickMs, panel.longestGapMs, bare.cpuPerTickMs, bare.longestGapMs,
                    ratios.back(), loadAverageNow());
        std::fflush(stdout);
    }
    // The median of the per-turn ratios, which can differ from the ratio of the two medians
    // printed above it.
    const double ratio = median(ratios);
    const double perTick = median(panelCpu);
    const double stall = median(panelStall);
    std::printf("trend views: %.2f ms GUI-thread CPU per tick, longest stall %.1f ms (medians of turns)\n", perTick,
                stall);
    std::printf("bare QGraphicsView (8 x 8 polylines of %d points): %.2f ms per tick, longest stall %.1f ms\n", Samples,
                median(bareCpu), median(bareStall));
    std::printf("ratio %.2f (goal <= %.1f), per tick %.2f ms (goal <= %.0f ms), stall %.1f ms (goal <= %.0f ms)\n",
                ratio, GoalRatio, perTick, GoalTickMs, stall, GoalStallMs);
    printLoadAverage();
    // Thick curves are judged by the stall alone, thin ones by ratio and CPU per tick. A missed
    // goal changes only the printed line: the exit code is still 0.
    const bool met = thick ? stall <= GoalStallMs : ratio <= GoalRatio && perTick <= GoalTickMs;
    std::printf("goal: %s\n", met ? "met" : "missed");
    window.reset();
    return 0;
}
