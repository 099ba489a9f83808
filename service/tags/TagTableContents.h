#ifndef TAGTABLECONTENTS_H
#define TAGTABLECONTENTS_H

#include "TagDefinition.h"
#include "TagLimit.h"
#include "TagScaling.h"

#include <QPair>
#include <QString>
#include <QVector>

// What a reading of ":/Tags.dat" produced, in file order. After a damaged
// file it holds everything read before the damage and `error` says where.
struct TagTableContents
{
    int formatVersion = 0;
    int declaredTagCount = 0;
    int recordsRead = 0;               // records read whole, including skipped ones
    int skippedRecords = 0;            // records without an address text (no tag)
    bool longRecordsForced = false;    // an old format 1 file was read again with 45-byte blocks
    QVector<TagDefinition> tags;       // records with an address text
    QVector<QPair<qint32, TagLimit>> limits;
    QVector<QPair<qint32, TagScaling>> scalings;
    bool complete = false;
    QString error;                     // empty when complete

    void clear() { *this = TagTableContents(); }
};

#endif
