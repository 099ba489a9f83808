// Language switch: SetLanguage("0") toggling between two catalogues on a
// screen of 300 texts and 50 number fields, timed from the call to the next
// paint of the main view. Beside it, a bare loop that installs the same two
// catalogues in turn, sets 350 QGraphicsSimpleTextItems from them and waits
// for the paint of a plain view. A catalogue installed reaches every widget
// of the program, so the bare loop runs in a child process of its own
// (its turns would otherwise retranslate the panel's screen). The turns go
// in blocks, a bare block then a panel block, so that a change of the
// machine's load meets both; each block begins with two untimed turns.
// Offscreen platform.
//
//   bench_language_switch [turns]
//   bench_language_switch --bare <project folder> <turns>   (the child)
#include "BenchPanel.h"
#include "LatencyFigures.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "PaintWatch.h"
#include "ProjectJson.h"
#include "ScreenView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QResource>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using ProjectJson::pair;
using ProjectJson::typed;

constexpr int Texts = 300;
constexpr int Fields = 50;
constexpr double GoalRatio = 2.0;
constexpr int BlockTurns = 10;
constexpr int SettleMs = 100;
const QSize kViewSize(800, 480);

QPoint placeOf(int i)
{
    return QPoint(5 + (i * 53) % 740, 5 + (i * 17) % 450);
}

QString textOf(int i, const char *language)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(language)).arg(i);
}

QJsonObject description()
{
    QJsonArray objects;
    QJsonObject english;
    QJsonObject deutsch;
    for (int i = 0; i < Texts; ++i) {
        const int id = 1000 + i;
        const QPoint p = placeOf(i);
        objects.append(QJsonObject{ { "classId", 13 }, { "id", id },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("geometry", typed("rect", QJsonArray{ 0, 0, 60, 18 })) } } });
        english.insert(QStringLiteral("%1_text").arg(id), textOf(i, "English"));
        deutsch.insert(QStringLiteral("%1_text").arg(id), textOf(i, "Deutsch"));
    }
    for (int i = 0; i < Fields; ++i) {
        const QPoint p = placeOf(Texts + i);
        objects.append(QJsonObject{ { "classId", 15 }, { "id", 2000 + i },
                                    { "props", QJsonArray{ pair("pos", typed("point", QJsonArray{ p.x(), p.y() })),
                                                           pair("geometry", typed("rect", QJsonArray{ 0, 0, 60, 20 })),
                                                           pair("editMode", 1), pair("showMode", 1), pair("decimals", 0),
                                                           pair("tagId", "Value"), pair("initialized", true) } } });
    }
    const QJsonObject tag{ { "id", 1 }, { "name", "Value" }, { "type", "int16" }, { "connection", 0 },
                           { "address", "1#100#-1" }, { "initial", "1234" } };
    const QJsonObject font{ { "family", "Sans" }, { "pixelSize", 14 } };
    const QJsonObject project{ { "settings", QJsonArray{ QJsonValue(pair("StartLanguage", "English")) } },
                               { "screens", QJsonArray{ 1 } },
                               { "languageFonts", QJsonObject{ { "English", font }, { "Deutsch", font } } },
                               { "languageCodes", QJsonObject{ { "English", "en_US" }, { "Deutsch", "de_DE" } } },
                               { "alwaysActiveTags", QJsonArray{ "Value" } } };
    return QJsonObject{ { "tags", QJsonObject{ { "records", QJsonArray{ tag } } } },
                        { "texts", QJsonObject{ { "English", english }, { "Deutsch", deutsch } } },
                        { "project", project },
                        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } } };
}

// The reference: the same catalogues installed in turn over plain items
// whose texts are looked up anew, then one paint.
class BareSwitch
{
public:
    BareSwitch()
        : m_scene(0, 0, kViewSize.width(), kViewSize.height()), m_view(&m_scene), m_paint(m_view.viewport())
    {
        for (const char *language : { "English", "Deutsch" }) {
            auto translator = std::make_unique<QTranslator>();
            translator->load(QStringLiteral(":/images/%1.qm").arg(QLatin1String(language)));
            m_translators.push_back(std::move(translator));
        }
        for (int i = 0; i < Texts + Fields; ++i) {
            QGraphicsSimpleTextItem *item = m_scene.addSimpleText(QString());
            item->setPos(placeOf(i));
            m_items.push_back(item);
            m_keys.push_back(QStringLiteral("%1_text").arg(1000 + i % Texts).toLatin1());
        }
        m_view.setFrameShape(QFrame::NoFrame);
        m_view.setFixedSize(kViewSize);
        m_view.show();
        m_paint.waitForPaint();
    }

