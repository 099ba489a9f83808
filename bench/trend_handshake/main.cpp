// The trigger-word handshake: the controller sets 0x8004 in a bit trend's
// trigger word at the libmodbus test server; timed until the word reads
// 0x0000 there again (the panel took its sample and answered). Beside it, the
// reference: the same tag set to 0x0004 (no bit 15, so the trend leaves it)
// and answered with 0 by a bare relay, a slot on the tag's TagObj::update on
// the GUI thread writing through the tag service. Both in one main window on
// a builder-made project, offscreen, turns alternating.
//
//   bench_trend_handshake [turns]
#include "../common/LoadAverage.h"
#include "BenchPanel.h"
#include "HMIService.h"
#include "LatencyFigures.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "ProjectJson.h"
#include "RunUntil.h"
#include "TagObj.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using ProjectJson::pair;

constexpr int TriggerTag = 1;
constexpr int TriggerRegister = 10;
constexpr int ValueRegister = 11;
constexpr int RunRegister = 12;
constexpr double GoalMedianExtraMs = 10.0;
constexpr double GoalP99ExtraMs = 30.0;
constexpr qint64 kTurnLimitMs = 15000;
// The event loop's slices while a turn waits: short, as they bound the
// figure's grain.
constexpr int SliceMs = 2;

QJsonObject tag(int id, const char *name, int address)
{
    return QJsonObject{ { "id", id },        { "name", name }, { "type", "uint16" },
                        { "connection", 1 }, { "cycle", 100 }, { "address", QStringLiteral("36#%1#-1").arg(address) } };
}

QJsonObject description(int port)
{
    const QJsonObject connection{ { "id", 1 }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                                  { "properties", QJsonArray{ pair("stationNum", 1), pair("IP_Address", "127.0.0.1"),
                                                              pair("Port", port), pair("timeout", 300),
                                                              pair("resendCounts", 0) } } };
    const QJsonArray trends{ QJsonObject{ { "type", "bit" }, { "key", QJsonArray{ 1, 0 } }, { "style", 3 },
                                          { "max", 100 }, { "colour", "#6a1b9a" }, { "tag", "Value" },
                                          { "controlTag", "Trigger" }, { "runTag", "Run" }, { "bit", 2 },
                                          { "samples", 100 }, { "name", "On trigger" } } };
    QJsonObject project{ { "settings", QJsonArray() }, { "screens", QJsonArray{ 1 } } };
    project.insert(QStringLiteral("alwaysActiveTags"), QJsonArray{ "Trigger", "Value", "Run" });
    return QJsonObject{ { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
                        { "tags", QJsonObject{ { "records", QJsonArray{ tag(TriggerTag, "Trigger", TriggerRegister),
                                                                        tag(2, "Value", ValueRegister),
                                                                        tag(3, "Run", RunRegister) } } } },
                        { "project", project },
                        { "trends", trends },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray() } } } } };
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
    const auto word = [&] { return int(server.values(ModbusTestServer::HoldingRegisters, TriggerRegister, 1).value(0, -1)); };
    const auto panelWord = [&] {
        HMIService *service = HMIService::getHMIService();
        return service ? service->tagValue(TriggerTag).toString() : QString();
    };
    TagObj *relay = nullptr;
    if (!runUntil([&] { return (relay = window->tagRelay(TriggerTag)) && panelWord() == QLatin1String("0"); },
                  kTurnLimitMs, SliceMs)) {
        std::fprintf(stderr, "the trigger word is not read\n");
        return 1;
    }
    // The bare answer: whatever non-zero value the tag brings is answered with 0.
    bool bareActive = false;
    QObject::connect(relay, &TagObj::update, relay, [&](const QVariant &value, int, int, const QByteArray &) {
        if (bareActive && value.toInt() != 0)
            HMIService::getHMIService()->setTagValue(TriggerTag, 0, 0, 0, true, true, 0, false);
    });
    const auto turn = [&](bool bare) {
        bareActive = bare;
        QElapsedTimer clock;
        clock.start();
        server.setValues(ModbusTestServer::HoldingRegisters, TriggerRegister, { quint16(bare ? 0x0004 : 0x8004) });
        const bool answered = runUntil([&] { return word() == 0; }, kTurnLimitMs, SliceMs);
        const double ms = clock.nsecsElapsed() / 1e6;
        // The panel sees 0 before the next turn, so that turn's word is a change.
        runUntil([&] { return panelWord() == QLatin1String("0"); }, kTurnLimitMs, SliceMs);
        bareActive = false;
        return answered ? ms : -1.0;
    };
    std::vector<double> panel;
    std::vector<double> bare;
    for (int i = 0; i < turns; ++i) {
        double p = 0;
        double b = 0;
        if (i % 2 == 0) {
            p = turn(false);
            b = turn(true);
        } else {
            b = turn(true);
            p = turn(false);
        }
        if (p < 0 || b < 0) {
            std::fprintf(stderr, "turn %d: the word was not answered (%s)\n", i + 1, p < 0 ? "trend" : "relay");
            return 1;
        }
        panel.push_back(p);
        bare.push_back(b);
        std::printf("turn %2d: trend handshake %.1f ms, bare relay %.1f ms (load %.1f)\n", i + 1, p, b, loadAverageNow());
        std::fflush(stdout);
    }
    const double panelMedian = middleOf(panel);
    const double bareMedian = middleOf(bare);
    const double panelP99 = percentile99(panel);
    const double bareP99 = percentile99(bare);
    std::printf("trend handshake (0x8004 set to 0x0000 read at the server), %d turns: median %.1f ms, p99 %.1f ms\n",
                turns, panelMedian, panelP99);
    std::printf("bare relay (0x0004 answered from TagObj::update): median %.1f ms, p99 %.1f ms\n", bareMedian, bareP99);
    std::printf("ratio of medians %.2f; handshake - bare: median %.1f ms (goal <= %.0f), p99 %.1f ms (goal <= %.0f)\n",
                bareMedian > 0 ? panelMedian / bareMedian : 0.0, panelMedian - bareMedian, GoalMedianExtraMs,
                panelP99 - bareP99, GoalP99ExtraMs);
    printLoadAverage();
    const bool met = panelMedian - bareMedian <= GoalMedianExtraMs && panelP99 - bareP99 <= GoalP99ExtraMs;
    std::printf("goal: %s\n", met ? "met" : "missed");
    hmi.close();
    server.stop();
    return 0;
}
