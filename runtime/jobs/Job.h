#ifndef JOB_H
#define JOB_H

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// A time job of the project: it answers, given the current time, whether it
// is due now, and keeps what it needs to fire once per period. The eight
// kinds (once, second, minute, hourly, daily, weekly, monthly, yearly) are
// made by create() from the job's type number.
class Job
{
public:
    using TagValue = std::function<QVariant(int tagId)>;

    virtual ~Job() = default;

    // Due now? Also moves the job's own state on.
    virtual bool isDue(const QDateTime &now) = 0;
    // The parameters of the job's record, split at ":". False when the
    // record is short of what its kind reads (the job is then skipped).
    virtual bool setParameters(const QStringList &parameters) = 0;

    int id() const { return m_id; }
    int type() const { return m_type; }
    int interval() const { return m_interval; }
    QDateTime lastRun() const { return m_lastRun; }
    // Where tag-bound jobs read their date and time; the tag service by default.
    void setTagSource(const TagValue &source) { m_tagValue = source; }

    // The job of a type 0..7, or null for any other type.
    static std::unique_ptr<Job> create(int type, int id);

protected:
    QDateTime tagDateTime(int tagId) const;
    static int number(const QStringList &parameters, int index) { return parameters.value(index).toInt(nullptr, 10); }

    QDateTime m_lastRun;
    int m_interval = -1;
    int m_id = -1;
    int m_type = -1;
    TagValue m_tagValue;
};

#endif
