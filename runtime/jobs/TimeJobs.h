#ifndef TIMEJOBS_H
#define TIMEJOBS_H

#include "Job.h"

// The eight kinds of time job. Calendar kinds start one period back on
// their first check, so they never fire on it; each fires once per period
// in its matching minute.

// Once at a date and time, fixed or read from a tag. Due when the target
// lies between the previous check and now, so a late tick does not lose it.
class OnceJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;
    bool isDone() const { return m_done; }

private:
    QDateTime m_target;
    QDateTime m_previousCheck;
    int m_tagId = -1;
    bool m_done = false;
};

// Every interval (seconds, or a minute), keeping its phase.
class SecondJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;
};

class MinuteJob : public SecondJob
{
public:
    bool setParameters(const QStringList &parameters) override;
};

class HourlyJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;

private:
    int m_minute = -1;
};

class DailyJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;

private:
    int m_hour = -1;
    int m_minute = -1;
    int m_tagId = -1;
};

class WeeklyJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;

private:
    int m_dayOfWeek = -1;
    int m_hour = -1;
    int m_minute = -1;
};

class MonthlyJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;

private:
    int m_day = -1;
    int m_hour = -1;
    int m_minute = -1;
};

class YearlyJob : public Job
{
public:
    bool isDue(const QDateTime &now) override;
    bool setParameters(const QStringList &parameters) override;

private:
    int m_month = -1;
    int m_day = -1;
    int m_hour = -1;
    int m_minute = -1;
    int m_tagId = -1;
};

#endif
