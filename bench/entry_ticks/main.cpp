// Entry ticks: a builder-made screen of 100 string fields running their text
// as a marquee (a step of 3 px per 250 ms tick), 100 date-time fields showing
// the clock (caught up on the 100 ms tick) and 50 picture fields on a tag that
// a 100 ms timer changes, run by the main window's real ticks on the
// offscreen platform. Beside it, in the same run, a plain QGraphicsView of 200
// QGraphicsSimpleTextItems (100 moved 3 px every 250 ms, 100 re-texted with the
// time when its second changes, looked at every 100 ms) and 50
// QGraphicsPixmapItems whose pictures a 100 ms timer swaps. Measured: CPU time
// of the GUI thread per second (CLOCK_THREAD_CPUTIME_ID). The two alternate
// turn by turn; every turn is printed with the load average, then the median
// of the per-turn ratios. Goal: panel at most twice the plain view.
//
//   bench_entry_ticks [seconds per turn] [turns]
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "EventLoopCpu.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "PaintCounter.h"
#include "ProjectJson.h"
#include "ScreenView.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

// The ids tie three places together: the tag records, the tagId of the fields, and the setTagValue
// calls in main.
constexpr int TextTag = 1;
constexpr int PictureTag = 2;
constexpr int Marquees = 100;
constexpr int Clocks = 100;
constexpr int Pictures = 50;
constexpr int PictureList = 10;
// Number of colours, list entries, images and pixmaps alike; the picture tag must stay below it,
// as the list has no entry for a higher value.
constexpr int PictureCount = 3;
constexpr double GoalRatio = 2.0;
const char *const MarqueeText = "Marquee 0123456789";
const QColor PictureColours[PictureCount] = { QColor("#43a047"), QColor("#e53935"), QColor("#1e88e5") };

// Five columns 158 px apart and 20 rows 12 px apart. Field 99 lands in column 4, row 19, at (637,
// 233), and ends just above y = 245, where the clocks start.
QRect marqueePlace(int i)
{
    return QRect(5 + (i % 5) * 158, 5 + (i / 5) * 12, 150, 11);
}

QRect clockPlace(int i)
{
    return QRect(5 + (i % 5) * 158, 245 + (i / 5) * 10, 150, 9);
}

// Two rows of 25, the second above the first: picture 24 is at (749, 450) and picture 25 at (5,
// 420).
QRect picturePlace(int i)
{
    return QRect(5 + (i % 25) * 31, 450 - (i / 25) * 30, 28, 28);
}

// Drawn once for both sides, so the panel's fields and the plain pixmaps show the same pixels.
QImage picture(int k)
{
    QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the fill also leaves the corners around the disc
    // transparent, so both sides have to blend.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(PictureColours[k]);
    painter.drawEllipse(2, 2, 24, 24);
    return image;
}

// Joins a graphic list entry to its image; both are written with this name in description().
QString pictureName(int k)
{
    return QStringLiteral("entry%1.png").arg(k);
}

// The place goes into pos and only the size into geometry, whose origin stays at 0, 0. The font
// matches the one Bare sets, so both sides lay out the same glyphs.
QJsonArray placed(const QRect &r)
{
    return QJsonArray{ pair("pos", typed("point", QJsonArray{ r.x(), r.y() })),
                       pair("geometry", typed("rect", QJsonArray{ 0, 0, r.width(), r.height() })),
                       pair("font", typed("font", QJsonObject{ { "family", "Droid Sans Fallback" }, { "pixelSize", 8 } })),
                       pair("backgroundColor", typed("color", "#ffffff")) };
}

// Takes the array by value and returns the extended copy. Each pair is appended as one nested
// element, so its own items are not spliced into the list.
QJsonArray with(QJsonArray props, std::initializer_list<QJsonArray> more)
{
    for (const QJsonArray &p : more)
        props.append(p);
    return props;
}

