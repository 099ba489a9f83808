#ifndef TAGTABLEWRITER_H
#define TAGTABLEWRITER_H

#include "TagDefinition.h"
#include "TagLimit.h"
#include "TagScaling.h"

#include <QHash>
#include <QVector>

class QIODevice;

// Writes the tag table file (":/Tags.dat") through the same record classes
// the panel reads it with. The project builder uses it.
class TagTableWriter
{
public:
    TagTableWriter() = delete;

    // Header (0, format, count), the records in the given order, then the
    // limit and scaling tables in ascending tag id order. Format 2 is what
    // current projects use; format 1 with `rawBlockSize` 44 and format 0
    // with or without index tag ids write the layouts of older projects.
    // False when the device refuses a write or the format is unknown.
    static bool writeTagTable(QIODevice &device, const QVector<TagDefinition> &tags,
                              const QHash<int, TagLimit> &limits, const QHash<int, TagScaling> &scalings,
                              int format = 2, int rawBlockSize = 45, bool withIndexTagId = true);
};

#endif
