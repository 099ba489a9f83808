// The flow editor with a diagram of 400 steps: 20 main steps, each with a
// branch block of three lanes of six steps, and one step nested under the
// first lane step of every main step. Two roads, each beside its reference,
// in alternating order turn by turn (the GUI thread's CPU time, wall time
// printed beside it):
//  - an insertion: from the press beside a main step (a new lane) to the end
//    of the view's next paint; the reference builds a bare QGraphicsScene
//    anew with 400 pictures of 48 x 36 and as many lines as the diagram has
//    connectors, at the diagram's places, and paints it in a view of the same
//    size. Goal: <= 2x the reference and <= 40 ms.
//  - opening the diagram's XML file, to the painted view; the reference is a
//    bare QXmlStreamReader pass over the same file plus the bare scene above.
//    Goal: <= 2x the reference.
// Offscreen.
//
//   bench_flow_diagram [turns]
#include "ActionItem.h"
#include "DiagramNode.h"
#include "DiagramView.h"
#include "FlowView.h"
#include "HMIMetaInfo.h"
#include "PaintWatch.h"
#include "RuntimePictures.h"
#include "TextGraphLibrary.h"
#include "TextGraphTables.h"
#include "../common/BenchFigures.h"
#include "../common/LoadAverage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int ListId = 5010;
constexpr double GoalRatio = 2.0;
constexpr double GoalInsertMs = 40.0;
const QSize ViewSize(800, 400);

struct Timing
{
    double cpuMs = 0;
    double wallMs = 0;
};

template <typename Work>
Timing timed(Work work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = BenchFigures::threadCpuMs();
    work();
    return Timing{ BenchFigures::threadCpuMs() - cpu, double(wall.nsecsElapsed()) / 1e6 };
}

// The diagram's XML: 20 main steps, each with three lanes of six steps, the
// first lane's first step holding one nested step.
QByteArray diagramXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<rootNode class=\"array\">\n";
    auto item = [](int index, int left, int action, const QByteArray &children) {
        return "<item class=\"object\"><index>" + QByteArray::number(index) + "</index><indexId>01</indexId><left>"
            + QByteArray::number(left) + "</left><actionId>" + QByteArray::number(action) + "</actionId>" + children
            + "</item>\n";
    };
    for (int main = 0; main < 20; ++main) {
        QByteArray children;
        int index = 0;
        for (int lane = 0; lane < 3; ++lane) {
            for (int step = 0; step < 6; ++step) {
                const QByteArray nested = lane == 0 && step == 0
                    ? "<childNode class=\"array\">" + item(0, 0, 7, QByteArray()) + "</childNode>"
                    : QByteArray();
                children += item(index++, lane, 3 + (step % 5), nested);
            }
        }
        xml += item(main, 0, 3 + (main % 5), "<childNode class=\"array\">" + children + "</childNode>");
    }
    return xml + "</rootNode>\n";
}

int countSteps(const QList<DiagramNode *> &list)
{
    int count = 0;
    for (const DiagramNode *node : list)
        count += 1 + countSteps(node->children);
    return count;
}

bool setUpProject(const QTemporaryDir &project)
{
    if (!QDir().mkpath(project.filePath("images")))
        return false;
    HMIMetaInfo::setProjectPath(project.path());
    TextGraphTables tables;
    QList<QPoint> ranges;
    QStringList names;
    for (int id = 3; id <= 7; ++id) {
        ranges.append(QPoint(id, id));
        names.append(QStringLiteral("step%1.png").arg(id));
        QImage picture(48, 36, QImage::Format_ARGB32);
        picture.fill(QColor::fromHsv(id * 50 % 360, 200, 200));
        if (!picture.save(project.filePath("images/" + names.last())))
            return false;
    }
    tables.graphics.ranges.insert(ListId, ranges);
    tables.graphics.kinds.insert(ListId, 2);
    tables.graphics.entries.insert(ListId, names);
    return TextGraphLibrary::parse(TextGraphTables::write(tables));
}

// The places of the diagram's steps and connectors, for the bare scene.
struct Places
{
    std::vector<QPointF> pictures;
    std::vector<QLineF> lines;
};

Places placesOf(QGraphicsScene *scene)
{
    Places places;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (dynamic_cast<ActionItem *>(item))
            places.pictures.push_back(item->pos());
        else if (item->type() == QGraphicsLineItem::Type)
            places.lines.push_back(static_cast<QGraphicsLineItem *>(item)->line());
    }
    return places;
}

// A bare scene built anew and painted once in a view of the diagram's size.
Timing bareScene(const Places &places, const QPixmap &picture, QPointF centre)
{
    QGraphicsScene scene(0, 0, 4000, 2000);
    QGraphicsView view(&scene);
    view.resize(ViewSize);
    view.show();
    view.centerOn(centre);
    QCoreApplication::processEvents();
    PaintWatch watch(view.viewport());
    return timed([&] {
        for (const QPointF &at : places.pictures)
            scene.addPixmap(picture)->setPos(at);
        for (const QLineF &line : places.lines)
            scene.addLine(line);
        view.viewport()->update();
        watch.waitForPaint();
    });
}

