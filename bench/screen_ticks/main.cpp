// Screen ticks: a builder-made screen of N rectangles whose appearance
// records follow an internal tag changed every 100 ms (values above 50
// select a blinking record) and 200 timer items on a control tag holding 1,
// run by the main window's real ticks on the offscreen platform. Measured:
// CPU time of the GUI thread per second (CLOCK_THREAD_CPUTIME_ID), timer
// timeouts and repaints of the main view. Beside it, in the same run, N
// plain QGraphicsRectItems whose colours a 1000 ms QTimer swaps in a plain
// QGraphicsView. The two alternate turn by turn; every turn is printed with
// the load average, then the medians.
//
//   bench_screen_ticks [items] [seconds per turn] [turns]
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "EventLoopCpu.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "PaintCounter.h"
#include "ProjectJson.h"
#include "ScreenView.h"
#include "TimerItem.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

constexpr int ValueTag = 1;
constexpr int RunTag = 2;
constexpr int TimerItems = 200;
constexpr double GoalMsPerSecond = 50.0;
constexpr double GoalRatio = 0.5;

// x stays within 5 to 764 and y within 5 to 454, so a 30 by 14 rectangle ends at 794 by 468 at
// most and lies wholly inside the 800 by 480 scene.
QPoint placeOf(int i)
{
    return QPoint(5 + (i * 37) % 760, 5 + (i * 13) % 450);
}

QJsonObject description(int items)
{
    // The two records cover 0 to 99 without a gap, which is the range the changer in main() keeps
    // to. A wider range of values there would need more records here.
    const QJsonArray appearance{
        QJsonObject{ { "low", 0 }, { "high", 49 }, { "foreground", "#1b5e20" }, { "background", "#43a047" } },
        QJsonObject{ { "low", 50 }, { "high", 99 }, { "foreground", "#ffeb3b" }, { "background", "#e53935" }, { "flash", true } },
    };
    QJsonArray objects;
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        objects.append(QJsonObject{ { "classId", 10 }, { "id", 1000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("rect", typed("rect", QJsonArray{ 0, 0, 30, 14 })),
                                                           pair("fillStyle", 1),
                                                           pair("backgroundColor", typed("color", "#9e9e9e")) } } });
        // This entry has no id and names no rectangle. Its place right after the rectangle is the
        // only link between the two in the description, so the pair must stay together in this
        // order.
        objects.append(QJsonObject{ { "classId", 3 },
                                    { "props", QJsonArray{ pair("appEnabled", true), pair("appTagId", ValueTag),
                                                           pair("appData", typed("appearance", appearance)) } } });
    }
    // Intervals run from 300 to 499, no two alike, so the timers drift apart instead of firing in
    // one burst. main() finds the items again by the ids 100000 + i.
    for (int i = 0; i < TimerItems; ++i)
        objects.append(QJsonObject{ { "classId", 23 }, { "id", 100000 + i },
                                    { "props", QJsonArray{ pair("interval", 300 + i), pair("tagId", RunTag) } } });
    const QJsonArray tags{
        QJsonObject{ { "id", ValueTag }, { "name", "Value" }, { "type", "uint16" }, { "connection", 0 }, { "address", "1#1000#-1" } },
        QJsonObject{ { "id", RunTag }, { "name", "Run" }, { "type", "uint16" }, { "connection", 0 }, { "address", "1#1001#-1" } },
    };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } } };
}

