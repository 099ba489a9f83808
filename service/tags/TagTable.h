#ifndef TAGTABLE_H
#define TAGTABLE_H

#include "ShortVersionInfo.h"
#include "TagDefinition.h"
#include "TagLimit.h"
#include "TagScaling.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

struct TagTableContents;
namespace UDRuntime { class TagNode; }

// The project's tag table as the service uses it: the tag definitions (log
// modes normalised), the limit and scaling tables, the limit dependants, the
// tag -> data log map and the cyclically logged tags.
// Filled once by load(); afterwards only read, from any thread, without a
// lock. Unknown ids and names give null, -1 or empty results.
class TagTable
{
public:
    struct CycleLog
    {
        int tagId = 0;
        qint32 periodMs = 0;   // low 32 bits of the tag's log cycle
    };

    TagTable() = default;

    // Reads `path` (normally ":/Tags.dat") and loads what could be read.
    // False when the file could not be read whole; the table then holds
    // the part before the damage.
    bool loadFile(const QString &path, const ShortVersionInfo &projectVersion);
    // Takes over a reading. A scaling with equal bounds is refused (logged).
    void load(const TagTableContents &contents);
    void clear();

    const QVector<TagDefinition> &definitions() const { return m_definitions; }
    const TagDefinition *definition(int tagId) const;
    // Of two tags with one name, the first in the file.
    const TagDefinition *definitionByName(const QString &name) const;
    int tagIdByName(const QString &name) const;

    const TagLimit *limit(int tagId) const;
    const TagScaling *scaling(int tagId) const;
    // Ids of the tags whose limit is the value of `limitTagId`, in file order.
    QList<int> limitDependants(int limitTagId) const { return m_limitDependants.value(limitTagId); }
    const QHash<int, int> &dataLogIds() const { return m_dataLogIds; }
    const QVector<CycleLog> &cycleLogs() const { return m_cycleLogs; }
    int refusedScalings() const { return m_refusedScalings; }

    // Calls `create` (the registry's createTagNode) for every definition in
    // file order and marks each node made connected when it is internal.
    // Returns the number of nodes made.
    int createNodes(const std::function<UDRuntime::TagNode *(const TagDefinition &)> &create) const;

    // The log mode the service uses: 4 (not logged) without a data log, and
    // for a cyclic mode without a period.
    static qint8 normalisedLogMode(const TagDefinition &definition);

private:
    void enterDefinition(const TagDefinition &definition);
    void enterLimit(int tagId, const TagLimit &limit);
    void enterScaling(int tagId, const TagScaling &scaling);

    QVector<TagDefinition> m_definitions;
    QHash<int, int> m_indexById;
    QHash<QString, int> m_indexByName;
    QHash<int, TagLimit> m_limits;
    QHash<int, TagScaling> m_scalings;
    QHash<int, QList<int>> m_limitDependants;
    QHash<int, int> m_dataLogIds;
    QVector<CycleLog> m_cycleLogs;
    int m_refusedScalings = 0;
};

#endif
