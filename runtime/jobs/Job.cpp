/*
 * Makes a job object from its type number and gives tag-bound jobs their date source. create()
 * sets only type and id, so setParameters() must succeed before isDue() is asked.
 */
#include "Job.h"

#include "HMIService.h"
#include "TimeJobs.h"

std::unique_ptr<Job> Job::create(int type, int id)
{
    std::unique_ptr<Job> job;
    switch (type) {
    case 0: job.reset(new OnceJob); break;
    case 1: job.reset(new SecondJob); break;
    case 2: job.reset(new MinuteJob); break;
    case 3: job.reset(new HourlyJob); break;
    case 4: job.reset(new DailyJob); break;
    case 5: job.reset(new WeeklyJob); break;
    case 6: job.reset(new MonthlyJob); break;
    case 7: job.reset(new YearlyJob); break;
    default: return job;
    }
    job->m_type = type;
    job->m_id = id;
    return job;
}

QDateTime Job::tagDateTime(int tagId) const
{
    // A source that was set wins over the service; without either the result is an invalid
    // date-time.
    if (m_tagValue)
        return m_tagValue(tagId).toDateTime();
    HMIService *service = HMIService::getHMIService();
    return service ? service->tagValue(tagId).toDateTime() : QDateTime();
}
