// Screen switches: two builder-made screens of N items each (a third
// rectangles, a third captions, a third dynamic lines bound to internal tags
// of the real tag service) switched alternately by ActivateScreenBase, timed
// from the call to the end of the main view's first paint. Beside it, two
// scenes of N plain QGraphicsRectItem / QGraphicsSimpleTextItem /
// QGraphicsLineItem built in code, swapped in a plain QGraphicsView and
// timed alike. Both run on the offscreen platform, turn by turn. The project
// also lists `always` internal tags that no screen shows as always active:
// the tag service evaluates them whatever screen is shown.
//
//   bench_screen_switch [items] [turns] [always]
#include "BenchPanel.h"
#include "LatencyFigures.h"
#include "MainWindow.h"
#include "PaintWatch.h"
#include "ProcessMemory.h"
#include "ProjectJson.h"
#include "ScreenView.h"
#include "../common/LoadAverage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

// Screen 1 is listed without objects, so opening the panel on it leaves A and B to be loaded
// later, inside the timed first activations.
constexpr int StartScreen = 1;
constexpr int ScreenA = 2;
constexpr int ScreenB = 3;
// Both goals are held against medians. The ratio is plain time over panel time, so 0.5 lets the
// panel take up to twice as long: 20 ms plain against 40 ms panel gives 0.50 and still meets it.
constexpr double GoalMs = 100.0;
constexpr double GoalRatio = 0.5;
constexpr int FirstTag = 1;

// Spreads items without random numbers, so that panel and plain scene get the same layout on every
// run. Since 740 is 20 times 37, x takes 20 values from 10 to 713, while y runs through 440 values
// from 10 to 449. Places therefore repeat after 440 items: item 440 lands on item 0 at (10, 10).
QPoint placeOf(int i)
{
    return QPoint(10 + (i * 37) % 740, 10 + (i * 13) % 440);
}

// Item i gets the id firstId + i, and description() builds its caption keys from the same sum, so
// the two must change together. With first ids 100000 and 200000 the screens' ids stay apart up to
// 100000 items.
QJsonArray screenObjects(int items, int firstId, int tags)
{
    QJsonArray objects;
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        QJsonArray props;
        props.append(pair("pos", typed("point", QJsonArray{ p.x(), p.y() })));
        int classId = 10;
        // The remainder picks the kind, and fillPlainScene() uses the same order. The caption
        // texts in description() also count on remainder 1 meaning a caption.
        switch (i % 3) {
        case 0:
            props.append(pair("rect", typed("rect", QJsonArray{ 0, 0, 40, 18 })));
            props.append(pair("pen", typed("pen", QJsonObject{ { "color", "#303030" }, { "width", 1 } })));
            break;
        case 1:
            classId = 13;
            props.append(pair("geometry", typed("rect", QJsonArray{ 0, 0, 50, 18 })));
            props.append(pair("brush", typed("brush", QJsonObject{ { "color", "#101010" } })));
            props.append(pair("penStyle", 0));
            break;
        default:
            classId = 6;
            props.append(pair("line", typed("line", QJsonArray{ 0, 0, 30, 0 })));
            props.append(pair("pen", typed("pen", QJsonObject{ { "color", "#1565c0" }, { "width", 6 } })));
            props.append(pair("isDynamic", true));
            // Lines sit at i = 2, 5, 8 and so on, so i / 3 numbers them 0, 1, 2 and they get tags
            // 1, 2, 3. With 1000 items there are 333 lines and 333 tags, one for each line; both
            // screens use the same tags.
            props.append(pair("x2TagId", FirstTag + (i / 3) % tags));
            break;
        }
        objects.append(QJsonObject{ { "classId", classId }, { "id", firstId + i }, { "props", props } });
    }
    return objects;
}

