// Document views to their first paint, each side in a process of its own
// (a fresh process a turn, the sides alternating which runs first):
//  - a 1 MB page (3,000 paragraphs, a 500-row table, 20 pictures) through
//    HtmlView, named by its tag, to the end of its browser's first paint
//    showing it, beside a bare QTextBrowser::setSource of the same file;
//  - a USB disk of 5,000 files through FileBrowserView (its show lists the
//    disks, the tree shows the disk) to the first paint with rows, beside
//    QFileSystemModel in a QTreeView rooted at the same folder.
// Figures: wall time (the file tree is filled by Qt's gatherer thread) and
// the GUI thread's CPU time, medians of the turns; the resident growth of
// each side over its own start. Goals: <= 1.3x the bare time each; resident
// growth <= the bare growth + 8 MB. Offscreen.
//
//   bench_document_views [turns]
#include "FileBrowserModel.h"
#include "FileBrowserView.h"
#include "HMIMetaInfo.h"
#include "HtmlBrowser.h"
#include "HtmlView.h"
#include "PaintWatch.h"
#include "PanelRootDir.h"
#include "QSSTreeView.h"
#include "RuntimePictures.h"
#include "UtilsHelper.h"
#include "../common/BenchFigures.h"
#include "../common/LoadAverage.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

#include <cstdio>
#include <vector>

