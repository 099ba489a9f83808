/*
 * Decides for each kind of job whether it is due at the time passed in. setParameters() reads
 * fixed positions of the split record, then isDue() compares now with a mark kept in the job
 * (m_lastRun, or m_previousCheck for a single date) and moves that mark on, so a check is not free
 * of side effects. Tag-bound kinds read their tag at check time, not at load.
 */
#include "TimeJobs.h"

#include "UtilsHelper.h"

namespace {

bool sameMinute(const QDateTime &now, int hour, int minute)
{
    // Stays true for a whole minute, so callers also need m_lastRun to fire once in it. An hour or
    // minute of -1 matches no time.
    return now.time().hour() == hour && now.time().minute() == minute;
}

} // namespace

// ---- once -----------------------------------------------------------------------------------

bool OnceJob::setParameters(const QStringList &parameters)
{
    m_tagId = -1;
    // More than six parts mean a tag-bound job: the seventh is the tag id and the date parts are
    // ignored.
    if (parameters.size() > 6) {
        m_done = false;
        m_tagId = number(parameters, 6);
        return true;
    }
    if (parameters.size() < 6)
        return false;
    // Seconds come first: "00:30:08:15:03:2024" becomes 08:30:00 on 15 March 2024. Text that does
    // not parse leaves the target invalid and the job done.
    m_target = QDateTime::fromString(parameters.join(QLatin1Char('-')), QStringLiteral("ss-mm-hh-dd-MM-yyyy"));
    // Past at load: done for the whole run.
    m_done = !m_target.isValid() || m_target < UtilsHelper::getCurrentDateTime();
    return true;
}

bool OnceJob::isDue(const QDateTime &now)
{
    if (m_done)
        return false;
    // The first check looks back one second: a target in the second under
    // way still fires, one long past does not.
    const QDateTime previous = m_previousCheck.isValid() && m_previousCheck <= now ? m_previousCheck : now.addSecs(-1);
    // Stored only after `previous` was taken from it. A stored check later than now, after the
    // clock went back, gives way to the one-second look-back too.
    m_previousCheck = now;
    QDateTime target = m_target;
    if (m_tagId != -1) {
        const QDateTime value = tagDateTime(m_tagId);
        target = QDateTime(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second()));
    }
    // The window excludes the previous check and includes now, so adjoining checks neither overlap
    // nor leave a gap: with checks at 08:29:59.950 and 08:30:00.050, a target of 08:30:00 is due
    // on the second.
    if (!target.isValid() || target <= previous || target > now)
        return false;
    m_done = true;
    return true;
}

// ---- second and minute ----------------------------------------------------------------------

bool SecondJob::setParameters(const QStringList &parameters)
{
    if (parameters.isEmpty())
        return false;
    const double ms = parameters.first().toDouble() * 1000.0;
    // Clamped before the cast, since converting a double outside int's range is undefined. "0.5"
    // gives 500 ms.
    m_interval = ms >= 2147483647.0 ? 2147483647 : ms <= -2147483647.0 ? -2147483647 : int(ms);
    return true;
}

bool SecondJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        m_lastRun = now;
        return false;
    }
    const qint64 elapsed = m_lastRun.msecsTo(now);
    // The clock was set back: timing starts again from now without firing.
    if (elapsed < 0) {
        m_lastRun = now;
        return false;
    }
    if (elapsed < m_interval)
        return false;
    // Keeps its phase; after a long gap it fires once and starts again from now.
    if (m_interval <= 0 || elapsed > 5LL * m_interval)
        m_lastRun = now;
    else
        m_lastRun = m_lastRun.addMSecs(m_interval);
    return true;
}

bool MinuteJob::setParameters(const QStringList &)
{
    // Takes no parameter; the inherited isDue() counts the minute from the first check, not from
    // the clock's full minute.
    m_interval = 60000;
    return true;
}

