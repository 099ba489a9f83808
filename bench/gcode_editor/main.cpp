// A 20,000-line program in the G-code view, each side in a process of its
// own (a fresh process a turn, the sides alternating which runs first):
//  - the panel: GcodeView::loadFromFile of the program in the controller's
//    program folder to the end of the editor's first paint showing it, then
//    paged to its end with Page Down (each page painted), then one Enter at
//    row 10, which numbers the new line and the following ones;
//  - the bare reference: a QPlainTextEdit given the same text with
//    setPlainText, to its first paint, paged alike.
// Figures: open time, the mean time of a page, the Enter's time, and the
// resident growth of each side over its own start. Goals: open <= 3x bare,
// a page <= 2x bare, Enter <= 20 ms, resident growth <= 2x bare's. Offscreen.
//
//   bench_gcode_editor [turns]
#include "GCodeEditor.h"
#include "GcodeView.h"
#include "PaintWatch.h"
#include "PanelRootDir.h"
#include "RuntimePictures.h"
#include "../common/BenchFigures.h"
#include "../common/LoadAverage.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Lines = 20000;
constexpr double GoalOpen = 3.0;
constexpr double GoalPage = 2.0;
constexpr double GoalEnterMs = 20.0;
constexpr double GoalMemory = 2.0;
const QSize ViewSize(780, 400);

QByteArray program()
{
    QByteArray text;
    for (int i = 0; i < Lines; ++i)
        text += "N" + QByteArray::number((i + 1) * 10) + " G01 X" + QByteArray::number(i % 400) + ".5 Y-"
                + QByteArray::number(i % 97) + " F200 (pass " + QByteArray::number(i / 100) + ")\r\n";
    return text;
}

void warmFonts()
{
    QImage image(100, 30, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.drawText(5, 20, QStringLiteral("Warm"));
}

struct Figures
{
    double openMs = -1;
    double pageMs = -1;
    double enterMs = -1;
    double growthMb = -1;
};

// Page Down until the last line shows, each page painted: the mean page time.
double pageToEnd(QPlainTextEdit *editor)
{
    PaintWatch watch(editor->viewport());
    QElapsedTimer clock;
    clock.start();
    int pages = 0;
    while (editor->textCursor().blockNumber() < editor->document()->blockCount() - 1 && pages < Lines) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &press);
        if (!watch.waitForPaint())
            return -1;
        ++pages;
    }
    return pages ? double(clock.nsecsElapsed()) / 1e6 / pages : -1;
}

