// Resident memory of the tag-value service with 100,000 tags loaded: 90,000
// device tags on two Modbus TCP connections and 10,000 internal tags, no
// screen shown (nothing polled). The figure is the process's resident set
// after HMIService::createHMIService, beside the goal of 150 MB; the part the
// service added (after the project was written and registered) is printed too.
//
//   bench_service_memory [tags]
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "../common/LoadAverage.h"
#include "../common/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <malloc.h>

#include <cstdio>

namespace {

// The run writes a generated project to disk, has the service load it, and takes the resident set
// before and after. The connection ids made by description() are the ones fill() spreads its
// device tags over, so the two must change together. Tag ids run from 1 to the tag count, and
// main() relies on this when it looks up the last tag to prove the load.
constexpr double GoalMb = 150.0;

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray { QString::fromLatin1(name), value };
}

QJsonObject description()
{
    QJsonArray records;
    for (int id = 1; id <= 2; ++id) {
        records.append(QJsonObject {
            { "id", id }, { "name", QStringLiteral("PLC%1").arg(id) }, { "port", "Ethernet" },
            { "driver", "MODBUS TCP/IP" },
            { "properties", QJsonArray { pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                         pair("Port", 1), pair("timeout", 300) } } });
    }
    return QJsonObject { { "connections", QJsonObject { { "version", 2 }, { "records", records } } } };
}

void fill(ServiceProject &project, int tagCount)
{
    // Integer division: 100000 tags give 10000 internal ones, and fewer than 10 give none.
    const int internalCount = tagCount / 10;
    project.tags.reserve(tagCount);
    for (int i = 1; i <= tagCount; ++i) {
        if (i <= internalCount) {
            // Addresses stay within 1000 to 8999, so they repeat in a full run: tags 1 and 8001
            // both get 1001.
            project.tags.append(ServiceProject::tag(i, TagType_UInt16, 0, QStringLiteral("1#%1#-1").arg(1000 + i % 8000)));
        } else {
            // Even ids go to connection 1, odd ids to 2; tag 10001 lands on connection 2 with
            // address 10002.
            const int connection = 1 + i % 2;
            project.tags.append(ServiceProject::tag(i, TagType_UInt16, connection,
                                                    QStringLiteral("36#%1#-1").arg(1 + i % 60000)));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tagCount = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    PanelRootDir root;
    qputenv("PANEL_ROOT", root.path().toUtf8());

    double serviceMb = 0;
    double totalMb = 0;
    qint64 loadMs = 0;
    {
        ServiceProject project;
        fill(project, tagCount);
        QString error;
        if (!project.write(description(), &error) || !project.registerResources()) {
            std::fprintf(stderr, "bench_service_memory: project not written: %s\n", qPrintable(error));
            return 1;
        }
        // The generator's own tag list must be gone before the first reading. Left in the heap,
        // its freed pages could be reused by the service and make the service part look too small.
        project.tags.clear();
        project.tags.squeeze();
        malloc_trim(0);
        const double before = residentKib() / 1024.0;

        FakeMainWindow window;
        FakeAlarmManager alarms;
        QElapsedTimer timer;
        timer.start();
        HMIService::createHMIService(false, project.path(), &window, &alarms, {}, {});
        loadMs = timer.elapsed();
        HMIService *service = HMIService::getHMIService();
        // Without this check a failed load would show as a small resident set and pass the goal.
        if (!service || service->tagIdByName(QStringLiteral("tag%1").arg(tagCount)) != tagCount) {
            std::fprintf(stderr, "bench_service_memory: the service did not load the tags\n");
            return 1;
        }
        // Events left pending by the creation run first, then freed heap goes back to the system,
        // so load-time scratch memory counts less.
        app.processEvents();
        malloc_trim(0);
        totalMb = residentKib() / 1024.0;
        serviceMb = totalMb - before;
        // The service is stopped while the window and alarm objects it was given still exist; they
        // end with this block.
        HMIService::stop();
        HMIService::setClean();
    }

    // Bytes per tag come from the service part alone: 100 MB over 100000 tags prints 1049 B.
    std::printf("service with %d tags: resident %.1f MB (service part %.1f MB, %.0f B per tag), loaded in %lld ms\n",
                tagCount, totalMb, serviceMb, serviceMb * 1024 * 1024 / tagCount, static_cast<long long>(loadMs));
    // The verdict takes the whole process, not the service part; 120 MB gives a ratio of 1.25.
    std::printf("goal: under %.0f MB   ratio goal/resident %.2f   %s\n", GoalMb, GoalMb / totalMb,
                totalMb < GoalMb ? "met" : "NOT met");
    printLoadAverage();
    return 0;
}
