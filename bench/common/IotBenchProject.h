#ifndef BENCH_IOTBENCHPROJECT_H
#define BENCH_IOTBENCHPROJECT_H

#include "ProjectJson.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <functional>

// The IoT benches' project: `count` uint16 tags "Line1".. on controller
// words 1001.., all of them IoT tags; each starts at its id when
// `initialIds`, else at 0; built for panel model `deviceType` (0: none set).
inline QJsonObject iotBenchProject(int count, bool initialIds, int deviceType = 0)
{
    QJsonArray tags;
    QJsonArray iot;
    for (int id = 1; id <= count; ++id) {
        tags.append(QJsonObject{ { "id", id }, { "name", QStringLiteral("Line%1").arg(id) }, { "type", "uint16" },
                                 { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(1000 + id) },
                                 { "initial", initialIds ? QString::number(id) : QStringLiteral("0") } });
        iot.append(id);
    }
    QJsonObject project{ { "screens", QJsonArray{ 1 } } };
    if (deviceType != 0)
        project.insert(QStringLiteral("settings"), QJsonArray{ ProjectJson::pair("DeviceType", deviceType) });
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "project", project },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "iot", QJsonObject{ { "tags", iot } } } };
}

// Runs the GUI thread's event loop (asleep between events, as on a panel)
// until `done` holds or `limitMs` passed.
inline bool waitInLoop(const std::function<bool()> &done, int limitMs)
{
    QEventLoop loop;
    QTimer look;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() >= limitMs)
            loop.quit();
    });
    look.start(10);
    if (!done())
        loop.exec();
    return done();
}

#endif
