/*
 * Builds an ordered list, free of duplicates, of the tag ids that must stay evaluated on every
 * screen. One Collector carries the list, the set of ids already seen and the tag records through
 * a series of passes over alarms, logs, trends, jobs and events. The closing pass walks the list
 * itself to add the tags its entries depend on, so it must come after all the others. A reference
 * that cannot be resolved ends the collection with an error and leaves the list partly filled.
 */
#include "AlwaysActiveTags.h"

#include "JsonValues.h"
#include "TagIdResolver.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kTagEventKind = -2;   // an event connection fed by a tag's change
constexpr int kNotLogged = 4;
constexpr int kCyclicLog = 2;

// The list keeps the order of discovery and the set makes the duplicate test quick; add() is the
// one place that changes both, which keeps them in step. The resolver, list and error string
// belong to the caller and must outlive this object.
class Collector
{
public:
    Collector(const QJsonObject &description, const TagIdResolver &tags, QList<int> *ids, QString *error)
        : m_tags(tags), m_ids(ids), m_error(error)
    {
        for (const QJsonValue &v :
             description.value(QLatin1String("tags")).toObject().value(QLatin1String("records")).toArray())
            m_records.insert(v.toObject().value(QLatin1String("id")).toInt(), v.toObject());
    }

    // A tag reference of the description (id or name); absent: nothing.
    bool addReference(const QJsonValue &reference, const char *what)
    {
        // Optional fields can be passed in unchecked: only a reference that is present but cannot
        // be resolved counts as a failure.
        if (reference.isUndefined() || reference.isNull())
            return true;
        int id = -1;
        if (!m_tags.resolve(reference, what, &id, m_error))
            return false;
        add(id);
        return true;
    }

    // Negative ids mean "no tag", so callers pass -1 without testing it. An id that has no record
    // is still listed.
    void add(int id)
    {
        if (id < 0 || m_seen.contains(id))
            return;
        m_seen.insert(id);
        m_ids->append(id);
    }

    // Every tag collected so far brings its limit tags and its index tag,
    // and those theirs.
    bool addDependants()
    {
        // The list grows while it is walked, so the loop uses an index and reads the size anew
        // each round; iterators would not survive the appends. From [3], where 3 has upper limit
        // tag 7 and 7 has index tag 9, it becomes [3, 7, 9]. Tags that refer to each other in a
        // ring still end, because add() ignores known ids.
        for (int i = 0; i < m_ids->size(); ++i) {
            const QJsonObject record = m_records.value(m_ids->at(i));
            const QJsonObject limits = record.value(QLatin1String("limits")).toObject();
            if (!addReference(limits.value(QLatin1String("upperTag")), "limits")
                || !addReference(limits.value(QLatin1String("lowerTag")), "limits"))
                return false;
            add(JsonValues::intOf(record, "indexTagId", -1));
        }
        return true;
    }

    const QHash<int, QJsonObject> &records() const { return m_records; }

private:
    const TagIdResolver &m_tags;
    QList<int> *m_ids;
    QString *m_error;
    QHash<int, QJsonObject> m_records;
    QSet<int> m_seen;
};

bool addAlarmTags(const QJsonObject &alarms, Collector &c)
{
    for (const QJsonValue &v : alarms.value(QLatin1String("analog")).toArray()) {
        if (!c.addReference(v.toObject().value(QLatin1String("tag")), "alarms")
            || !c.addReference(v.toObject().value(QLatin1String("limitTag")), "alarms"))
            return false;
    }
    for (const QJsonValue &v : alarms.value(QLatin1String("discrete")).toArray()) {
        if (!c.addReference(v.toObject().value(QLatin1String("tag")), "alarms"))
            return false;
    }
    return true;
}

// A tag counts as logged when it names a log (neither 0 nor -1) and has an active mode; an absent
// mode means not logged. Cyclic logging also needs a cycle: log 2 with mode 2 and cycle 0 gives
// false, with cycle 5 true.
bool logged(const QJsonObject &record)
{
    const int log = JsonValues::intOf(record, "dataLogId", 0);
    const int mode = JsonValues::intOf(record, "logMode", kNotLogged);
    if (log == 0 || log == -1 || mode == kNotLogged)
        return false;
    return mode != kCyclicLog || JsonValues::intOf(record, "logCycle", 0) != 0;
}

