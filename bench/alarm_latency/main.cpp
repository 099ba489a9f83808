// Alarm latency: a register at the libmodbus test server goes past an analog
// alarm's limit; timed from the write to the first paint of the alarm view
// that draws the alarm's row from its live model (the live model hands rows
// over on its 300 ms batch timer). Beside it, the reference: a number field
// on the same register, timed from the same write to the main view's first
// paint over the field once it holds the new value. Both in one main window
// on a builder-made project, offscreen, turn by turn; between turns the
// register returns below the limit and the row goes.
//
//   bench_alarm_latency [turns]
#include "../common/LoadAverage.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmView.h"
#include "BenchPanel.h"
#include "LatencyFigures.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "NumberIOField.h"
#include "PaintCounter.h"
#include "ProjectJson.h"
#include "RunUntil.h"
#include "ScreenScene.h"
#include "ScreenView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

using ProjectJson::pair;

constexpr int SpeedRegister = 4;
constexpr int Raised = 2800;
constexpr double GoalMedianExtraMs = 350.0;
constexpr double GoalP99ExtraMs = 450.0;
constexpr qint64 kTurnLimitMs = 15000;

QJsonObject description(int port)
{
    const QJsonObject connection{ { "id", 1 }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                                  { "properties", QJsonArray{ pair("stationNum", 1), pair("IP_Address", "127.0.0.1"),
                                                              pair("Port", port), pair("timeout", 300),
                                                              pair("resendCounts", 0) } } };
    const QJsonObject speed{ { "id", 1 },         { "name", "Speed" }, { "type", "uint16" },
                             { "connection", 1 }, { "cycle", 100 },    { "address", "36#4#-1" } };
    const QJsonObject alarms{ { "analog", QJsonArray{ QJsonObject{
                                  { "id", 1 }, { "text", "Speed high" }, { "classId", 2 }, { "tag", "Speed" },
                                  { "limit", 2500 }, { "condition", ">" }, { "groupId", -1 }, { "gradeId", -1 },
                                  { "connection", "PLC" } } } } };
    const auto alarmClass = [](int id, bool ack) {
        return QJsonObject{ { "id", id },    { "name", QStringLiteral("C%1").arg(id) }, { "ack", ack }, { "log", -1 },
                            { "colours", QJsonArray{ "#ef9a9a", "#fff59d", "#a5d6a7", "#e0e0e0" } },
                            { "raised", "I" }, { "gone", "O" }, { "acked", "A" } };
    };
    QJsonObject project{ { "settings", QJsonArray() }, { "screens", QJsonArray{ 1 } } };
    project.insert(QStringLiteral("alwaysActiveTags"), QJsonArray{ "Speed" });
    project.insert(QStringLiteral("alarmClasses"), QJsonArray{ alarmClass(1, true), alarmClass(2, false), alarmClass(3, false) });
    project.insert(QStringLiteral("alarmGroups"), QJsonObject{ { "-1", "<Undefined>" } });
    project.insert(QStringLiteral("alarmGrades"), QJsonObject{ { "-1", "<Undefined>" } });
    project.insert(QStringLiteral("alarmViews"), QJsonArray{ QJsonObject{ { "id", 2 }, { "item", 39 }, { "mode", 0 }, { "sort", 2 } } });
    const QJsonObject view{ { "classId", 39 }, { "id", 10 },
                            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 0, 0 } } }),
                                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 690, 250 } } }),
                                                   pair("modelId", 2) } } };
    const QJsonObject field{ { "classId", 15 }, { "id", 11 },
                             { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 20, 300 } } }),
                                                    pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 150, 44 } } }),
                                                    pair("editMode", 1), pair("showMode", 1), pair("decimals", 0),
                                                    pair("tagId", "Speed"), pair("initialized", true) } } };
    return QJsonObject{ { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
                        { "tags", QJsonObject{ { "records", QJsonArray{ speed } } } },
                        { "project", project },
                        { "alarms", alarms },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ view, field } } } } } };
}

template <typename T> T *itemOn(MainWindow &window)
{
    if (const ScreenScene *scene = window.loadedScene(1)) {
        for (QGraphicsItem *item : scene->items()) {
            if (T *found = dynamic_cast<T *>(item))
                return found;
        }
    }
    return nullptr;
}

// Calls back at the start of every paint of the main view with the region
// being painted. Timing the paint itself, rather than noticing it from the
// bench's event loop afterwards, keeps a paint that came in the same pass as
// the change from being missed (the next paint, up to a view tick later,
// would be timed instead).
class RegionPaintWatch : public QObject
{
public:
    RegionPaintWatch(QWidget *widget, std::function<void(const QRegion &)> onPaint)
        : m_onPaint(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_onPaint(static_cast<QPaintEvent *>(event)->region());
        return false;
    }

private:
    std::function<void(const QRegion &)> m_onPaint;
};

