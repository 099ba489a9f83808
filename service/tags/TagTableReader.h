#ifndef TAGTABLEREADER_H
#define TAGTABLEREADER_H

#include "ShortVersionInfo.h"
#include "TagTableContents.h"

#include <QByteArray>

class QIODevice;
class QDataStream;

// Reads the tag table file (":/Tags.dat"): header, tag records, limit table,
// scaling table. Never trusts a count: a truncated file, a wrong count or a
// corrupt record ends the reading with a log line and an error text, and
// keeps every whole record and entry read before it.
class TagTableReader
{
public:
    // The project version decides two layouts: format 0 records carry the
    // index tag id from 0.8.8.15 on; format 1 records of projects up to
    // 1.0.0.4 have 44-byte raw blocks.
    explicit TagTableReader(const ShortVersionInfo &projectVersion);

    // 45-byte raw blocks even for old format 1 projects.
    void setForceLongRecords(bool force) { m_forceLongRecords = force; }

    // True when the whole file was read; `out` is replaced either way.
    bool read(const QByteArray &data, TagTableContents *out) const;
    bool read(QIODevice &device, TagTableContents *out) const;
    bool readFile(const QString &path, TagTableContents *out) const;

    bool hasIndexTagIds() const;      // format 0 records carry the index tag id
    bool hasShortRawBlocks() const;   // old project: format 1 raw blocks of 44 bytes

private:
    bool readOnce(const QByteArray &data, int rawBlockSize, TagTableContents *out) const;
    bool readHeader(QDataStream &in, TagTableContents *out) const;
    bool readRecords(QDataStream &in, int rawBlockSize, TagTableContents *out) const;
    bool readLimits(QDataStream &in, TagTableContents *out) const;
    bool readScalings(QDataStream &in, TagTableContents *out) const;
    static bool fail(TagTableContents *out, const QString &error);

    ShortVersionInfo m_projectVersion;
    bool m_forceLongRecords = false;
};

#endif