// Builds the whole project in memory: fields, tags, picture list and images. The field ids start
// at 1000, 2000 and 3000, so the three kinds cannot collide.
QJsonObject description()
{
    QJsonArray objects;
    // offsetSpeed 3 is the same step that Bare::stepMarquees takes, and maxLength 20 leaves room
    // for the 18 characters of MarqueeText.
    for (int i = 0; i < Marquees; ++i)
        objects.append(QJsonObject{ { "classId", 16 }, { "id", 1000 + i },
                                    { "props", with(placed(marqueePlace(i)), { pair("editMode", 2), pair("maxLength", 20),
                                                                               pair("direction", 2), pair("offsetSpeed", 3),
                                                                               pair("tagId", TextTag) }) } });
    for (int i = 0; i < Clocks; ++i)
        objects.append(QJsonObject{ { "classId", 17 }, { "id", 2000 + i },
                                    { "props", with(placed(clockPlace(i)), { pair("editMode", 1) }) } });
    for (int i = 0; i < Pictures; ++i)
        objects.append(QJsonObject{ { "classId", 18 }, { "id", 3000 + i },
                                    { "props", with(placed(picturePlace(i)), { pair("graphListId", PictureList),
                                                                               pair("tagId", PictureTag) }) } });
    QJsonArray entries, images;
    for (int k = 0; k < PictureCount; ++k) {
        // With low equal to high, each value selects exactly one picture: 0, 1 and 2 give
        // entry0.png, entry1.png and entry2.png.
        entries.append(QJsonObject{ { "low", k }, { "high", k }, { "text", pictureName(k) } });
        QByteArray png;
        QBuffer buffer(&png);
        // QImage::save needs a device already open for writing; the PNG bytes then land in png,
        // which is turned to base64 because JSON cannot hold raw bytes.
        buffer.open(QIODevice::WriteOnly);
        picture(k).save(&buffer, "PNG");
        images.append(QJsonObject{ { "name", pictureName(k) }, { "bytes", QString::fromLatin1(png.toBase64()) } });
    }
    const QJsonArray tags{
        QJsonObject{ { "id", TextTag }, { "name", "Text" }, { "type", "string" }, { "connection", 0 },
                     { "address", "1#1000#-1" }, { "byteLength", 20 } },
        QJsonObject{ { "id", PictureTag }, { "name", "Picture" }, { "type", "uint16" }, { "connection", 0 },
                     { "address", "1#1020#-1" } },
    };
    return QJsonObject{
        { "tags", QJsonObject{ { "records", tags } } },
        { "project", QJsonObject{ { "graphicLists", QJsonArray{ QJsonObject{ { "id", PictureList }, { "kind", 2 },
                                                                             { "entries", entries } } } } } },
        { "images", images },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } },
    };
}

using BenchFigures::median;

// The plain scene: what the fields show, changed as often by plain timers.
class Bare
{
public:
    // Needs a running QApplication, as it creates a widget and pixmaps. The timers are only
    // connected here and stay idle until start(), so building it adds no ticks to a panel turn.
    Bare()
        : m_scene(0, 0, 800, 480)
        , m_view(&m_scene)
    {
        QFont font(QStringLiteral("Droid Sans Fallback"));
        font.setPixelSize(8);
        for (int i = 0; i < Marquees; ++i) {
            // The scene owns the item; the list keeps a plain pointer for the timer steps. The
            // same holds for the clocks and pictures.
            auto *text = m_scene.addSimpleText(QLatin1String(MarqueeText), font);
            text->setPos(marqueePlace(i).topLeft());
            m_marquees.append(text);
        }
        for (int i = 0; i < Clocks; ++i) {
            auto *text = m_scene.addSimpleText(QString(), font);
            text->setPos(clockPlace(i).topLeft());
            m_clocks.append(text);
        }
        // Converted once in advance, so a swap during a turn costs the change of pixmap and its
        // repaint, not a conversion.
        for (int k = 0; k < PictureCount; ++k)
            m_pixmaps[k] = QPixmap::fromImage(picture(k));
        for (int i = 0; i < Pictures; ++i) {
            auto *pixmap = m_scene.addPixmap(m_pixmaps[0]);
            pixmap->setPos(picturePlace(i).topLeft());
            m_pictures.append(pixmap);
        }
        // Same size as the scene rectangle.
        m_view.setFixedSize(800, 480);
        QObject::connect(&m_step, &QTimer::timeout, [this] { stepMarquees(); });
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            showTime();
            swapPictures();
        });
    }

    QWidget *viewport() { return m_view.viewport(); }

    void start()
    {
        m_view.show();
        m_step.start(250);
        m_tick.start(100);
    }

    void stop()
    {
        m_step.stop();
        m_tick.stop();
        m_view.hide();
    }

private:
    // Moves each text left until it has fully left its field, then sets it to the right edge. For
    // field 0 the left is 5 and the right 154: a text 90 px wide goes 5, 2, -1 and so on, and the
    // 31st step reaches -88, below 5 - 90, so it jumps to 154.
    void stepMarquees()
    {
        for (int i = 0; i < m_marquees.size(); ++i) {
            QGraphicsSimpleTextItem *text = m_marquees.at(i);
            const QRect place = marqueePlace(i);
            qreal x = text->x() - 3;
            if (x < place.left() - text->boundingRect().width())
                x = place.right();
            text->setX(x);
        }
    }

    void showTime()
    {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The timer looks ten times a second but the text changes once, so about nine of ten calls
        // end here without touching an item.
        if (now == m_shown)
            return;
        m_shown = now;
        for (QGraphicsSimpleTextItem *text : qAsConst(m_clocks))
            text->setText(now);
    }

    void swapPictures()
    {
        m_picture = (m_picture + 1) % PictureCount;
        for (QGraphicsPixmapItem *pixmap : qAsConst(m_pictures))
            pixmap->setPixmap(m_pixmaps[m_picture]);
    }

    // Declared before the view, so it exists when the view is given its address and is destroyed
    // after it.
    QGraphicsScene m_scene;
    QGraphicsView m_view;
    QList<QGraphicsSimpleTextItem *> m_marquees, m_clocks;
    QList<QGraphicsPixmapItem *> m_pictures;
    QPixmap m_pixmaps[PictureCount];
    QTimer m_step, m_tick;
    // Text the clocks show now; empty at first, so the first tick always fills them.
    QString m_shown;
    int m_picture = 0;
};

} // namespace

