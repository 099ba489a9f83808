// Display items: two builder-made screens of N items each, a seventh each of
// ellipses, Bezier curves, polygons, polylines, static texts (half framed, a
// tenth running), pictures (SVG, PNG, WMF, EMF) and gauges bound to internal
// tags of the real tag service. It times (a) a value change: every gauge's
// tag set, from the call to the end of the main view's paint, and (b) a
// screen switch by ActivateScreenBase to the end of the first paint. Beside
// it, a plain QGraphicsView of QGraphicsEllipseItem, QGraphicsPathItem,
// QGraphicsPolygonItem, QGraphicsSimpleTextItem and QGraphicsPixmapItem,
// with per gauge a dial pixmap, a needle polygon and a value text turned and
// set per change. Offscreen, turn by turn.
//
//   bench_display_items [items] [turns]
#include "../common/LoadAverage.h"
#include "BenchPanel.h"
#include "HMIService.h"
#include "LatencyFigures.h"
#include "MainWindow.h"
#include "PaintWatch.h"
#include "ProjectJson.h"
#include "ScreenView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

// The start screen is described without objects, so both item screens are still unloaded when
// their first activation is timed.
constexpr int StartScreen = 1;
constexpr int ScreenA = 2;
constexpr int ScreenB = 3;
constexpr double SwitchGoalMs = 100.0;
// Factor on the plain view's 99th percentile: if that is 10 ms, the panel's may reach 12 ms.
constexpr double ChangeTailGoal = 1.2;
constexpr double GoalRatio = 0.5;
constexpr int FirstTag = 1;
const char *const Pictures[] = { "p.svg", "p.png", "red.wmf", "red.emf" };

// Both the panel's screens and the plain scenes place item i here, so the two sides overlap their
// items alike. x stays in 10..709 and y in 10..409; item 20 gives 740 % 700 = 40 and 260, so the
// point (50, 270).
QPoint placeOf(int i)
{
    return QPoint(10 + (i * 37) % 700, 10 + (i * 13) % 400);
}

// Equals the number of indexes below items with i % 7 == 6, the gauge case: 1000 items give 142.
// The lower bound of 1 keeps the modulo in screenObjects from dividing by zero.
int gaugesOf(int items)
{
    return std::max(1, items / 7);
}

// Builds one screen's objects, the kind chosen by i % 7 in the same order as fillPlainScene; a
// kind changed here must be changed there too or the comparison is uneven. Object ids run from
// firstId, and the static texts are looked up by these ids in description().
QJsonArray screenObjects(int items, int firstId)
{
    QJsonArray objects;
    const QJsonArray pen = pair("pen", typed("pen", QJsonObject{ { "color", "#303030" }, { "width", 2 } }));
    int gauge = 0;
    int text = 0;
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        QJsonArray props;
        props.append(pair("pos", typed("point", QJsonArray{ p.x(), p.y() })));
        // The value for case 0; the other cases overwrite it.
        int classId = 9;
        switch (i % 7) {
        case 0:
            props.append(pair("rect", typed("rect", QJsonArray{ 0, 0, 40, 30 })));
            props.append(pair("spanangle", 2880));
            props.append(pen);
            break;
        case 1:
            classId = 11;
            props.append(pen);
            props.append(pair("points", typed("polygoni", QJsonArray{ QJsonArray{ 0, 30 }, QJsonArray{ 10, 0 },
                                                                       QJsonArray{ 30, 0 }, QJsonArray{ 40, 30 } })));
            break;
        case 2:
        case 3:
            // Both kinds get the same five points and differ only in the class.
            classId = i % 7 == 2 ? 8 : 7;
            props.append(pen);
            props.append(pair("points", typed("polygoni", QJsonArray{ QJsonArray{ 0, 0 }, QJsonArray{ 30, 0 }, QJsonArray{ 30, 30 },
                                                                       QJsonArray{ 0, 30 }, QJsonArray{ 15, 10 } })));
            break;
        case 4:
            classId = 13;
            props.append(pair("geometry", typed("rect", QJsonArray{ 0, 0, 60, 20 })));
            props.append(pair("brush", typed("brush", QJsonObject{ { "color", "#101010" } })));
            props.append(pair("penStyle", 0));
            // text counts the static texts, not the items, so frames fall on texts 0, 2, 4 and the
            // direction on texts 0, 10, 20. Each text with a direction is therefore framed as
            // well: item 4 is text 0, item 74 is text 10.
            if (text % 2 == 0)
                props.append(pair("styleSheet", "QSSLabel{\nborder: 1px solid #00ff00;\n}"));
            if (text % 10 == 0)
                props.append(pair("direction", 1));
            ++text;
            break;
        case 5:
            classId = 14;
            props.append(pair("geometry", typed("rect", QJsonArray{ 0, 0, 40, 30 })));
            // i / 7 numbers the pictures, so items 5, 12, 19 and 26 take the four names in turn.
            // The names must match the image list in description().
            props.append(pair("pixmapName", QString::fromLatin1(Pictures[(i / 7) % 4])));
            break;
        default:
            classId = 29;
            props.append(pair("geometry", typed("rect", QJsonArray{ 0, 0, 80, 80 })));
            // Gauge k is bound to tag FirstTag + k. Both screens count from zero, so they share
            // the same tags, and one round of tag changes serves whichever of them is shown.
            props.append(pair("tagId", FirstTag + gauge % gaugesOf(items)));
            ++gauge;
            break;
        }
        objects.append(QJsonObject{ { "classId", classId }, { "id", firstId + i }, { "props", props } });
    }
    return objects;
}

