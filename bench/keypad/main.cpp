// bench_keypad [turns]: (1) from a tap's release on an entry field of a shown
// screen to the end of the number keyboard's first paint, beside the same
// release showing a bare widget with the same 16-key grid and sheet;
// (2) resident memory the keyboard adds to a process (both panels shown),
// beside the bare grid's. Offscreen.

#include "InputContext.h"
#include "LineEditItem.h"
#include "LoadAverage.h"
#include "NumberInputPanel.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SoftKeypadSetup.h"
#include "StringInputPanel.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalRatio = 1.5;
constexpr double kGoalWarmMs = 16;
constexpr double kGoalFirstMs = 150;
constexpr double kGoalMiB = 8;

// Notes the first paint of a widget after it was armed.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

QString numberSheet()
{
    QFile file(QStringLiteral(":/images/NumberInputPanel_default.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The bare reference: a frame with the number panel's 16-key grid and sheet.
QWidget *bareGrid(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    QString sheet = numberSheet();
    sheet.replace(QStringLiteral("NumberInputPanel"), QStringLiteral("QFrame"));
    sheet.replace(QStringLiteral("KeyButton"), QStringLiteral("QPushButton"));
    frame->setStyleSheet(sheet);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    for (int i = 0; i < 16; ++i) {
        auto *key = new QPushButton(QString::number(i), frame);
        key->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(key, i / 4, i % 4);
    }
    frame->hide();
    return frame;
}

void release(QWidget *target, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

double untilPainted(PaintWatch &watch, const QElapsedTimer &timer)
{
    while (!watch.painted && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return timer.nsecsElapsed() / 1e6;
}

// The two roads kept out of line, so that a profile (callgrind) gives each
// one's cost apart: the keyboard's opening and the bare grid's.
Q_NEVER_INLINE double openKeyboard(QWidget *viewport, const QPoint &at, PaintWatch &watch)
{
    QElapsedTimer timer;
    timer.start();
    release(viewport, at);
    return untilPainted(watch, timer);
}

// One per layout, for the profile (never folded into one by the compiler).
__attribute__((noipa)) double openKeyboardInWindow(QWidget *viewport, const QPoint &at, PaintWatch &watch)
{
    return openKeyboard(viewport, at, watch);
}

__attribute__((noipa)) double openKeyboardInScene(QWidget *viewport, const QPoint &at, PaintWatch &watch)
{
    return openKeyboard(viewport, at, watch);
}

Q_NEVER_INLINE double openBare(QWidget *target, PaintWatch &watch)
{
    QElapsedTimer timer;
    timer.start();
    release(target, QPoint(10, 10));
    return untilPainted(watch, timer);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A child process: "plugin" shows both panels, "bare" shows the bare grid,
// "none" shows the editors only; prints its resident memory.
int rssChild(int argc, char *argv[], const QString &mode)
{
    if (mode == QLatin1String("plugin"))
        SoftKeypad::prepareEnvironment(SoftKeypad::programFolder());
    else
        qputenv("QT_IM_MODULE", "none");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 480);
    auto *numbers = new QLineEdit(&window);
    numbers->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *text = new QLineEdit(&window);
    text->move(0, 300);
    window.show();
    QCoreApplication::processEvents();
    if (mode == QLatin1String("plugin")) {
        InputContext *keyboard = InputContext::instance();
        if (!keyboard)
            return 2;
        keyboard->setMainWidget(&window);
        for (QLineEdit *edit : {numbers, text}) {
            edit->setFocus();
            keyboard->showInputPanel();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        }
    } else if (mode == QLatin1String("bare")) {
        bareGrid(&window)->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    std::printf("%ld\n", residentKib());
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    return 0;
}

long childRss(const QString &program, const QString &mode)
{
    QProcess child;
    child.start(program, {QStringLiteral("--rss"), mode});
    if (!child.waitForFinished(30000))
        return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

enum class Layout { ViewInWindow, ViewIsWindow };

struct Openings
{
    const char *name = "";
    bool opened = false;
    double first = 0;
    double keyboardMedian = 0;
    double bareMedian = 0;
};

// Opens the number keyboard from a tap's release on a screen's entry field,
// turn by turn beside the bare grid shown on the same kind of release. The
// runtime's screen view lives in its main window (the keyboard becomes a
// raised child of that window); a view that is its own window hosts it in
// its scene.
Openings measureOpenings(InputContext *keyboard, int turns, Layout layout)
{
    Openings result;
    result.name = layout == Layout::ViewInWindow ? "view in the main window (runtime)"
                                                 : "view as the window (keyboard in its scene)";
    ScreenScene scene;
    scene.setSceneRect(0, 0, 800, 480);
    auto *field = new LineEditItem;
    field->setGeometry(QRectF(0, 0, 160, 40));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setText(QStringLiteral("123"));
    field->setPos(100, 60);
    scene.addItem(field);
    QWidget mainWindow;
    mainWindow.resize(800, 480);
    QWidget *container = new QWidget(&mainWindow);
    container->resize(800, 480);
    auto *view = new ScreenView(layout == Layout::ViewInWindow ? container : nullptr);
    std::unique_ptr<ScreenView> ownView(layout == Layout::ViewIsWindow ? view : nullptr);
    view->setScene(&scene);
    view->resize(800, 480);
    QWidget *window = layout == Layout::ViewInWindow ? static_cast<QWidget *>(&mainWindow) : view;
    keyboard->setMainWidget(window);
    window->show();
    QWidget *bare = bareGrid(window);
    QCoreApplication::processEvents();
    const QPoint onField = view->mapFromScene(field->mapToScene(QPointF(20, 20)));

    PaintWatch panelWatch;
    NumberInputPanel *panel = keyboard->numberPanel();
    panel->installEventFilter(&panelWatch);
    PaintWatch bareWatch;
    bare->installEventFilter(&bareWatch);
    // The bare reference shows on the same release, on a plain widget.
    QWidget target(window);
    target.setGeometry(500, 400, 100, 40);
    target.show();
    class Shower : public QObject
    {
    public:
        QWidget *bare = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonRelease) {
                bare->move(100, 102);
                bare->show();
                bare->raise();
            }
            return false;
        }
    } shower;
    shower.bare = bare;
    target.installEventFilter(&shower);

    std::vector<double> panelMs;
    std::vector<double> bareMs;
    std::printf("%s:\n", result.name);
    for (int turn = 0; turn <= turns; ++turn) {
        panelWatch.painted = false;
        const double ms = layout == Layout::ViewInWindow ? openKeyboardInWindow(view->viewport(), onField, panelWatch)
                                                         : openKeyboardInScene(view->viewport(), onField, panelWatch);
        if (!panel->isVisible())
            return result;
        keyboard->hideInputPanel();
        field->clearFocus();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();

        bareWatch.painted = false;
        const double bareTook = openBare(&target, bareWatch);
        bare->hide();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (turn == 0) {
            result.first = ms;
            std::printf("  first opening: keyboard %.2f ms, bare grid %.2f ms (load %.1f)\n", ms, bareTook,
                        loadAverageNow());
            continue;
        }
        panelMs.push_back(ms);
        bareMs.push_back(bareTook);
        std::printf("  turn %d: keyboard %.3f ms, bare grid %.3f ms, ratio %.2f (load %.1f)\n", turn, ms, bareTook,
                    bareTook > 0 ? ms / bareTook : 0, loadAverageNow());
    }
    keyboard->hideInputPanel();
    QCoreApplication::processEvents();
    keyboard->setMainWidget(nullptr);
    result.opened = true;
    result.keyboardMedian = median(panelMs);
    result.bareMedian = median(bareMs);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--rss")
        return rssChild(argc, argv, QString::fromLatin1(argv[2]));
    const int turns = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SoftKeypad::prepareEnvironment(SoftKeypad::programFolder());
    QApplication app(argc, argv);
    InputContext *keyboard = InputContext::instance();
    if (!keyboard) {
        std::printf("the keyboard plug-in did not load (platforminputcontexts/ beside this program)\n");
        return 1;
    }

    // The runtime's layout first (its cold opening is the first one), then a
    // view that is its own window, as the supervisor's screen is.
    const Openings runtime = measureOpenings(keyboard, turns, Layout::ViewInWindow);
    const Openings alone = measureOpenings(keyboard, turns, Layout::ViewIsWindow);
    if (!runtime.opened || !alone.opened) {
        std::printf("the number keyboard did not open\n");
        return 1;
    }
    for (const Openings *o : {&runtime, &alone}) {
        const double ratio = o->bareMedian > 0 ? o->keyboardMedian / o->bareMedian : 0;
        // A tap's feedback is never held for a paced frame: the goal holds in both layouts.
        std::printf("warm median, %s: keyboard %.3f ms, bare grid %.3f ms, ratio %.2f (goal <= %.1f and <= %.0f ms): %s\n",
                    o->name, o->keyboardMedian, o->bareMedian, ratio, kGoalRatio, kGoalWarmMs,
                    ratio <= kGoalRatio && o->keyboardMedian <= kGoalWarmMs ? "met" : "MISSED");
    }
    std::printf("first opening %.1f ms (goal <= %.0f ms): %s\n", runtime.first, kGoalFirstMs,
                runtime.first <= kGoalFirstMs ? "met" : "MISSED");
    printLoadAverage();

    const QString self = QCoreApplication::applicationFilePath();
    const long none = childRss(self, QStringLiteral("none"));
    const long plugin = childRss(self, QStringLiteral("plugin"));
    const long bareRss = childRss(self, QStringLiteral("bare"));
    std::printf("resident memory: without keyboard %ld KiB, with both panels shown %ld KiB, with the bare grid %ld KiB\n",
                none, plugin, bareRss);
    std::printf("added by the keyboard %.2f MiB, by the bare grid %.2f MiB (goal keyboard <= %.0f MiB)\n",
                (plugin - none) / 1024.0, (bareRss - none) / 1024.0, kGoalMiB);
    printLoadAverage();
    keyboard->quit();
    return 0;
}
