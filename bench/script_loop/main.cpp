// 100,000 turns of a script loop that reads an internal tag with
// JS_SmartTags and writes another with JS_SetValue: run by execScript in the
// panel's script thread of a builder-made project, and beside it the same
// program in a bare QScriptEngine on a thread of its own, whose global
// object's two slots call the tag service's tagValue and setTagValue. The two
// take turns so that they see the same load.
//
//   bench_script_loop [turns]
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Passes of the script loop in one run, not to be confused with `turns` in main(), which counts
// the pairs of runs.
constexpr int Turns = 100000;
// Here the ratio is panel over bare, so lower is better and 2.0 allows the panel twice the bare
// engine's time.
constexpr double GoalRatio = 2.0;
// Both engines run this same text, so both need a global named Panelruntime. Tag 1 stays at its
// initial 0, so pass 1234 writes 234 to tag 2, and the written value differs from one pass to the
// next. Tag 3 is set last, as the sign that the loop has ended.
const char *const Program =
    "function loop(n) {\n"
    "    var p = Panelruntime;\n"
    "    for (var i = 0; i < n; ++i)\n"
    "        p.JS_SetValue(2, (p.JS_SmartTags(1) + i) % 1000);\n"
    "    p.JS_SetValue(3, 1);\n"
    "}\n";

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "bench_script_loop: %s\n", why);
    std::exit(1);
}

QJsonObject tag(int id)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", "uint16" },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(700 + id) }, { "initial", "0" } };
}

// The bare engine's global object: the two calls of the loop on the service.
class BareGlobal : public QObject
{
    Q_OBJECT

public slots:
    // toInt() hands the script a number, so the + in the loop adds; a string there would be joined
    // to i instead.
    QScriptValue JS_SmartTags(int tagId) { return QScriptValue(HMIService::getHMIService()->tagValue(tagId).toInt()); }
    void JS_SetValue(int tagId, QScriptValue value)
    {
        HMIService::getHMIService()->setTagValue(tagId, QVariant(value.toString()), 0, 0, true, true, 0, false);
    }
};

class BareThread : public QThread
{
public:
    // Written by the thread and read by main() only after wait() has returned, so it needs no
    // lock.
    qint64 elapsedNs = 0;

protected:
    void run() override
    {
        // The engine and its global object are created inside run() so that they belong to this
        // thread, where the script calls the slots directly.
        QScriptEngine engine;
        BareGlobal global;
        engine.globalObject().setProperty(QStringLiteral("Panelruntime"), engine.newQObject(&global));
        QElapsedTimer timer;
        // Started after the engine is set up, so the figure holds parsing and running the program
        // but not building the engine or starting the thread.
        timer.start();
        engine.evaluate(QString::fromLatin1(Program) + QStringLiteral("loop(%1);").arg(Turns));
        elapsedNs = timer.nsecsElapsed();
    }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: 1.2, 1.4, 1.6, 1.9 gives 1.6. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt() gives 0 for text that is no number, which then becomes one turn.
    const int turns = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    PanelRootDir root;
    qputenv("PANEL_ROOT", root.path().toUtf8());
    QTemporaryDir folder;
    // The only screen has no objects and so shows no tag; the three tags are listed as always
    // active instead.
    const QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } },
        { "tags", QJsonObject{ { "records", QJsonArray{ tag(1), tag(2), tag(3) } } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
        { "scripts", QJsonObject{ { "loop", QString::fromLatin1(Program) } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(QJsonArray{ "NewVersion", "1.4.0.76" }) } },
                                  { "scriptEngines", QJsonObject{ { "loop", 0 } } },
                                  { "alwaysActiveTags", QJsonArray{ 1, 2, 3 } } } },
    };
    QString error;
    if (!ProjectBuilder().build(description, folder.path(), &error))
        fail(qPrintable(error));
    HMIMetaInfo::setProjectPath(folder.path());
    std::unique_ptr<MainWindow> window(new MainWindow(folder.path(), "bench", -1, false, true));
    HMIService *service = HMIService::getHMIService();
    if (!service)
        fail("no service");

    std::printf("%d reads and writes of internal tags per run; %d turns\n", Turns, turns);
    std::vector<double> ratios;
    for (int t = 0; t < turns; ++t) {
        // The previous turn left tag 3 at 1, set by the panel and again by the bare run. Without
        // this reset the wait below would end at once and time nothing.
        service->setTagValue(3, 0, 0, 0, true, true, 0, false);
        QElapsedTimer timer;
        timer.start();
        window->execScript(QStringLiteral("loop,%1").arg(Turns));
        // Keeps the GUI thread handling events while the script thread works, and looks at the end
        // mark between rounds of at most about 5 ms. The panel figure thus includes handing the
        // script over and noticing its end.
        while (service->tagValue(3).toInt() != 1)
            app.processEvents(QEventLoop::AllEvents, 5);
        const double panelMs = double(timer.nsecsElapsed()) / 1e6;
        BareThread bare;
        bare.start();
        // The main thread blocks here without handling events, so the panel's event loop does not
        // run beside the bare loop.
        bare.wait();
        const double bareMs = double(bare.elapsedNs) / 1e6;
        ratios.push_back(panelMs / bareMs);
        std::printf("turn %d: panel %.0f ms | bare QScriptEngine %.0f ms | ratio %.2f\n", t + 1, panelMs, bareMs,
                    panelMs / bareMs);
    }
    const double ratio = median(ratios);
    std::printf("median: panel/bare %.2f (goal <= %.1f) %s\n", ratio, GoalRatio, ratio <= GoalRatio ? "met" : "NOT met");
    window.reset();
    return 0;
}

#include "main.moc"