using BenchFigures::median;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int turns = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    BenchPanel hmi;
    if (!hmi.open(description(items)))
        return 1;
    MainWindow *window = hmi.window();
    HMIService *service = HMIService::getHMIService();
    // Written once, before the first turn, and left at 1 for the whole run, so the timer items see
    // the same control value in every turn.
    service->setTagValue(RunTag, 1, 0, 0, true, true, 0, false);
    int value = 0;
    QTimer changer;
    QObject::connect(&changer, &QTimer::timeout, [&] {
        // 7 and 100 share no factor, so the value passes through all 100 numbers before it
        // repeats, which takes 10 s at 100 ms a step. It goes 7, 14, up to 49, then 56 to 98, then
        // 5, so it changes from one appearance record to the other about every 7 steps.
        value = (value + 7) % 100;
        service->setTagValue(ValueTag, value, 0, 0, true, true, 0, false);
    });
    int timeouts = 0;
    for (int i = 0; i < TimerItems; ++i) {
        // The cast gives null for an id that is missing or is another kind of item, and that id is
        // skipped. Such a gap would show as fewer timeouts per second, not as an error.
        if (auto *timer = dynamic_cast<TimerItem *>(window->itemById(100000 + i)))
            QObject::connect(timer, &TimerItem::timeout, [&timeouts] { ++timeouts; });
    }
    PaintCounter panelPaints(window->mainView()->viewport());

    QGraphicsScene scene(0, 0, 800, 480);
    // Borrowed pointers for the swapper; the scene owns the rectangles.
    QList<QGraphicsRectItem *> rects;
    for (int i = 0; i < items; ++i) {
        auto *rect = scene.addRect(0, 0, 30, 14, QPen(QColor("#1b5e20")), QBrush(QColor("#43a047")));
        rect->setPos(placeOf(i));
        rects.append(rect);
    }
    QGraphicsView view(&scene);
    view.setFixedSize(800, 480);
    QTimer swapper;
    bool red = false;
    // Each timeout recolours the whole set, red first and then yellow. The flag lives outside the
    // timer and carries over between turns, so a timeout always brings a new colour.
    QObject::connect(&swapper, &QTimer::timeout, [&] {
        red = !red;
        for (QGraphicsRectItem *rect : qAsConst(rects))
            rect->setBrush(QColor(red ? "#e53935" : "#ffeb3b"));
    });
    PaintCounter barePaints(view.viewport());

    std::printf("screen ticks, %d appearance rectangles, %d timer items, %d turns of %d s\n", items, TimerItems, turns,
                seconds);
    std::vector<double> panelCpus, bareCpus, ratios;
    // Both sides live in the one GUI thread whose CPU time is measured. So a turn shows one view
    // and runs its timer, then stops and hides it before the other starts; otherwise the work of
    // one would be charged to the other.
    for (int turn = 0; turn < turns; ++turn) {
        view.hide();
        window->show();
        changer.start(100);
        // Showing the window and its first paints cost CPU time that does not belong to steady
        // running. This second absorbs them and its result is dropped.
        runFor(1);   // settle
        // Counters go to zero after the settling second and are copied right after the measured
        // run, before the window is hidden, so they cover the same span as the CPU figure.
        panelPaints.paints = 0;
        timeouts = 0;
        const double panelCpu = runFor(seconds);
        const int panelRepaints = panelPaints.paints;
        const int panelTimeouts = timeouts;
        changer.stop();
        window->hide();

        view.show();
        // At 1000 ms a turn of 5 s holds about five colour swaps, each touching every rectangle.
        swapper.start(1000);
        runFor(1);
        barePaints.paints = 0;
        const double bareCpu = runFor(seconds);
        swapper.stop();
        // Guards against division by zero. For example, 18 ms plain and 30 ms panel give 0.60,
        // which meets the goal.
        const double ratio = panelCpu > 0 ? bareCpu / panelCpu : 0;
        std::printf("  turn %d (load average %.2f): panel %.1f ms CPU/s, %.1f repaints/s, %.1f timeouts/s;"
                    " plain view %.1f ms CPU/s, %.1f repaints/s; bare/panel %.2f\n",
                    turn + 1, loadAverageNow(), panelCpu, double(panelRepaints) / seconds,
                    double(panelTimeouts) / seconds, bareCpu, double(barePaints.paints) / seconds, ratio);
        panelCpus.push_back(panelCpu);
        bareCpus.push_back(bareCpu);
        ratios.push_back(ratio);
    }
    const double panelMedian = median(panelCpus);
    // The median is taken over the ratios of single turns and not from the two medians, because
    // the two halves of a turn ran close together under similar load.
    const double ratioMedian = median(ratios);
    std::printf("medians (load average %.2f):\n", loadAverageNow());
    std::printf("  panel GUI thread: %.1f ms CPU per second   goal < %.0f ms: %s\n", panelMedian, GoalMsPerSecond,
                panelMedian < GoalMsPerSecond ? "met" : "MISSED");
    std::printf("  plain view, colours swapped by a 1000 ms timer: %.1f ms CPU per second\n", median(bareCpus));
    std::printf("  bare / panel: %.2f   goal >= %.1f: %s\n", ratioMedian, GoalRatio,
                ratioMedian >= GoalRatio ? "met" : "MISSED");
    hmi.close();
    // The exit code stays 0 when a goal is missed; only a project that does not open gives 1.
    return 0;
}
