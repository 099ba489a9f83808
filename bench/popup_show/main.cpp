// Popup show: a builder-made non-modal popup of N items (rectangles and
// captions) shown by ShowPopup("5,-1,-1") and timed from the call to the
// first paint of its view at full size (the dialog takes its size 50 ms
// after it shows), first show and re-shows, hidden by HidePopup between
// turns. Beside it, a bare QDialog holding a QGraphicsView of N plain items,
// shown and hidden alike. Offscreen platform, turn by turn.
//
//   bench_popup_show [items] [turns]
#include "BenchPanel.h"
#include "LatencyFigures.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "PaintWatch.h"
#include "ProjectJson.h"
#include "ScreenDialog.h"
#include "ScreenView.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

// This one id goes into the screen description and into ShowPopup, HidePopup and ownPopupDialog,
// so all of them address the same popup.
constexpr int Popup = 5;
constexpr double GoalMedianMs = 100.0;
// Subtracted from the panel's median before the ratio is taken; it has to match the dialog's own
// sizing delay, or the comparison with the bare dialog is skewed.
constexpr double SizingDelayMs = 50.0;
constexpr double GoalRatio = 2.0;
// Shared by the popup's scene, the bare view's fixed size and the size the panel's paint is waited
// for, so both sides draw the same area.
const QSize kPopupSize(400, 300);

// The remainders keep x in 5..344 and y in 5..274, so a 50 by 18 item still ends inside the 400 by
// 300 popup. Item 10 lands at (35, 135): 370 % 340 + 5 and 130 % 270 + 5.
QPoint placeOf(int i)
{
    return QPoint(5 + (i * 37) % 340, 5 + (i * 13) % 270);
}

// Even indexes become pen-drawn rectangles and odd ones captions, the same alternation and places
// as the bare scene in main, so a change to one mix needs the same change in the other.
QJsonObject description(int items)
{
    QJsonArray objects;
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        QJsonArray props{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })) };
        int classId = 10;
        if (i % 2 == 0) {
            props.append(pair("rect", typed("rect", QJsonArray{ 0, 0, 40, 18 })));
            props.append(pair("pen", typed("pen", QJsonObject{ { "color", "#303030" }, { "width", 1 } })));
        } else {
            classId = 13;
            props.append(pair("geometry", typed("rect", QJsonArray{ 0, 0, 50, 18 })));
        }
        objects.append(QJsonObject{ { "classId", classId }, { "id", 1000 + i }, { "props", props } });
    }
    const QJsonArray scene{ pair("isModal", false), pair("isTitleEnabled", false),
                            pair("sceneRect", typed("rect", QJsonArray{ 0, 0, kPopupSize.width(), kPopupSize.height() })) };
    const QJsonArray screens{ QJsonObject{ { "id", 1 } },
                              QJsonObject{ { "id", Popup }, { "popup", true }, { "scene", scene }, { "objects", objects } } };
    return QJsonObject{ { "screens", screens } };
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is no number gives 0 from atoi and is raised to 2, which leaves at least one
    // rectangle and one caption.
    const int items = argc > 1 ? std::max(2, atoi(argv[1])) : 200;
    const int turns = argc > 2 ? std::max(2, atoi(argv[2])) : 100;

    BenchPanel hmi;
    if (!hmi.open(description(items)))
        return 1;
    MainWindow *window = hmi.window();
    window->show();
    // Lets the main window's own show events run before the clock starts.
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    window->ShowPopup(QStringLiteral("%1,-1,-1").arg(Popup));
    ScreenDialog *dialog = window->ownPopupDialog(Popup);
    if (!dialog) {
        std::fprintf(stderr, "the popup has no dialog\n");
        return 1;
    }
    // The view paints on its viewport, so that is the widget to watch. It can be had only after
    // ShowPopup, hence the clock is already running here.
    PaintWatch panelPaint(dialog->view()->viewport());
    if (!panelPaint.waitForPaint(kPopupSize)) {
        std::fprintf(stderr, "no full-size paint of the popup\n");
        return 1;
    }
    const double firstShow = double(clock.nsecsElapsed()) / 1e6;

    QDialog bare;
    auto *layout = new QVBoxLayout(&bare);
    layout->setContentsMargins(0, 0, 0, 0);
    QGraphicsScene scene(0, 0, kPopupSize.width(), kPopupSize.height());
    for (int i = 0; i < items; ++i) {
        // The two calls return different item types, so one branch is cast to their common base
        // for the conditional to compile.
        QGraphicsItem *item = i % 2 == 0 ? static_cast<QGraphicsItem *>(scene.addRect(0, 0, 40, 18, QPen(QColor("#303030"))))
                                         : scene.addSimpleText(QStringLiteral("Text %1").arg(i));
        item->setPos(placeOf(i));
    }
    auto *view = new QGraphicsView(&scene);
    view->setFrameShape(QFrame::NoFrame);
    view->setFixedSize(kPopupSize);
    layout->addWidget(view);
    PaintWatch barePaint(view->viewport());

    std::vector<double> panel;
    std::vector<double> plain;
    for (int turn = 0; turn < turns; ++turn) {
        // Hiding and its pending events are finished before the clock restarts, so a sample covers
        // only the show.
        window->HidePopup(QString::number(Popup));
        QCoreApplication::processEvents();
        clock.start();
        window->ShowPopup(QStringLiteral("%1,-1,-1").arg(Popup));
        if (!panelPaint.waitForPaint(kPopupSize))
            return 1;
        panel.push_back(double(clock.nsecsElapsed()) / 1e6);

        bare.hide();
        QCoreApplication::processEvents();
        clock.start();
        bare.show();
        // The view's size was fixed before the dialog is shown, so no particular size is asked
        // for, unlike the panel's wait.
        if (!barePaint.waitForPaint(QSize()))
            return 1;
        plain.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double panelMedian = middleOf(panel);
    const double plainMedian = middleOf(plain);
    // With medians of 60 ms and 5 ms this is (60 - 50) / 5 = 2.0, just within the goal. A zero
    // bare median gives 0 instead of a division by zero.
    const double ratio = plainMedian > 0 ? (panelMedian - SizingDelayMs) / plainMedian : 0;
    std::printf("popup show, %d items, %d re-shows (load average %.2f)\n", items, turns, loadAverageNow());
    std::printf("  panel first show to full-size paint: %.2f ms\n", firstShow);
    // Goals are only reported: a missed one still exits with 0, while 1 means that the panel did
    // not open, the dialog was absent or a paint did not come.
    std::printf("  panel re-show (ShowPopup to full-size paint): median %.2f ms, p99 %.2f ms   goal median < %.0f ms: %s\n",
                panelMedian, percentile99(panel), GoalMedianMs, panelMedian < GoalMedianMs ? "met" : "MISSED");
    std::printf("  bare QDialog with a QGraphicsView (show to paint): median %.2f ms, p99 %.2f ms\n", plainMedian,
                percentile99(plain));
    std::printf("  (panel - %.0f ms) / bare: %.2f   goal <= %.1f: %s\n", SizingDelayMs, ratio, GoalRatio,
                ratio <= GoalRatio ? "met" : "MISSED");
    hmi.close();
    return 0;
}