Timing bareXml(const QString &file)
{
    return timed([&] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return;
        QXmlStreamReader xml(&in);
        int items = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
                ++items;
        }
        if (items == 0)
            std::printf("no items read\n");
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, atoi(argv[1])) : 15;
    QTemporaryDir project;
    if (!project.isValid() || !setUpProject(project)) {
        std::printf("no project folder\n");
        return 1;
    }
    initRuntimePictures();
    const QString xmlFile = project.filePath("cycle.xml");
    {
        QFile out(xmlFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(diagramXml()) <= 0)
            return 1;
    }

    FlowView editor;
    editor.setGraphListId(ListId);
    editor.show();
    DiagramView *diagram = editor.diagram();
    editor.resize(ViewSize + (editor.size() - diagram->size()));
    QCoreApplication::processEvents();
    diagram->openFile(xmlFile);
    const int steps = countSteps(diagram->rootList());
    const Places places = placesOf(diagram->diagramScene());
    std::printf("diagram: %d steps, %zu connectors, view %dx%d\n", steps, places.lines.size(), diagram->width(),
                diagram->height());
    const QPixmap picture = QPixmap(project.filePath("images/step3.png"));
    const QPointF centre = diagram->mapToScene(diagram->viewport()->rect().center());
    PaintWatch paints(diagram->viewport());

    std::vector<double> insertMs, insertRatios, openMs, openRatios, bareMs, bareOpenMs;
    for (int turn = 0; turn < turns; ++turn) {
        // One insertion: the tool, then a press right of the first main step.
        auto insert = [&] {
            editor.pictureButtons()->button(4)->click();
            const ActionItem *first = diagram->rootList().first()->step;
            const QPoint at = diagram->mapFromScene(first->scenePos() + QPointF(70, 18));
            QMouseEvent press(QEvent::MouseButtonPress, at, diagram->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, diagram->viewport()->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            return timed([&] {
                QApplication::sendEvent(diagram->viewport(), &press);
                QApplication::sendEvent(diagram->viewport(), &release);
                paints.waitForPaint();
            });
        };
        auto open = [&] {
            return timed([&] {
                diagram->openFile(xmlFile);
                paints.waitForPaint();
            });
        };
        Timing panelInsert, reference, panelOpen, xml;
        if (turn % 2 == 0) {
            panelInsert = insert();
            panelOpen = open();
            reference = bareScene(places, picture, centre);
            xml = bareXml(xmlFile);
        } else {
            xml = bareXml(xmlFile);
            reference = bareScene(places, picture, centre);
            panelOpen = open();
            panelInsert = insert();
            // Back to the 400 steps for the next turn.
            diagram->openFile(xmlFile);
            QCoreApplication::processEvents();
        }
        if (turn % 2 == 0) {
            diagram->openFile(xmlFile);
            QCoreApplication::processEvents();
        }
        const double openReference = reference.cpuMs + xml.cpuMs;
        insertMs.push_back(panelInsert.cpuMs);
        openMs.push_back(panelOpen.cpuMs);
        bareMs.push_back(reference.cpuMs);
        bareOpenMs.push_back(openReference);
        insertRatios.push_back(panelInsert.cpuMs / reference.cpuMs);
        openRatios.push_back(panelOpen.cpuMs / openReference);
        std::printf("turn %2d: insert %.1f ms (wall %.1f), bare scene %.1f ms (wall %.1f), ratio %.2f; "
                    "open %.1f ms (wall %.1f), bare XML %.1f ms + scene, ratio %.2f; load %.1f\n",
                    turn + 1, panelInsert.cpuMs, panelInsert.wallMs, reference.cpuMs, reference.wallMs,
                    insertRatios.back(), panelOpen.cpuMs, panelOpen.wallMs, xml.cpuMs, openRatios.back(),
                    loadAverageNow());
    }
    const double insertMedian = BenchFigures::median(insertMs);
    const double insertRatio = BenchFigures::median(insertRatios);
    const double openRatio = BenchFigures::median(openRatios);
    std::printf("median: insert %.1f ms (goal <= %.0f ms), bare scene %.1f ms, insert/bare %.2f (goal <= %.1f)\n",
                insertMedian, GoalInsertMs, BenchFigures::median(bareMs), insertRatio, GoalRatio);
    std::printf("median: open %.1f ms, bare XML pass and scene %.1f ms, open/bare %.2f (goal <= %.1f)\n",
                BenchFigures::median(openMs), BenchFigures::median(bareOpenMs), openRatio, GoalRatio);
    printLoadAverage();
    const bool met = insertMedian <= GoalInsertMs && insertRatio <= GoalRatio && openRatio <= GoalRatio;
    std::printf("goal: %s\n", met ? "met" : "missed");
    return 0;
}