// Encodes a PNG in memory, in the 40 by 30 size of the picture objects and with the colour of the
// plain scene's pixmap.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts together the whole project for BenchPanel::open. The SVG and the PNG are embedded as
// base64, while the metafiles are named by path, so they must be written before the project is
// opened.
QJsonObject description(int items, const QString &metafiles)
{
    const int tags = gaugesOf(items);
    QJsonArray records;
    // One tag per gauge, with ids following on from FirstTag as screenObjects expects and an
    // address of its own for each.
    for (int i = 0; i < tags; ++i)
        records.append(QJsonObject{ { "id", FirstTag + i }, { "name", QStringLiteral("T%1").arg(i) }, { "type", "uint16" },
                                    { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(1000 + i) },
                                    { "initial", "0" } });
    QJsonObject texts;
    // Starts at 4 and steps by 7 to meet exactly the static texts of screenObjects. The key is the
    // object's id plus "_text": item 11 gets "100011_text" on screen A and "200011_text" on screen
    // B. The two bases must equal the firstId values passed for the screens below.
    for (int i = 4; i < items; i += 7) {
        texts.insert(QStringLiteral("%1_text").arg(100000 + i), QStringLiteral("Text %1").arg(i));
        texts.insert(QStringLiteral("%1_text").arg(200000 + i), QStringLiteral("Text %1").arg(i));
    }
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                           "<rect width='40' height='30' rx='6' fill='#1565c0'/></svg>";
    const QJsonArray images{
        QJsonObject{ { "name", "p.svg" }, { "bytes", QString::fromLatin1(svg.toBase64()) } },
        QJsonObject{ { "name", "p.png" }, { "bytes", QString::fromLatin1(pngBytes().toBase64()) } },
        QJsonObject{ { "name", "red.wmf" }, { "file", metafiles + QStringLiteral("/red.wmf") } },
        QJsonObject{ { "name", "red.emf" }, { "file", metafiles + QStringLiteral("/red.emf") } },
    };
    const QJsonArray screens{
        QJsonObject{ { "id", StartScreen } },
        QJsonObject{ { "id", ScreenA }, { "objects", screenObjects(items, 100000) } },
        QJsonObject{ { "id", ScreenB }, { "objects", screenObjects(items, 200000) } },
    };
    // The language name is the key that joins the texts, the fonts and the codes to the start
    // language, so it has to be spelled alike in all of them.
    return QJsonObject{
        { "tags", QJsonObject{ { "records", records } } },
        { "screens", screens },
        { "images", images },
        { "texts", QJsonObject{ { "English", texts } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ pair("DeviceType", 1), pair("StartLanguage", "English") } },
                                  { "languageFonts", QJsonObject{ { "English", QJsonObject{ { "family", "Sans" }, { "pixelSize", 12 } } } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" } } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
    };
}

// One turn's figures as they come, with the load they were taken under.
void printTurn(const char *what, int turn, double panel, double plain)
{
    // Stays zero if the load average can't be read.
    double load[1] = {};
    getloadavg(load, 1);
    std::printf("  %s turn %3d: panel %7.2f ms   plain %7.2f ms   load %.1f\n", what, turn + 1, panel, plain, load[0]);
    std::fflush(stdout);
}

// The plain counterpart of a gauge: a dial pixmap, a needle and a value text.
struct PlainGauge
{
    // Neither pointer owns its item: both are children of the dial's pixmap item, which belongs to
    // the scene, so they are valid only while that scene lives.
    QGraphicsPolygonItem *needle = nullptr;
    QGraphicsSimpleTextItem *value = nullptr;
};

// Drawn once per scene and shared by its gauges, so a value change repaints the dial from a ready
// pixmap and doesn't draw the ticks again.
QPixmap plainDial()
{
    QPixmap dial(80, 80);
    dial.fill(Qt::transparent);
    QPainter painter(&dial);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.drawEllipse(1, 1, 78, 78);
    // 21 ticks, 12 degrees apart, from 150 to 390 degrees. This is the same 240 degree sweep that
    // the needle makes for values 0 to 320 in the change loop.
    for (int k = 0; k <= 20; ++k) {
        painter.save();
        painter.translate(40, 40);
        painter.rotate(150 + k * 12);
        painter.drawLine(30, 0, 36, 0);
        painter.restore();
    }
    return dial;
}

// Adds the plain counterpart of each object in screenObjects. The scene takes ownership of the
// items; the parts of a gauge that change are appended to gauges.
void fillPlainScene(QGraphicsScene &scene, int items, std::vector<PlainGauge> *gauges)
{
    const QPixmap dial = plainDial();
    QPixmap picture(40, 30);
    picture.fill(Qt::darkCyan);
    QPainterPath curve(QPointF(0, 30));
    curve.cubicTo(10, 0, 30, 0, 40, 30);
    const QPolygonF shape(QVector<QPointF>{ { 0, 0 }, { 30, 0 }, { 30, 30 }, { 0, 30 }, { 15, 10 } });
    const QPen pen(QColor("#303030"), 2);
    for (int i = 0; i < items; ++i) {
        const QPoint p = placeOf(i);
        QGraphicsItem *item = nullptr;
        switch (i % 7) {
        case 0: item = scene.addEllipse(0, 0, 40, 30, pen, QBrush(Qt::white)); break;
        case 1: item = scene.addPath(curve, pen); break;
        case 2: item = scene.addPolygon(shape, pen, QBrush(Qt::white)); break;
        // A polygon added to a path is left open, so the last point isn't joined to the first, and
        // without a brush nothing is filled. That makes it a polyline, unlike the case above.
        case 3: item = scene.addPath([&shape] { QPainterPath path; path.addPolygon(shape); return path; }(), pen); break;
        case 4: item = scene.addSimpleText(QStringLiteral("Text %1").arg(i)); break;
        case 5: item = scene.addPixmap(picture); break;
        default: {
            item = scene.addPixmap(dial);
            PlainGauge gauge;
            // With the dial as parent, the needle and the text move with it and are deleted with
            // it. The needle's points lie around its own origin, which is set on the dial's
            // centre, so setRotation turns it about that centre.
            gauge.needle = new QGraphicsPolygonItem(QPolygonF(QVector<QPointF>{ { -2, 0 }, { 0, -30 }, { 2, 0 } }), item);
            gauge.needle->setBrush(QColor(232, 96, 26));
            gauge.needle->setPen(Qt::NoPen);
            gauge.needle->setPos(40, 40);
            gauge.value = new QGraphicsSimpleTextItem(QStringLiteral("0"), item);
            gauge.value->setPos(32, 55);
            gauges->push_back(gauge);
            break;
        }
        }
        // Shapes are built around their local origin and placed only here, which carries a gauge's
        // children along.
        item->setPos(p);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, since the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Seven items are the least that hold one of every kind. Text that isn't a number reads as 0
    // and so falls back to this minimum; two turns are the least that switch to both screens.
    const int items = argc > 1 ? std::max(7, atoi(argv[1])) : 1000;
    const int turns = argc > 2 ? std::max(2, atoi(argv[2])) : 100;

    QTemporaryDir metafiles;
    // Blocks until the script ends. A script that can't start or crashes gives a negative result,
    // so it ends the run here just as a failing exit code does.
    if (QProcess::execute(QStringLiteral("python3"), { QStringLiteral(PANEL_METAFILE_MAKER), metafiles.path() }) != 0) {
        std::fprintf(stderr, "cannot write the metafiles\n");
        return 1;
    }
    BenchPanel hmi;
    if (!hmi.open(description(items, metafiles.path()), StartScreen))
        return 1;
    MainWindow *window = hmi.window();
    window->show();
    // A graphics view paints on its viewport, so that widget is watched and not the view itself.
    PaintWatch panelPaint(window->mainView()->viewport());
    // Returns the exit code, so a caller can report and leave main in one statement.
    const auto noPaint = [](const char *what) {
        std::fprintf(stderr, "no paint of %s within %lld ms\n", what, PaintWatch::kPaintLimitMs);
        return 1;
    };
    // The start screen's paint must be over before the first clock starts, or it could be taken
    // for the paint of screen A.
    if (!panelPaint.waitForPaint())
        return noPaint("the start screen");

    QElapsedTimer clock;
    std::vector<double> firstLoads;
    // First activations are timed apart from the switches of part (b), so loading doesn't enter
    // their median. The order matters: it leaves screen B shown, which part (a) changes and part
    // (b) first switches away from.
    for (int id : { ScreenA, ScreenB }) {
        clock.start();
        window->ActivateScreenBase(QString::number(id));
        if (!panelPaint.waitForPaint())
            return noPaint("a first screen");
        firstLoads.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    std::vector<PlainGauge> plainGauges;
    // Takes the gauges of plain scene A, which are never changed: part (a) runs on scene B alone,
    // as on the panel.
    std::vector<PlainGauge> unused;
    QGraphicsScene plainA(0, 0, 800, 480);
    QGraphicsScene plainB(0, 0, 800, 480);
    fillPlainScene(plainA, items, &unused);
    fillPlainScene(plainB, items, &plainGauges);
    QGraphicsView plainView;
    plainView.setFixedSize(800, 480);
    // Scene B is shown first to match the panel's current screen. The view doesn't own its scenes;
    // they are declared before it and so outlive it.
    plainView.setScene(&plainB);
    plainView.show();
    PaintWatch plainPaint(plainView.viewport());
    if (!plainPaint.waitForPaint())
        return noPaint("the plain view");

    // (a) value changes on screen B.
    HMIService *service = HMIService::getHMIService();
    const int tags = gaugesOf(items);
    std::vector<double> panelChange;
    std::vector<double> plainChange;
    for (int turn = 0; turn < turns; ++turn) {
        // Gives 10 to 309, inside the dial's 0 to 320, and differs from the turn before, so there
        // is something to repaint: 10, 47, 84 and so on, with 306 followed by 43.
        const int value = 10 + (turn * 37) % 300;
        clock.start();
        // The clock covers setting all the tags as well as the wait for the paint.
        for (int t = 0; t < tags; ++t)
            service->setTagValue(FirstTag + t, value, 0, 0, true, true, 0, false);
        if (!panelPaint.waitForPaint())
            return noPaint("a value change");
        panelChange.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.start();
        for (PlainGauge &gauge : plainGauges) {
            // Maps 0..320 to -120..120 degrees, with 0 pointing straight up: 160 stands upright
            // and 10 gives -112.5.
            gauge.needle->setRotation(-120 + value * 240.0 / 320.0);
            gauge.value->setText(QString::number(value));
        }
        if (!plainPaint.waitForPaint())
            return noPaint("a plain value change");
        plainChange.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Printed after both clocks are read, so the output costs neither side any time.
        printTurn("(a)", turn, panelChange.back(), plainChange.back());
    }

    // (b) screen switches.
    std::vector<double> panel;
    std::vector<double> plain;
    for (int turn = 0; turn < turns; ++turn) {
        // Even turns go to A and odd ones to B. As part (a) ends with B shown on both sides, each
        // turn is a real change of screen.
        const bool toB = turn % 2 == 1;
        clock.start();
        window->ActivateScreenBase(QString::number(toB ? ScreenB : ScreenA));
        if (!panelPaint.waitForPaint())
            return noPaint("a switched screen");
        panel.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.start();
        // Both plain scenes are already built, so this times only the exchange and the paint.
        plainView.setScene(toB ? &plainB : &plainA);
        if (!plainPaint.waitForPaint())
            return noPaint("a plain scene");
        plain.push_back(double(clock.nsecsElapsed()) / 1e6);
        printTurn("(b)", turn, panel.back(), plain.back());
    }

    // A value change is judged against the plain view of the same run, which
    // meets the same machine: no slower at the median, a tail at most 1.2
    // times its own. A switch keeps its absolute bound and its ratio.
    const auto judgeChange = [](const std::vector<double> &ours, const std::vector<double> &bare) {
        const double m = middleOf(ours);
        const double b = middleOf(bare);
        const double p = percentile99(ours);
        const double q = percentile99(bare);
        // Both conditions must hold, and equal medians pass. The verdict uses the times
        // themselves; the quotients below are only for printing and are guarded against a zero
        // divisor.
        const bool met = m <= b && p <= ChangeTailGoal * q;
        std::printf("  (a) value change, tags set to painted\n");
        std::printf("    panel: median %.2f ms, p99 %.2f ms\n", m, p);
        std::printf("    plain QGraphicsView: median %.2f ms, p99 %.2f ms\n", b, q);
        std::printf("    panel / plain: median %.3f (goal <= 1.00), p99 %.3f (goal <= %.2f): %s\n", b > 0 ? m / b : 0,
                    q > 0 ? p / q : 0, ChangeTailGoal, met ? "met" : "MISSED");
        return met;
    };
    const auto judgeSwitch = [](const std::vector<double> &ours, const std::vector<double> &bare) {
        const double m = middleOf(ours);
        const double b = middleOf(bare);
        // Plain over panel, so higher is better here, the reverse of the quotients in part (a). At
        // 0.5 the panel may take twice the plain view's time: 20 ms against 12 ms gives 0.60 and
        // passes. A panel median of zero gives 0 and counts as missed.
        const double ratio = m > 0 ? b / m : 0;
        const bool met = m < SwitchGoalMs && ratio >= GoalRatio;
        std::printf("  (b) screen switch, ActivateScreenBase to painted\n");
        std::printf("    panel: median %.2f ms, p99 %.2f ms   goal < %.1f ms: %s\n", m, percentile99(ours),
                    SwitchGoalMs, m < SwitchGoalMs ? "met" : "MISSED");
        std::printf("    plain QGraphicsView: median %.2f ms, p99 %.2f ms\n", b, percentile99(bare));
        std::printf("    bare / panel: %.2f   goal >= %.1f: %s\n", ratio, GoalRatio, ratio >= GoalRatio ? "met" : "MISSED");
        return met;
    };
    std::printf("display items, %d items per screen (%d gauges), %d turns\n", items, tags, turns);
    // Both judgements are stored before they are combined, because calling them inside the &&
    // would skip the second one's printout when the first is missed.
    const bool changeMet = judgeChange(panelChange, plainChange);
    const bool switchMet = judgeSwitch(panel, plain);
    std::printf("  first load and show: %.1f ms and %.1f ms\n", firstLoads[0], firstLoads[1]);
    printLoadAverage();
    std::printf("goal: %s\n", changeMet && switchMet ? "met" : "missed");
    hmi.close();
    // A missed goal is only printed; the exit code 1 is kept for runs that couldn't be measured.
    return 0;
}
