/*
 * Loads the job records once and splits them: event types go into a hash from event to job id, the
 * others become Job objects that each tick asks in turn. Both paths end in jobScheduledEvent()
 * with the job's id, and running the job is left to the receiver.
 */
#include "Scheduler.h"

#include "Job.h"
#include "JobRecords.h"
#include "PanelDebug.h"

#include <QFile>
#include <QPointer>

namespace {

// Turns null by itself when the parent deletes the scheduler, so instance() returns no dangling
// pointer.
QPointer<Scheduler> g_instance;

} // namespace

Scheduler::Scheduler(QObject *parent)
    : QObject(parent)
{
}

Scheduler::~Scheduler() = default;

void Scheduler::createInstance(QObject *parent)
{
    QFile file(QStringLiteral(":/jobs.dat"));
    if (!file.exists())
        return;
    auto *scheduler = new Scheduler(parent);
    if (file.open(QIODevice::ReadOnly))
        scheduler->load(file.readAll());
    g_instance = scheduler;
}

Scheduler *Scheduler::instance()
{
    return g_instance.data();
}

std::unique_ptr<Scheduler> Scheduler::fromBytes(const QByteArray &bytes, QObject *parent)
{
    std::unique_ptr<Scheduler> scheduler(new Scheduler(parent));
    scheduler->load(bytes);
    return scheduler;
}

void Scheduler::load(const QByteArray &bytes)
{
    for (const JobRecord &record : JobRecords::read(bytes)) {
        if (record.type >= ScreenChanged && record.type <= ScreenSaverDeactivated) {
            // One job per event: a later record of the same type replaces the earlier one.
            m_eventJobs.insert(record.type, record.id);
            continue;
        }
        std::unique_ptr<Job> job = Job::create(record.type, record.id);
        if (!job)
            continue;
        // Empty parts are kept because jobs read by position: "30::5" must still have its 5 at
        // index 2.
        if (!job->setParameters(record.parameters.split(QLatin1Char(':'), Qt::KeepEmptyParts))) {
            PANEL_WARNING << "job" << record.id << "of type" << record.type << "skipped: too few parameters"
                          << record.parameters;
            continue;
        }
        m_timeJobs.push_back(std::move(job));
    }
}

bool Scheduler::containsJob(int id) const
{
    for (const std::unique_ptr<Job> &job : m_timeJobs) {
        if (job->id() == id)
            return true;
    }
    return false;
}

void Scheduler::slot_timeout(const QDateTime &now)
{
    for (const std::unique_ptr<Job> &job : m_timeJobs) {
        if (job->isDue(now))
            emit jobScheduledEvent(job->id());
    }
}

void Scheduler::fire(int eventType)
{
    const auto it = m_eventJobs.constFind(eventType);
    if (it != m_eventJobs.constEnd())
        emit jobScheduledEvent(it.value());
}