// The live model's row of the analog alarm (buffer id 2); system alarms share the view.
bool hasSpeedRow(const AlarmModel *model)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->roleText(r, AlarmModel::IdRole).toInt() == 2)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    ModbusTestServer server;
    if (!server.startTcp()) {
        std::fprintf(stderr, "no test server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    BenchPanel hmi;
    if (!hmi.open(description(server.tcpPort()), -1, BenchPanel::Keypad::Soft))
        return 1;
    MainWindow *window = hmi.window();
    window->resize(800, 480);
    window->show();
    if (!runUntil([&] { return itemOn<AlarmView>(*window) && itemOn<NumberIOField>(*window); }, kTurnLimitMs)) {
        std::fprintf(stderr, "screen not loaded\n");
        return 1;
    }
    AlarmView *view = itemOn<AlarmView>(*window);
    const AlarmModel *model = AlarmManager::liveModel(2);
    NumberIOField *field = itemOn<NumberIOField>(*window);
    const auto viewportRect = [&](const QGraphicsItem *item) {
        return window->mainView()->mapFromScene(item->sceneBoundingRect()).boundingRect();
    };
    const QRect viewArea = viewportRect(view);
    const QRect fieldArea = viewportRect(field);

    std::vector<double> rowMs;
    std::vector<double> fieldMs;
    QElapsedTimer clock;
    bool timing = false;
    double fieldAt = -1;
    double rowAt = -1;
    double modelAt = -1;
    // The row is inserted empty and then filled: its id arrives as a data change.
    const auto noteModel = [&] {
        if (timing && modelAt < 0 && hasSpeedRow(model))
            modelAt = clock.nsecsElapsed() / 1e6;
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, noteModel);
    QObject::connect(model, &QAbstractItemModel::dataChanged, noteModel);
    // A paint that covers the item once the field holds the value, or once the
    // model holds the row, is the paint that shows it.
    RegionPaintWatch watch(window->mainView()->viewport(), [&](const QRegion &region) {
        if (!timing)
            return;
        if (fieldAt < 0 && field->intValue() == Raised && region.intersects(fieldArea))
            fieldAt = clock.nsecsElapsed() / 1e6;
        if (rowAt < 0 && hasSpeedRow(model) && region.intersects(viewArea))
            rowAt = clock.nsecsElapsed() / 1e6;
    });
    for (int turn = 0; turn < turns; ++turn) {
        server.setValues(ModbusTestServer::HoldingRegisters, SpeedRegister, { 0 });
        if (!runUntil([&] { return !hasSpeedRow(model) && field->intValue() == 0; }, kTurnLimitMs)) {
            std::fprintf(stderr, "turn %d: the alarm did not go\n", turn);
            return 1;
        }
        runUntil([] { return false; }, 150);   // let the view paint its empty table
        fieldAt = rowAt = modelAt = -1;
        timing = true;
        clock.start();
        server.setValues(ModbusTestServer::HoldingRegisters, SpeedRegister, { Raised });
        runUntil([&] { return fieldAt >= 0 && rowAt >= 0; }, kTurnLimitMs);
        timing = false;
        if (fieldAt < 0 || rowAt < 0) {
            std::fprintf(stderr, "turn %d: no paint of the %s\n", turn, rowAt < 0 ? "alarm row" : "field");
            return 1;
        }
        if (view->paintedRows() < 1) {
            std::fprintf(stderr, "turn %d: the view painted no row\n", turn);
            return 1;
        }
        rowMs.push_back(rowAt);
        fieldMs.push_back(fieldAt);
        std::printf("turn %2d: alarm row %.1f ms (in the model at %.1f), number field %.1f ms, row - field %.1f ms"
                    " (load %.1f)\n",
                    turn + 1, rowAt, modelAt, fieldAt, rowAt - fieldAt, loadAverageNow());
        std::fflush(stdout);
    }
    const double rowMedian = middleOf(rowMs);
    const double fieldMedian = middleOf(fieldMs);
    const double rowP99 = percentile99(rowMs);
    const double fieldP99 = percentile99(fieldMs);
    std::printf("alarm row (register to painted row), %d turns: median %.1f ms, p99 %.1f ms\n", turns, rowMedian, rowP99);
    std::printf("reference number field (register to painted value): median %.1f ms, p99 %.1f ms\n", fieldMedian, fieldP99);
    std::printf("ratio of medians (row / field): %.2f; row - field: median %.1f ms (goal <= %.0f), p99 %.1f ms (goal <= %.0f)\n",
                fieldMedian > 0 ? rowMedian / fieldMedian : 0.0, rowMedian - fieldMedian, GoalMedianExtraMs,
                rowP99 - fieldP99, GoalP99ExtraMs);
    const bool met = rowMedian - fieldMedian <= GoalMedianExtraMs && rowP99 - fieldP99 <= GoalP99ExtraMs;
    std::printf("goal: %s\n", met ? "met" : "missed");
    printLoadAverage();
    hmi.close();
    server.stop();
    return 0;
}