namespace {

constexpr double GoalRatio = 1.3;
constexpr double SpareMb = 8.0;
constexpr int Files = 5000;
const QSize ViewSize(780, 400);

// The page: 3,000 paragraphs, a 500-row table and 20 pictures, about 1 MB.
QByteArray page()
{
    QByteArray html = "<html><body><h1>Plant handbook</h1>";
    const QByteArray words = "The pump feeds the mixer while the valve holds the pressure below its limit; ";
    for (int i = 0; i < 3000; ++i) {
        html += "<p>" + QByteArray::number(i) + ". " + words + words + words + "</p>";
        if (i % 150 == 0)
            html += "<p><img src=\"pictures/p" + QByteArray::number(i / 150) + ".png\"/></p>";
    }
    html += "<table border=\"1\">";
    for (int row = 0; row < 500; ++row) {
        html += "<tr>";
        for (int column = 0; column < 4; ++column)
            html += "<td>R" + QByteArray::number(row) + "C" + QByteArray::number(column) + " valve</td>";
        html += "</tr>";
    }
    return html + "</table></body></html>";
}

bool prepare(const QString &root)
{
    const QString documents = root + "/project/documents";
    if (!QDir().mkpath(documents + "/pictures") || !QDir().mkpath(root + "/mnt/udisk"))
        return false;
    QFile html(documents + "/handbook.html");
    if (!html.open(QIODevice::WriteOnly) || html.write(page()) <= 0)
        return false;
    for (int i = 0; i < 20; ++i) {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 17, 180, 200));
        if (!picture.save(QStringLiteral("%1/pictures/p%2.png").arg(documents).arg(i)))
            return false;
    }
    for (int i = 0; i < Files; ++i) {
        QFile file(QStringLiteral("%1/mnt/udisk/log%2.csv").arg(root).arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// A first text loads the font database, which every screen has: not the views'.
void warmFonts()
{
    QImage image(100, 30, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.drawText(5, 20, QStringLiteral("Warm"));
}

struct Figures
{
    double wallMs = -1;
    double cpuMs = -1;
    double growthMb = -1;
};

// One side, in this process: prints "wall cpu growth".
int runChild(const QString &side, const QString &root)
{
    warmFonts();
    const long before = residentKib();
    QElapsedTimer wall;
    double cpu = BenchFigures::threadCpuMs();
    wall.start();
    bool shown = false;
    std::unique_ptr<QWidget> keep;
    if (side == "html") {
        auto *view = new HtmlView;
        keep.reset(view);
        view->resize(ViewSize);
        view->setDisplay(true);
        view->show();
        PaintWatch watch(view->browser()->viewport());
        view->slot_fileTagIdChanged(QStringLiteral("documents/handbook.html"), 0, 1);
        shown = watch.waitForPaint() && !view->browser()->toPlainText().isEmpty();
    } else if (side == "bare-html") {
        auto *view = new QTextBrowser;
        keep.reset(view);
        view->resize(ViewSize);
        view->show();
        PaintWatch watch(view->viewport());
        view->setSource(QUrl::fromLocalFile(root + "/project/documents/handbook.html"));
        shown = watch.waitForPaint() && !view->toPlainText().isEmpty();
    } else if (side == "browser") {
        auto *view = new FileBrowserView;
        keep.reset(view);
        view->resize(ViewSize);
        PaintWatch watch(view->tree()->viewport());
        view->show();   // its show lists the disks and shows the USB disk
        QElapsedTimer waited;
        waited.start();
        while (!shown && waited.elapsed() < PaintWatch::kPaintLimitMs) {
            shown = watch.waitForPaint() && view->model()->rowCount(view->tree()->rootIndex()) > 0;
        }
    } else if (side == "bare-browser") {
        auto *view = new QTreeView;
        keep.reset(view);
        auto *model = new QFileSystemModel(view);
        model->setRootPath(root + "/mnt/udisk");
        view->setModel(model);
        view->setRootIndex(model->index(root + "/mnt/udisk"));
        view->resize(ViewSize);
        view->show();
        PaintWatch watch(view->viewport());
        QElapsedTimer waited;
        waited.start();
        while (!shown && waited.elapsed() < PaintWatch::kPaintLimitMs)
            shown = watch.waitForPaint() && model->rowCount(view->rootIndex()) > 0;
    }
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    cpu = BenchFigures::threadCpuMs() - cpu;
    if (!shown)
        return 2;
    std::printf("%.3f %.3f %.3f\n", wallMs, cpu, double(residentKib() - before) / 1024.0);
    return 0;
}

Figures runSide(const QString &program, const QString &side, const QString &root)
{
    QProcess child;
    child.start(program, { "child", side, root });
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return Figures();
    const QStringList values = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
    return Figures{ values.value(0).toDouble(), values.value(1).toDouble(), values.value(2).toDouble() };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && qstrcmp(argv[1], "child") == 0) {
        // The child sees the parent's panel root and project folder.
        QApplication app(argc, argv);
        initRuntimePictures();
        HMIMetaInfo::setProjectPath(QString::fromLocal8Bit(argv[3]) + "/project");
        UtilsHelper::setMountedUdiskStatus(true);
        return runChild(QString::fromLatin1(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 9;
    PanelRootDir root;   // the disk's mount folder lies below it
    if (!root.isValid() || !prepare(root.path())) {
        std::printf("no fixture\n");
        return 1;
    }
    std::printf("page: %lld bytes, 20 pictures; folder: %d files\n",
                QFileInfo(root.path() + "/project/documents/handbook.html").size(), Files);
    const QString program = QCoreApplication::applicationFilePath();
    struct Road
    {
        const char *name;
        const char *panel;
        const char *bare;
        std::vector<double> panelMs, bareMs, ratios, panelCpu, bareCpu, panelMb, bareMb;
    };
    Road roads[] = { { "HTML page", "html", "bare-html", {}, {}, {}, {}, {}, {}, {} },
                     { "5,000-file folder", "browser", "bare-browser", {}, {}, {}, {}, {}, {}, {} } };
    for (int turn = 0; turn < turns; ++turn) {
        for (Road &road : roads) {
            Figures panel;
            Figures bare;
            if (turn % 2 == 0) {
                panel = runSide(program, road.panel, root.path());
                bare = runSide(program, road.bare, root.path());
            } else {
                bare = runSide(program, road.bare, root.path());
                panel = runSide(program, road.panel, root.path());
            }
            if (panel.wallMs < 0 || bare.wallMs < 0) {
                std::printf("turn %d: %s did not show\n", turn + 1, road.name);
                return 1;
            }
            road.panelMs.push_back(panel.wallMs);
            road.bareMs.push_back(bare.wallMs);
            road.ratios.push_back(panel.wallMs / bare.wallMs);
            road.panelCpu.push_back(panel.cpuMs);
            road.bareCpu.push_back(bare.cpuMs);
            road.panelMb.push_back(panel.growthMb);
            road.bareMb.push_back(bare.growthMb);
            std::printf("turn %d, %s: panel %.1f ms (GUI CPU %.1f), bare %.1f ms (GUI CPU %.1f), ratio %.2f; "
                        "resident growth %.1f MB, bare %.1f MB; load %.1f\n",
                        turn + 1, road.name, panel.wallMs, panel.cpuMs, bare.wallMs, bare.cpuMs, road.ratios.back(),
                        panel.growthMb, bare.growthMb, loadAverageNow());
        }
    }
    bool met = true;
    for (const Road &road : roads) {
        const double ratio = BenchFigures::median(road.ratios);
        const double panelMb = BenchFigures::median(road.panelMb);
        const double bareMb = BenchFigures::median(road.bareMb);
        std::printf("median, %s: panel %.1f ms (GUI CPU %.1f), bare %.1f ms (GUI CPU %.1f), ratio %.2f (goal <= %.1f); "
                    "resident growth %.1f MB, bare %.1f MB (goal <= bare + %.0f MB)\n",
                    road.name, BenchFigures::median(road.panelMs), BenchFigures::median(road.panelCpu),
                    BenchFigures::median(road.bareMs), BenchFigures::median(road.bareCpu), ratio, GoalRatio, panelMb,
                    bareMb, SpareMb);
        met = met && ratio <= GoalRatio && panelMb <= bareMb + SpareMb;
    }
    printLoadAverage();
    std::printf("goal: %s\n", met ? "met" : "missed");
    return 0;
}