// Returns 1 if the panel screen cannot be opened, otherwise 0, with the goal's outcome only in the
// printed text.
int main(int argc, char **argv)
{
    // Must be set before QApplication is built, because the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // Not const: the end of the turn loop may raise it.
    int turns = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    BenchPanel hmi;
    if (!hmi.open(description()))
        return 1;
    MainWindow *window = hmi.window();
    HMIService *service = HMIService::getHMIService();
    // Set once before the first turn; the marquee fields take their text from this tag.
    service->setTagValue(TextTag, QString::fromLatin1(MarqueeText), 0, 0, true, true, 0, false);
    int value = 0;
    QTimer changer;
    // Runs only during panel turns. It steps through 0, 1, 2 and back to 0, so every tick really
    // changes the value and all 50 pictures with it.
    QObject::connect(&changer, &QTimer::timeout, [&] {
        value = (value + 1) % PictureCount;
        service->setTagValue(PictureTag, value, 0, 0, true, true, 0, false);
    });
    PaintCounter panelPaints(window->mainView()->viewport());
    Bare bare;
    PaintCounter barePaints(bare.viewport());

    std::printf("entry ticks: %d marquee string fields, %d clock fields, %d picture fields (tag changed every 100 ms),"
                " %d s turns\n", Marquees, Clocks, Pictures, seconds);
    std::vector<double> panelCpus, bareCpus, ratios;
    // One panel turn: returns the GUI thread's CPU figure and hands the repaint count back through
    // paints.
    auto panelTurn = [&](int &paints) {
        window->show();
        changer.start(100);
        runFor(1);   // settle
        // Cleared after the settling second, so the first paint of the shown window is not
        // counted.
        panelPaints.paints = 0;
        const double cpu = runFor(seconds);
        paints = panelPaints.paints;
        // Both sides live on the same GUI thread, so this one's timer and window are put away
        // before the other is measured.
        changer.stop();
        window->hide();
        return cpu;
    };
    auto bareTurn = [&](int &paints) {
        bare.start();
        runFor(1);
        barePaints.paints = 0;
        const double cpu = runFor(seconds);
        paints = barePaints.paints;
        bare.stop();
        return cpu;
    };
    for (int turn = 0; turn < turns; ++turn) {
        int panelRepaints = 0, bareRepaints = 0;
        double panelCpu = 0, bareCpu = 0;
        // Even turns start with the panel and odd ones with the plain scene, so a drift in machine
        // load does not always hit the same side.
        if (turn % 2 == 0) {
            panelCpu = panelTurn(panelRepaints);
            bareCpu = bareTurn(bareRepaints);
        } else {
            bareCpu = bareTurn(bareRepaints);
            panelCpu = panelTurn(panelRepaints);
        }
        const double ratio = bareCpu > 0 ? panelCpu / bareCpu : 0;
        std::printf("  turn %d (load average %.2f): panel %.1f ms CPU/s, %.1f repaints/s;"
                    " plain scene %.1f ms CPU/s, %.1f repaints/s; panel/plain %.2f\n",
                    turn + 1, loadAverageNow(), panelCpu, double(panelRepaints) / seconds, bareCpu,
                    double(bareRepaints) / seconds, ratio);
        // Shows each turn at once even when the output goes to a pipe or a file.
        std::fflush(stdout);
        panelCpus.push_back(panelCpu);
        bareCpus.push_back(bareCpu);
        ratios.push_back(ratio);
        // turns that spread over 2x say little alone: interleave more of them
        const auto spread = std::minmax_element(ratios.begin(), ratios.end());
        // Looked at only after the last planned turn. Ratios 0.8, 1.5 and 1.7 spread too far, as
        // 1.7 > 2 * 0.8, so two more turns follow; the default 3 can grow to 5, 7 and at most 9.
        if (turn + 1 == turns && turns < 9 && *spread.second > 2 * *spread.first)
            turns += 2;
    }
    // Median of the per-turn ratios, so it can differ from the quotient of the two CPU medians
    // printed next to it.
    const double ratioMedian = median(ratios);
    std::printf("medians of %d turns (load average %.2f):\n", int(ratios.size()), loadAverageNow());
    std::printf("  panel GUI thread: %.1f ms CPU per second; plain scene: %.1f ms CPU per second\n", median(panelCpus),
                median(bareCpus));
    printLoadAverage();
    std::printf("goal: panel/plain %.2f <= %.1f: %s\n", ratioMedian, GoalRatio, ratioMedian <= GoalRatio ? "met" : "missed");
    hmi.close();
    return 0;
}