QJsonObject description(int items, int always)
{
    // One tag for each line. The lower bound of 1 keeps the modulo in screenObjects() from
    // dividing by zero when items is below 3.
    const int tags = std::max(1, items / 3);
    QJsonArray records;
    QJsonArray alwaysActive;
    // One run of ids serves both groups: the first `tags` ids drive the lines and the rest go into
    // the always-active list. With 1000 items and 500 always-active tags, ids 1 to 333 belong to
    // lines and 334 to 833 are always active.
    for (int i = 0; i < tags + always; ++i) {
        records.append(QJsonObject{ { "id", FirstTag + i }, { "name", QStringLiteral("T%1").arg(i) }, { "type", "uint16" },
                                    { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(1000 + i) },
                                    { "initial", QString::number(100 + i % 500) } });
        if (i >= tags)
            alwaysActive.append(FirstTag + i);
    }
    QJsonObject texts;
    // Starts at 1 and steps by 3 to hit just the captions. Item 4 gets the keys 100004_text and
    // 200004_text, both with "Text 4", the string the plain scene shows for the same item.
    for (int i = 1; i < items; i += 3) {
        texts.insert(QStringLiteral("%1_text").arg(100000 + i), QStringLiteral("Text %1").arg(i));
        texts.insert(QStringLiteral("%1_text").arg(200000 + i), QStringLiteral("Text %1").arg(i));
    }
    const QJsonArray screens{
        QJsonObject{ { "id", StartScreen } },
        QJsonObject{ { "id", ScreenA }, { "objects", screenObjects(items, 100000, tags) } },
        QJsonObject{ { "id", ScreenB }, { "objects", screenObjects(items, 200000, tags) } },
    };
    // The name English ties the start language, texts, fonts and language codes together, so a
    // change of name has to be made in each of these places.
    return QJsonObject{
        { "tags", QJsonObject{ { "records", records } } },
        { "screens", screens },
        { "texts", QJsonObject{ { "English", texts } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ pair("DeviceType", 1), pair("StartLanguage", "English") } },
                                  { "alwaysActiveTags", alwaysActive },
                                  { "languageFonts", QJsonObject{ { "English", QJsonObject{ { "family", "Sans" }, { "pixelSize", 12 } } } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" } } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
    };
}

// Builds the plain counterpart with the kinds and places of screenObjects(). The scene owns the
// added items, so no pointers are kept.
void fillPlainScene(QGraphicsScene &scene, int items)
{
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        QGraphicsItem *item = nullptr;
        switch (i % 3) {
        case 0:
            item = scene.addRect(0, 0, 40, 18, QPen(QColor("#303030")), QBrush(Qt::white));
            break;
        case 1:
            item = scene.addSimpleText(QStringLiteral("Text %1").arg(i));
            break;
        default:
            // The end point is in item coordinates and setPos() moves the item afterwards, so
            // subtracting p.x() puts the end at scene x 100 + i % 500. Item 2 stands at x 84 and
            // gets length 18, ending at 102; item 17 stands at 639 and gets -522, so it runs left
            // to 117.
            item = scene.addLine(0, 0, 100 + i % 500 - p.x(), 0, QPen(QColor("#1565c0"), 6));
            break;
        }
        item->setPos(p);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks the platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 3 items gives one of each kind, and at least 2 turns shows both screens. atoi()
    // yields 0 for text that is no number, which the lower bounds then catch.
    const int items = argc > 1 ? std::max(3, atoi(argv[1])) : 1000;
    const int turns = argc > 2 ? std::max(2, atoi(argv[2])) : 200;
    const int always = argc > 3 ? std::max(0, atoi(argv[3])) : 500;

    BenchPanel hmi;
    if (!hmi.open(description(items, always), StartScreen))
        return 1;
    MainWindow *window = hmi.window();
    window->show();
    PaintWatch panelPaint(window->mainView()->viewport());
    const auto noPaint = [](const char *what) {
        std::fprintf(stderr, "no paint of %s within %lld ms\n", what, PaintWatch::kPaintLimitMs);
        return 1;
    };
    // Waits for the start screen's paint first, so that it cannot be taken for the paint of the
    // first timed activation.
    if (!panelPaint.waitForPaint())
        return noPaint("the start screen");


    // First loads: each big screen is loaded by its first activation.
    const long rssBefore = residentKib();
    QElapsedTimer clock;
    std::vector<double> firstLoads;
    // The order matters: B must be the last one shown, because the plain view starts on B and the
    // turns below begin with A.
    for (int id : { ScreenA, ScreenB }) {
        clock.start();
        window->ActivateScreenBase(QString::number(id));
        if (!panelPaint.waitForPaint())
            return noPaint("a first screen");
        firstLoads.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    // Read before the plain scenes are built, so their items do not count towards the panel's
    // memory.
    const long rssAfter = residentKib();

    QGraphicsScene plainA(0, 0, 800, 480);
    QGraphicsScene plainB(0, 0, 800, 480);
    fillPlainScene(plainA, items);
    fillPlainScene(plainB, items);
    QGraphicsView plainView;
    plainView.setFixedSize(800, 480);
    plainView.setScene(&plainB);   // as the panel, which ends its first loads on B
    plainView.show();
    PaintWatch plainPaint(plainView.viewport());
    if (!plainPaint.waitForPaint())
        return noPaint("the plain view");


    std::vector<double> panel;
    std::vector<double> plain;
    for (int turn = 0; turn < turns; ++turn) {
        // Even turns go to A and odd turns to B, so each turn leaves the screen shown before it.
        // The same flag picks the plain scene, which keeps both sides in step.
        const bool toB = turn % 2 == 1;   // the first loads ended on B
        clock.start();
        window->ActivateScreenBase(QString::number(toB ? ScreenB : ScreenA));
        if (!panelPaint.waitForPaint())
            return noPaint("a switched screen");
        panel.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.start();
        plainView.setScene(toB ? &plainB : &plainA);
        if (!plainPaint.waitForPaint())
            return noPaint("a plain scene");
        plain.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    const double panelMedian = middleOf(panel);
    const double plainMedian = middleOf(plain);
    const double ratio = panelMedian > 0 ? plainMedian / panelMedian : 0;
    std::printf("screen switch, %d items per screen, %d always-active tags, %d switches\n", items, always, turns);
    std::printf("  panel (ActivateScreenBase to painted): median %.2f ms, p99 %.2f ms   goal < %.0f ms: %s\n",
                panelMedian, percentile99(panel), GoalMs, panelMedian < GoalMs ? "met" : "MISSED");
    std::printf("  plain QGraphicsView (setScene to painted): median %.2f ms, p99 %.2f ms\n", plainMedian,
                percentile99(plain));
    std::printf("  bare / panel: %.2f   goal >= %.1f: %s\n", ratio, GoalRatio, ratio >= GoalRatio ? "met" : "MISSED");
    std::printf("  first load and show: %.1f ms and %.1f ms\n", firstLoads[0], firstLoads[1]);
    // The growth covers both screens, hence the division by 2 * items: 20000 kB with 1000 items
    // per screen is 10 kB per item.
    std::printf("  resident memory of both screens: %ld kB, %.2f kB per item\n", rssAfter - rssBefore,
                double(rssAfter - rssBefore) / double(2 * items));
    hmi.close();
    printLoadAverage();
    // A missed goal shows only in the printed text. The exit code is 1 when the project does not
    // open or a paint does not come.
    return 0;
}