    bool turn()
    {
        QCoreApplication::removeTranslator(m_translators[m_current].get());
        m_current = 1 - m_current;
        QCoreApplication::installTranslator(m_translators[m_current].get());
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->setText(QCoreApplication::translate("ScreenScene", m_keys[i].constData()));
        return m_paint.waitForPaint();
    }

    bool loaded() const { return !m_translators[0]->isEmpty() && !m_translators[1]->isEmpty(); }
    void leave() { QCoreApplication::removeTranslator(m_translators[m_current].get()); }

private:
    QGraphicsScene m_scene;
    QGraphicsView m_view;
    PaintWatch m_paint;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::vector<QGraphicsSimpleTextItem *> m_items;
    std::vector<QByteArray> m_keys;
    int m_current = 0;
};

// The child: a block of bare turns over the project's catalogues, one time
// in milliseconds a line. Two turns first, untimed, so that both catalogues
// were met as the panel's were.
int runBareBlock(const QString &projectFolder, int turns)
{
    const QString resource = projectFolder + QStringLiteral("/runtime.bin");
    if (!QResource::registerResource(resource))
        return 1;
    BareSwitch bare;
    if (!bare.loaded()) {
        std::fprintf(stderr, "the project's catalogues are not readable\n");
        return 1;
    }
    QElapsedTimer clock;
    for (int turn = -2; turn < turns; ++turn) {
        clock.start();
        if (!bare.turn())
            return 1;
        if (turn >= 0)
            std::printf("%.4f\n", double(clock.nsecsElapsed()) / 1e6);
    }
    bare.leave();
    return 0;
}

bool bareBlock(const QString &projectFolder, int turns, std::vector<double> *times)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--bare"), projectFolder, QString::number(turns) });
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    int read = 0;
    for (const QByteArray &line : lines) {
        bool ok = false;
        const double ms = line.trimmed().toDouble(&ok);
        if (ok) {
            times->push_back(ms);
            ++read;
        }
    }
    return read == turns;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--bare") == 0)
        return runBareBlock(QString::fromLocal8Bit(argv[2]), std::max(1, atoi(argv[3])));
    const int turns = argc > 1 ? std::max(BlockTurns, atoi(argv[1]) / BlockTurns * BlockTurns) : 100;

    BenchPanel hmi;
    if (!hmi.open(description()))
        return 1;
    MainWindow *window = hmi.window();
    window->resize(kViewSize);
    window->show();
    PaintWatch panelPaint(window->mainView()->viewport());
    panelPaint.waitForPaint();

    QElapsedTimer clock;
    std::vector<double> plain;
    std::vector<double> panel;
    std::vector<double> loads;
    while (int(panel.size()) < turns) {
        loads.push_back(loadAverageNow());
        if (!bareBlock(hmi.projectPath(), BlockTurns, &plain)) {
            std::fprintf(stderr, "the bare block failed\n");
            return 1;
        }
        // The panel's timers held up while the child ran fire here, and two
        // turns warm its caches again after the child's: untimed, as the
        // child's first two turns are.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < SettleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int turn = -2; turn < BlockTurns; ++turn) {
            clock.start();
            window->SetLanguage(QStringLiteral("0"));
            if (!panelPaint.waitForPaint())
                return 1;
            if (turn >= 0)
                panel.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    // Every turn, the panel's beside the bare loop's of the same number.
    std::vector<double> ratios;
    for (size_t turn = 0; turn < panel.size(); ++turn) {
        const double ratio = plain[turn] > 0 ? panel[turn] / plain[turn] : 0.0;
        ratios.push_back(ratio);
        std::printf("  turn %zu: panel %.2f ms, bare %.2f ms, panel/bare %.2f, load %.2f\n", turn + 1, panel[turn],
                    plain[turn], ratio, loads[turn / BlockTurns]);
    }
    const double medianRatio = middleOf(plain) > 0 ? middleOf(panel) / middleOf(plain) : 0;
    const double p99Ratio = percentile99(plain) > 0 ? percentile99(panel) / percentile99(plain) : 0;
    std::printf("language switch, %d texts and %d number fields, %d turns in blocks of %d, bare and panel alternating"
                " (load average %.2f at the start, %.2f at the end)\n",
                Texts, Fields, turns, BlockTurns, loads.front(), loadAverageNow());
    std::printf("  panel SetLanguage to paint: median %.2f ms, p99 %.2f ms\n", middleOf(panel), percentile99(panel));
    std::printf("  bare translator and %d items: median %.2f ms, p99 %.2f ms\n", Texts + Fields, middleOf(plain),
                percentile99(plain));
    std::printf("  ratio: median %.2f, p99 %.2f (goal <= %.1f); median of per-turn ratios %.2f\n", medianRatio,
                p99Ratio, GoalRatio, middleOf(ratios));
    std::printf("goal: %s\n", medianRatio <= GoalRatio && p99Ratio <= GoalRatio ? "met" : "missed");
    return 0;
}
