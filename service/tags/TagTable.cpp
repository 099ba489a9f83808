/*
 * Turns a reading of the tag file into lookup tables. load() empties the table, then enters
 * definitions, limits and scalings; definitions stay in one vector in file order, and the id and
 * name hashes hold indexes into it. The log mode is normalised on entry, so the cycle log list and
 * the data log map are built from the same mode that callers see. Lookups return pointers into the
 * table's own containers, valid only until the next load() or clear().
 */
#include "TagTable.h"
#include "TagTableContents.h"
#include "TagTableReader.h"
#include "TagNode.h"

#include "PanelDebug.h"

void TagTable::clear()
{
    *this = TagTable();
}

bool TagTable::loadFile(const QString &path, const ShortVersionInfo &projectVersion)
{
    TagTableContents contents;
    // The contents are loaded even when this is false, so tags read before the damage stay usable;
    // a file that cannot be opened leaves an empty table.
    const bool whole = TagTableReader(projectVersion).readFile(path, &contents);
    load(contents);
    return whole;
}

void TagTable::load(const TagTableContents &contents)
{
    // Needed on a reload: the dependant lists and cycle logs are appended to and would otherwise
    // keep old entries.
    clear();
    m_definitions.reserve(contents.tags.size());
    for (const TagDefinition &definition : contents.tags)
        enterDefinition(definition);
    for (const auto &entry : contents.limits)
        enterLimit(entry.first, entry.second);
    for (const auto &entry : contents.scalings)
        enterScaling(entry.first, entry.second);
}

qint8 TagTable::normalisedLogMode(const TagDefinition &definition)
{
    if (definition.dataLogId == 0 || definition.dataLogId == -1)
        return 4;
    // Mode 2 needs a period: with data log 3 and a cycle of 0 it becomes 4, with a cycle of 500 it
    // stays 2.
    if (definition.logMode == 2 && definition.logCycleMs == 0)
        return 4;
    return definition.logMode;
}

void TagTable::enterDefinition(const TagDefinition &read)
{
    TagDefinition definition = read;
    definition.logMode = normalisedLogMode(definition);
    if (m_indexById.contains(definition.tagId)) {
        PANEL_WARNING << "Tags.dat: tag id" << definition.tagId << "defined twice, the first one is kept";
        // Returns before any table is touched, so the log tables also describe the first
        // definition only.
        return;
    }
    const int index = m_definitions.size();
    m_definitions.append(definition);
    m_indexById.insert(definition.tagId, index);
    // A later tag with a name already in use stays reachable by id only.
    if (!m_indexByName.contains(definition.name))
        m_indexByName.insert(definition.name, index);
    // The mask keeps the low 32 bits: a cycle of 4294968296 becomes 1000.
    if (definition.logCycleMs != 0 && definition.logMode == 2)
        m_cycleLogs.append({ definition.tagId, qint32(definition.logCycleMs & 0xFFFFFFFF) });
    if (definition.logMode != 4)
        m_dataLogIds.insert(definition.tagId, definition.dataLogId);
}

void TagTable::enterLimit(int tagId, const TagLimit &limit)
{
    m_limits.insert(tagId, limit);
    if (limit.upperTagId() >= 0)
        m_limitDependants[limit.upperTagId()].append(tagId);
    if (limit.lowerTagId() >= 0)
        m_limitDependants[limit.lowerTagId()].append(tagId);
}

void TagTable::enterScaling(int tagId, const TagScaling &scaling)
{
    // A refused entry is not stored, so scaling() gives null for the tag unless another entry for
    // it was accepted.
    if (!scaling.isUsable()) {
        ++m_refusedScalings;
        PANEL_WARNING << "Tags.dat: scaling of tag" << tagId << "refused (raw" << scaling.rawLow << "to"
                      << scaling.rawHigh << ", engineering" << scaling.engLow << "to" << scaling.engHigh
                      << "): equal or invalid bounds";
        return;
    }
    m_scalings.insert(tagId, scaling);
}

const TagDefinition *TagTable::definition(int tagId) const
{
    const auto it = m_indexById.constFind(tagId);
    return it == m_indexById.constEnd() ? nullptr : &m_definitions.at(*it);
}

const TagDefinition *TagTable::definitionByName(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto it = m_indexByName.constFind(name);
    return it == m_indexByName.constEnd() ? nullptr : &m_definitions.at(*it);
}

int TagTable::tagIdByName(const QString &name) const
{
    const TagDefinition *found = definitionByName(name);
    return found ? found->tagId : -1;
}

const TagLimit *TagTable::limit(int tagId) const
{
    const auto it = m_limits.constFind(tagId);
    return it == m_limits.constEnd() ? nullptr : &*it;
}

const TagScaling *TagTable::scaling(int tagId) const
{
    const auto it = m_scalings.constFind(tagId);
    return it == m_scalings.constEnd() ? nullptr : &*it;
}

int TagTable::createNodes(const std::function<UDRuntime::TagNode *(const TagDefinition &)> &create) const
{
    int made = 0;
    for (const TagDefinition &definition : m_definitions) {
        UDRuntime::TagNode *node = create(definition);
        if (!node)
            continue;
        // Overwrites whatever create() set: internal nodes start connected, the others do not.
        node->connected = node->internal;
        ++made;
    }
    return made;
}
