// bench_mqtt_receive [turns]: messages per second of 100-path JSON payloads
// handed to the runtime's MQTT manager (topic matching, the subscription
// group's walks, the writes of its 100 internal tags), beside a bare loop
// doing the same walks itself: QJsonDocument::fromJson, member lookups,
// HMIService::setTagValue. Turns alternate; goal: panel / bare >= 0.7.
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MQTTManager.h"
#include "MainWindow.h"
#include "QMQTTMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

namespace {

// Has to be a multiple of 10, since payloadOf() builds whole groups of ten paths.
constexpr int Paths = 100;
// Turns cycle through these payloads, so message 64 uses payload 0 again and neighbouring messages
// carry different values.
constexpr int Payloads = 64;
constexpr int MessagesPerTurn = 1000;
constexpr int FirstTag = 1;
constexpr double Goal = 0.7;

// Path k: "m<k / 10>/v<k>", or "m<k / 10>/a[<k % 4>]" for every fifth.
QString pathOf(int k)
{
    // Path 13 is "m1/v13", path 14 is "m1/a[2]". Each group of ten has two array paths, ending in
    // 4 and 9; one is even and the other odd, so their indexes modulo 4 differ and they don't
    // share an element.
    if (k % 5 == 4)
        return QStringLiteral("m%1/a[%2]").arg(k / 10).arg(k % 4);
    return QStringLiteral("m%1/v%2").arg(k / 10).arg(k);
}

QJsonObject description()
{
    QJsonArray tags;
    QJsonArray entries;
    for (int k = 0; k < Paths; ++k) {
        const int id = FirstTag + k;
        tags.append(QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", "int32" },
                                 { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(20000 + 2 * id) } });
        entries.append(QJsonObject{ { "name", pathOf(k) }, { "tag", id } });
    }
    // A broker that is never started: the manager only receives here.
    const QJsonObject server{ { "IP", QJsonObject{ { "ipValueMode", 1 }, { "ipValue", "127.0.0.1" } } },
                              { "Port", QJsonObject{ { "portValueMode", 1 }, { "portValue", "1" } } },
                              { "Start", QJsonObject{ { "startMark", 0 } } } };
    // The "+" stands for exactly one topic level, so the "bench/line/cmd" that main sends matches
    // this group.
    const QJsonArray subscribe{ QJsonObject{ { "id", 1 }, { "name", "cmd" }, { "topic", "bench/+/cmd" }, { "qos", 1 },
                                             { "entries", entries } } };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "project", QJsonObject{ { "screens", QJsonArray{ 1 } } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "mqtt", QJsonObject{ { "server", server }, { "subscribe", subscribe } } } };
}

