#ifndef ALWAYSACTIVETAGS_H
#define ALWAYSACTIVETAGS_H

#include <QJsonObject>
#include <QList>

class TagIdResolver;

// The tags a project has evaluated whatever screen is shown, as the
// configuration tool lists them: the tags of the alarms and their limit
// tags, the limit tags of those, logged tags (data logs and group logs),
// the tags real-time trends sample or hand-shake on, the date tags of time
// jobs, the tags whose change runs a function or script, and the index tags
// of all of these. The description's "alwaysActiveTags" adds its own first.
class AlwaysActiveTags
{
public:
    AlwaysActiveTags() = delete;

    // In order: the extra tags, then the derived ones; each id once.
    static bool collect(const QJsonObject &description, const TagIdResolver &tags, QList<int> *ids, QString *error);
};

#endif