// One side, in this process: prints "open page enter growth".
int runChild(const QString &side, const QString &path)
{
    warmFonts();
    const long before = residentKib();
    std::unique_ptr<QWidget> keep;
    QPlainTextEdit *editor = nullptr;
    QElapsedTimer clock;
    bool shown = false;
    double openMs = -1;
    if (side == "view") {
        auto *view = new GcodeView;
        keep.reset(view);
        view->resize(ViewSize);
        view->show();
        editor = view->editor();
        PaintWatch watch(editor->viewport());
        clock.start();
        view->loadFromFile(path);
        shown = watch.waitForPaint() && editor->document()->blockCount() > Lines / 2;
    } else {
        editor = new QPlainTextEdit;
        keep.reset(editor);
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        editor->resize(ViewSize);
        editor->show();
        PaintWatch watch(editor->viewport());
        clock.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        editor->setPlainText(QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        shown = watch.waitForPaint() && editor->document()->blockCount() > Lines / 2;
    }
    openMs = double(clock.nsecsElapsed()) / 1e6;
    if (!shown)
        return 2;
    const double pageMs = pageToEnd(editor);
    double enterMs = -1;
    if (auto *gcode = qobject_cast<GCodeEditor *>(editor)) {
        // Lines are added in edit mode, as on the panel.
        qobject_cast<GcodeView *>(keep.get())->setEditable(true);
        QTextCursor cursor(gcode->document()->findBlockByNumber(10));
        gcode->setTextCursor(cursor);
        QCoreApplication::processEvents();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        clock.restart();
        QCoreApplication::sendEvent(gcode, &enter);
        enterMs = double(clock.nsecsElapsed()) / 1e6;
        if (!gcode->document()->findBlockByNumber(11).text().startsWith(QLatin1String("N112 ")))
            return 3;
    }
    std::printf("%.3f %.3f %.3f %.3f\n", openMs, pageMs, enterMs, double(residentKib() - before) / 1024.0);
    return 0;
}

Figures runSide(const QString &program, const QString &side, const QString &path)
{
    QProcess child;
    child.start(program, { "child", side, path });
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return Figures();
    const QStringList values = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
    return Figures{ values.value(0).toDouble(), values.value(1).toDouble(), values.value(2).toDouble(),
                    values.value(3).toDouble() };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "child") == 0) {
        // The child sees the parent's panel root.
        QApplication app(argc, argv);
        initRuntimePictures();
        return runChild(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    PanelRootDir root;
    const QString folder = GcodeView::programFolder();
    const QString path = folder + "/long.nc";
    QFile file(path);
    if (!root.isValid() || !QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(program()) <= 0) {
        std::printf("no fixture\n");
        return 1;
    }
    file.close();
    std::printf("program: %d lines, %lld bytes\n", Lines, QFileInfo(path).size());
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> openRatios, pageRatios, enters, memoryRatios, viewOpen, bareOpen, viewPage, barePage;
    for (int turn = 0; turn < turns; ++turn) {
        Figures view;
        Figures bare;
        if (turn % 2 == 0) {
            view = runSide(self, "view", path);
            bare = runSide(self, "bare", path);
        } else {
            bare = runSide(self, "bare", path);
            view = runSide(self, "view", path);
        }
        if (view.openMs < 0 || bare.openMs < 0 || view.pageMs < 0 || bare.pageMs < 0) {
            std::printf("turn %d: a side did not show\n", turn + 1);
            return 1;
        }
        openRatios.push_back(view.openMs / bare.openMs);
        pageRatios.push_back(view.pageMs / bare.pageMs);
        enters.push_back(view.enterMs);
        memoryRatios.push_back(bare.growthMb > 0 ? view.growthMb / bare.growthMb : 0);
        viewOpen.push_back(view.openMs);
        bareOpen.push_back(bare.openMs);
        viewPage.push_back(view.pageMs);
        barePage.push_back(bare.pageMs);
        std::printf("turn %d: open %.1f ms, bare %.1f ms (%.2f); page %.2f ms, bare %.2f ms (%.2f); Enter %.2f ms; "
                    "resident growth %.1f MB, bare %.1f MB; load %.1f\n",
                    turn + 1, view.openMs, bare.openMs, openRatios.back(), view.pageMs, bare.pageMs, pageRatios.back(),
                    view.enterMs, view.growthMb, bare.growthMb, loadAverageNow());
    }
    const double open = BenchFigures::median(openRatios);
    const double page = BenchFigures::median(pageRatios);
    const double enter = BenchFigures::median(enters);
    const double memory = BenchFigures::median(memoryRatios);
    std::printf("median: open %.1f ms, bare %.1f ms, ratio %.2f (goal <= %.0f); page %.2f ms, bare %.2f ms, ratio %.2f "
                "(goal <= %.0f); Enter %.2f ms (goal <= %.0f ms); resident growth ratio %.2f (goal <= %.0f)\n",
                BenchFigures::median(viewOpen), BenchFigures::median(bareOpen), open, GoalOpen,
                BenchFigures::median(viewPage), BenchFigures::median(barePage), page, GoalPage, enter, GoalEnterMs,
                memory, GoalMemory);
    printLoadAverage();
    std::printf("goal: %s\n", open <= GoalOpen && page <= GoalPage && enter <= GoalEnterMs && memory <= GoalMemory
                                  ? "met"
                                  : "missed");
    return 0;
}