void addLoggedTags(const QJsonObject &description, Collector &c)
{
    // A QHash returns its keys in no fixed order; sorting gives the same list for the same project
    // on every run.
    QList<int> ids = c.records().keys();
    std::sort(ids.begin(), ids.end());
    for (int id : qAsConst(ids)) {
        if (logged(c.records().value(id)))
            c.add(id);
    }
    for (const QJsonValue &group :
         description.value(QLatin1String("logs")).toObject().value(QLatin1String("groups")).toArray()) {
        // Members of a group log are added whatever their own log settings say. They are read as
        // numeric ids; other values become -1 and are dropped by add().
        for (const QJsonValue &id : group.toObject().value(QLatin1String("tagIds")).toArray())
            c.add(id.toInt(-1));
    }
}

// Real-time trends sample their tags and answer their trigger words on any
// screen; a log trend reads its log, whose tags are logged tags already.
bool addTrendTags(const QJsonValue &trends, Collector &c)
{
    static const char *const kTagKeys[] = { "tag", "runTag", "controlTag", "tagB", "controlTagB" };
    for (const QJsonValue &v : trends.toArray()) {
        const QJsonObject trend = v.toObject();
        // Only the exact type "log" is skipped, so a trend without a type is treated as a
        // real-time one.
        if (trend.value(QLatin1String("type")).toString() == QLatin1String("log"))
            continue;
        for (const char *key : kTagKeys) {
            if (!c.addReference(trend.value(QLatin1String(key)), "trends"))
                return false;
        }
    }
    return true;
}

// Time jobs that take their moment from a date-time tag: once (7th
// parameter), daily (3rd), yearly (5th).
void addJobTags(const QJsonValue &jobs, Collector &c)
{
    for (const QJsonValue &v : jobs.toArray()) {
        const QJsonObject job = v.toObject();
        const QStringList parameters = job.value(QLatin1String("parameters")).toString().split(QLatin1Char(':'));
        int index = -1;
        // Indexes count from zero, so the 7th parameter is index 6. For type 4 with "0:0:12" the
        // index is 2 and tag 12 is added.
        switch (JsonValues::intOf(job, "type", -1)) {
        case 0: index = parameters.size() > 6 ? 6 : -1; break;
        case 4: index = 2; break;
        case 7: index = 4; break;
        default: break;
        }
        // Stays false when the type has no date tag, the parameter is missing or its text is not a
        // number, and the job then adds nothing.
        bool ok = false;
        const int id = index >= 0 && index < parameters.size() ? parameters.at(index).toInt(&ok) : -1;
        if (ok)
            c.add(id);
    }
}

void addEventTags(const QJsonObject &project, Collector &c)
{
    for (const QJsonValue &v : project.value(QLatin1String("events")).toArray()) {
        // "object" is taken as a tag id for this kind of event only; events of other kinds are
        // passed over.
        if (JsonValues::intOf(v.toObject(), "kind", 0) == kTagEventKind)
            c.add(JsonValues::intOf(v.toObject(), "object", -1));
    }
}

} // namespace

bool AlwaysActiveTags::collect(const QJsonObject &description, const TagIdResolver &tags, QList<int> *ids,
                               QString *error)
{
    // The collector starts with an empty set of seen ids, so the list has to start empty too or
    // old entries could appear twice.
    ids->clear();
    Collector c(description, tags, ids, error);
    const QJsonObject project = description.value(QLatin1String("project")).toObject();
    for (const QJsonValue &extra : project.value(QLatin1String("alwaysActiveTags")).toArray()) {
        if (!c.addReference(extra, "alwaysActiveTags"))
            return false;
    }
    if (!addAlarmTags(description.value(QLatin1String("alarms")).toObject(), c))
        return false;
    // This pass, like those for jobs and events, works on numeric ids and resolves no names, so it
    // has no failure to report.
    addLoggedTags(description, c);
    if (!addTrendTags(description.value(QLatin1String("trends")), c))
        return false;
    addJobTags(description.value(QLatin1String("jobs")), c);
    addEventTags(project, c);
    return c.addDependants();
}