// Builds the members that pathOf() names, so the two and walk() must change together; otherwise
// paths would find nothing and less work would be timed.
QByteArray payloadOf(int n)
{
    QJsonObject root;
    for (int group = 0; group < Paths / 10; ++group) {
        QJsonObject member;
        // Only two of the four elements are replaced in each group, 0 and 1 in group 0 and 2 and 3
        // in group 1. The others keep their 0 and no path reads them.
        QJsonArray array{ 0, 0, 0, 0 };
        for (int k = group * 10; k < group * 10 + 10; ++k) {
            // The value tells payload and path apart: payload 63, path 99 gives 63099, which fits
            // the int32 tags.
            const int value = n * 1000 + k;
            if (k % 5 == 4)
                array.replace(k % 4, value);
            else
                member.insert(QStringLiteral("v%1").arg(k), value);
        }
        member.insert(QStringLiteral("a"), array);
        root.insert(QStringLiteral("m%1").arg(group), member);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The bare road's walk of one path: member by member, an index into an array.
bool walk(const QJsonObject &root, int k, QJsonValue *out)
{
    // On a missing group or a short array the function returns false and leaves `out` as it was. A
    // missing plain member sets it to undefined and returns false too, so callers may use it only
    // after true.
    const QJsonValue group = root.value(QStringLiteral("m%1").arg(k / 10));
    if (!group.isObject())
        return false;
    if (k % 5 == 4) {
        // toArray() gives an empty array for a missing or different member, so the size check
        // below covers that case as well.
        const QJsonArray array = group.toObject().value(QLatin1String("a")).toArray();
        if (k % 4 >= array.size())
            return false;
        *out = array.at(k % 4);
        return true;
    }
    *out = group.toObject().value(QStringLiteral("v%1").arg(k));
    return !out->isUndefined();
}

// Called between the timed loops so that events left by one road aren't carried into the other's
// turn. The limit of 50 ms keeps a busy queue from holding up the bench.
void serveEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Calls the receiving slot directly in this thread, without a broker or a queued signal, so the
// time covers the slot's own work. 1,000 messages in 0.5 s give 2,000 msg/s.
double panelTurn(MQTTManager &manager, const std::vector<QMQTT::Message> &messages)
{
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < MessagesPerTurn; ++n)
        manager.slot_onReceived(messages[size_t(n % Payloads)]);
    return MessagesPerTurn / (double(timer.nsecsElapsed()) / 1e9);
}

double bareTurn(HMIService *service, const std::vector<QMQTT::Message> &messages)
{
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < MessagesPerTurn; ++n) {
        // Parsed afresh for each message, although payloads repeat, because parsing is part of the
        // work being compared.
        const QJsonObject root = QJsonDocument::fromJson(messages[size_t(n % Payloads)].payload()).object();
        QJsonValue value;
        // Path k writes tag FirstTag + k, the same pairing as in description(), so both roads
        // write the same tags.
        for (int k = 0; k < Paths; ++k) {
            if (walk(root, k, &value))
                service->setTagValue(FirstTag + k, value.toVariant(), 0, 0, true, true, 0, false);
        }
    }
    return MessagesPerTurn / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    BenchPanel panel;
    if (!panel.open(description()))
        return 1;
    HMIService *service = HMIService::getHMIService();
    // A manager of the same project in this thread: its receiving road is
    // the one the MQTT thread runs.
    MQTTManager manager;
    // description() holds a single subscription group. Without it the messages would match nothing
    // and the panel's road would time almost no work.
    if (manager.subscribers().size() != 1) {
        std::fprintf(stderr, "the subscription group did not load\n");
        return 1;
    }
    std::vector<QMQTT::Message> messages;
    // Built ahead of the turns, so that making the JSON isn't timed.
    for (int n = 0; n < Payloads; ++n)
        messages.emplace_back(0, QStringLiteral("bench/line/cmd"), payloadOf(n), 1);
    // One untimed message proves that the road really writes before anything is measured. The last
    // payload has n = 63, and path 99 is "m9/a[3]", so tag 100 must read 63 * 1000 + 99 = 63099.
    manager.slot_onReceived(messages.back());
    serveEvents();
    const int written = service->tagValue(FirstTag + 99).toInt();
    if (written != (Payloads - 1) * 1000 + 99) {
        std::fprintf(stderr, "the group wrote %d to its last tag\n", written);
        return 1;
    }
    std::printf("%d-path payloads, %d messages a turn and road\n", Paths, MessagesPerTurn);
    std::vector<double> ratios, panelRates, bareRates;
    panelTurn(manager, messages);   // warm-up
    bareTurn(service, messages);
    for (int t = 0; t < turns; ++t) {
        double p = 0;
        double b = 0;
        serveEvents();
        // Even turns start with the panel and odd ones with the bare loop, so neither gains from
        // its place in the turn.
        if (t % 2 == 0) {
            p = panelTurn(manager, messages);
            serveEvents();
            b = bareTurn(service, messages);
        } else {
            b = bareTurn(service, messages);
            serveEvents();
            p = panelTurn(manager, messages);
        }
        ratios.push_back(p / b);
        panelRates.push_back(p);
        bareRates.push_back(b);
        std::printf("turn %d: panel %.0f msg/s, bare %.0f msg/s, ratio %.2f (load %.1f)\n", t + 1, p, b, p / b,
                    loadAverageNow());
    }
    // Each ratio pairs two rates of the same turn, so load that changes between turns weighs less
    // than it would on a ratio of the two medians.
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: panel %.0f msg/s, bare %.0f msg/s, ratio %.2f\n", BenchFigures::median(panelRates),
                BenchFigures::median(bareRates), ratio);
    std::printf("goal: panel >= %.1f x bare messages/s: %s\n", Goal, ratio >= Goal ? "met" : "missed");
    printLoadAverage();
    panel.close();
    // A missed goal still returns 0; only a failed setup or a wrong check value gives 1.
    return 0;
}