// ---- calendar kinds -------------------------------------------------------------------------

bool HourlyJob::setParameters(const QStringList &parameters)
{
    if (parameters.isEmpty())
        return false;
    m_minute = number(parameters, 0);
    return true;
}

bool HourlyJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        // One hour back makes the hour differ, so a first check at 10:15 still lets minute 15 fire
        // on the next tick.
        m_lastRun = now.addSecs(-3600);
        return false;
    }
    if (now.time().minute() != m_minute || now.time().hour() == m_lastRun.time().hour())
        return false;
    m_lastRun = now;
    return true;
}

bool DailyJob::setParameters(const QStringList &parameters)
{
    if (parameters.size() < 2)
        return false;
    m_minute = number(parameters, 0);
    m_hour = number(parameters, 1);
    m_tagId = parameters.size() >= 3 ? number(parameters, 2) : -1;
    return true;
}

bool DailyJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        m_lastRun = now.addDays(-1);
        return false;
    }
    if (m_tagId != -1) {
        const QDateTime value = tagDateTime(m_tagId);
        // An invalid tag value gives -1, which matches no time until the tag holds a valid one.
        m_hour = value.isValid() ? value.time().hour() : -1;
        m_minute = value.isValid() ? value.time().minute() : -1;
    }
    if (!sameMinute(now, m_hour, m_minute) || now.date().day() == m_lastRun.date().day())
        return false;
    m_lastRun = now;
    return true;
}

bool WeeklyJob::setParameters(const QStringList &parameters)
{
    if (parameters.size() < 3)
        return false;
    m_minute = number(parameters, 0);
    m_hour = number(parameters, 1);
    m_dayOfWeek = number(parameters, 2);
    return true;
}

bool WeeklyJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        m_lastRun = now.addDays(-1);
        return false;
    }
    // Qt counts days of the week from 1 (Monday) to 7 (Sunday).
    if (now.date().dayOfWeek() != m_dayOfWeek || !sameMinute(now, m_hour, m_minute)
        || now.date().day() == m_lastRun.date().day())
        return false;
    m_lastRun = now;
    return true;
}

bool MonthlyJob::setParameters(const QStringList &parameters)
{
    if (parameters.size() < 3)
        return false;
    m_minute = number(parameters, 0);
    m_hour = number(parameters, 1);
    m_day = number(parameters, 2);
    return true;
}

bool MonthlyJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        m_lastRun = now.addMonths(-1);
        return false;
    }
    // A month without the day is passed over: day 31 does not fire in April.
    if (now.date().day() != m_day || !sameMinute(now, m_hour, m_minute)
        || now.date().month() == m_lastRun.date().month())
        return false;
    m_lastRun = now;
    return true;
}

bool YearlyJob::setParameters(const QStringList &parameters)
{
    if (parameters.size() < 4)
        return false;
    m_minute = number(parameters, 0);
    m_hour = number(parameters, 1);
    m_day = number(parameters, 2);
    m_month = number(parameters, 3);
    m_tagId = parameters.size() >= 5 ? number(parameters, 4) : -1;
    return true;
}

bool YearlyJob::isDue(const QDateTime &now)
{
    if (!m_lastRun.isValid()) {
        m_lastRun = now.addYears(-1);
        return false;
    }
    if (m_tagId != -1) {
        const QDateTime value = tagDateTime(m_tagId);
        const bool valid = value.isValid();
        // Month, day, hour and minute come from the tag; its year plays no part.
        m_month = valid ? value.date().month() : -1;
        m_day = valid ? value.date().day() : -1;
        m_hour = valid ? value.time().hour() : -1;
        m_minute = valid ? value.time().minute() : -1;
    }
    if (now.date().month() != m_month || now.date().day() != m_day || !sameMinute(now, m_hour, m_minute)
        || now.date().year() == m_lastRun.date().year())
        return false;
    m_lastRun = now;
    return true;
}
