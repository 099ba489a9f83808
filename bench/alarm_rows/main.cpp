// Alarm rows applied per second: 10,000 analog alarms raised in one cycle and
// cleared in the next. A worker thread plays the polling thread and hands the
// 20,000 events, queued, to the alarm manager on the main thread; the manager
// queues them to its queue thread, which hands them to three live models,
// whose event threads batch them back. Beside it, three bare
// QStandardItemModels get the same row changes from a worker in queued
// batches of 10 (insert at the top, trim at 512, remove by a search). Both
// roads take turns so that they see the same machine load.
//
//   bench_alarm_rows [turns]
#include "AlarmConfigRecord.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmViewConfig.h"
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "ThreadSystemAlarmHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStandardItemModel>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int AlarmCount = 10000;
constexpr double GoalRatio = 0.1;
constexpr int Models = 3;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The bare road: the same row changes into a plain model.
class BareSink : public QObject
{
public:
    QStandardItemModel models[Models];
    qint64 applied = 0;

    void apply(const std::vector<std::pair<int, bool>> &batch)
    {
        for (QStandardItemModel &m : models) {
            for (const auto &change : batch) {
                const QString id = QString::number(change.first);
                if (change.second) {
                    QList<QStandardItem *> row;
                    for (int c = 0; c < 13; ++c)
                        row.append(new QStandardItem(c == 0 ? id : QStringLiteral("x")));
                    m.insertRow(0, row);
                    if (m.rowCount() >= 512)
                        m.removeRows(461, m.rowCount() - 461);
                } else {
                    for (int r = 0; r < m.rowCount(); ++r) {
                        if (m.item(r, 0)->text() == id) {
                            m.removeRow(r);
                            break;
                        }
                    }
                }
                ++applied;
            }
        }
    }
};

double bareRate()
{
    BareSink sink;
    QElapsedTimer clock;
    clock.start();
    QThread *worker = QThread::create([&sink] {
        for (int phase = 0; phase < 2; ++phase) {
            for (int first = 0; first < AlarmCount; first += 10) {
                std::vector<std::pair<int, bool>> batch;
                for (int i = first; i < first + 10; ++i)
                    batch.emplace_back(2 * (i + 1), phase == 0);
                QMetaObject::invokeMethod(&sink, [&sink, batch] { sink.apply(batch); }, Qt::QueuedConnection);
            }
        }
    });
    worker->start();
    const qint64 total = qint64(2) * AlarmCount * Models;
    while (sink.applied < total)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    worker->wait();
    delete worker;
    return double(total) / seconds;
}

double alarmRate(AlarmManager &manager, int *maxWaiting)
{
    QList<AlarmModel *> models = manager.liveModels();
    qint64 before = 0;
    for (AlarmModel *m : models)
        before += m->appliedEvents();
    QElapsedTimer clock;
    clock.start();
    QThread *worker = QThread::create([&manager] {
        for (int phase = 0; phase < 2; ++phase) {
            for (int n = 1; n <= AlarmCount; ++n)
                QMetaObject::invokeMethod(&manager, "slot_handleAlarm", Qt::QueuedConnection, Q_ARG(int, 2 * n),
                                          Q_ARG(int, phase));
        }
    });
    worker->start();
    // Events of an alarm still waiting are folded: the models see at least
    // one per alarm and cycle, and the last state of each.
    ThreadSystemAlarmHandler *handler = manager.systemAlarmHandler();
    QElapsedTimer quiet;
    qint64 applied = 0;
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        *maxWaiting = std::max(*maxWaiting, handler->waitingEvents());
        qint64 now = 0;
        for (AlarmModel *m : models)
            now += m->appliedEvents();
        if (now != applied) {
            applied = now;
            quiet.restart();
        } else if (worker->isFinished() && handler->waitingEvents() == 0 && quiet.isValid() && quiet.elapsed() > 500) {
            break;
        }
    }
    const double seconds = double(clock.nsecsElapsed() - quiet.nsecsElapsed()) / 1e9;
    worker->wait();
    delete worker;
    return double(applied - before) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    PanelRootDir root;
    ServiceProject project;
    for (int n = 1; n <= AlarmCount; ++n) {
        AnalogAlarm a;
        a.id = n;
        a.classId = 2;
        a.text = QStringLiteral("Alarm %1").arg(n);
        project.analogAlarms.append(a);
    }
    QString error;
    if (!project.write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } } },
                       &error)
        || !project.registerResources()) {
        std::fprintf(stderr, "project: %s\n", qPrintable(error));
        return 1;
    }
    FakeMainWindow window;
    HMIService::createHMIService(false, project.path(), &window, nullptr, {}, {});
    AlarmManager manager;
    AlarmConfigRecord config;
    AlarmClassInfo c;
    c.classId = 2;
    c.name = QStringLiteral("Info");
    c.raisedText = QStringLiteral("I");
    c.goneText = QStringLiteral("O");
    AlarmClassInfo system = c;
    system.classId = 3;
    config.classes = { c, system };
    manager.loadAlarmConfig(config.write());
    QList<AlarmViewConfig> views;
    for (int id = 2; id < 2 + Models; ++id) {
        AlarmViewConfig v;
        v.viewId = id;
        v.alarmSortMode = 2;
        views.append(v);
    }
    manager.createAlarmModels(AlarmViewConfig::writeStream(views));

    std::vector<double> ours;
    std::vector<double> bare;
    int maxWaiting = 0;
    for (int turn = 0; turn < turns; ++turn) {
        ours.push_back(alarmRate(manager, &maxWaiting));
        bare.push_back(bareRate());
    }
    const double o = median(ours);
    const double b = median(bare);
    std::printf("alarm rows applied per second: %.0f (three live models)\n", o);
    std::printf("bare QStandardItemModels, queued batches of 10: %.0f rows per second\n", b);
    std::printf("ratio %.3f (goal >= %.2f); most events waiting in the queue thread: %d (drops start above %d)\n",
                o / b, GoalRatio, maxWaiting, ThreadSystemAlarmHandler::kEventRing - 1);
    std::printf("goal: %s\n", o / b >= GoalRatio ? "met" : "missed");
    double load[3];
    if (getloadavg(load, 3) > 0)
        std::printf("machine load average during the run: %.1f\n", load[0]);
    HMIService::stop();
    HMIService::setClean();
    return 0;
}
