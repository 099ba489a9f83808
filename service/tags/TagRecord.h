#ifndef TAGRECORD_H
#define TAGRECORD_H

#include "TagDefinition.h"

class QDataStream;

// One tag record of ":/Tags.dat" in one of its three layouts. The layout is
// chosen before streaming:
//  - format 0: every field through the stream (QStrings); the index tag id
//    only when `withIndexTagId` (projects from 0.8.8.15 on);
//  - format 1: the raw little-endian block (45 bytes, or 44 without the byte
//    order for old projects), then UTF-8 texts; the record ends after an
//    empty address text;
//  - format 2: the 45-byte raw block, the UTF-8 texts and the properties.
// Reading starts from a fresh definition, so fields a layout does not carry
// are 0, empty or invalid. A record that could not be read whole leaves the
// stream's status set and `definition` unusable.
class TagRecord
{
public:
    enum { LongRawBlockSize = 45, ShortRawBlockSize = 44 };

    TagRecord() = default;
    explicit TagRecord(int format, int rawBlockSize = LongRawBlockSize, bool withIndexTagId = true);
    TagRecord(const TagDefinition &definition, int format, int rawBlockSize = LongRawBlockSize,
              bool withIndexTagId = true);

    static bool isKnownFormat(int format) { return format >= 0 && format <= 2; }

    // The first `size` bytes (44 or 45) of the raw block of `definition`.
    static void encodeRawBlock(const TagDefinition &definition, char *out, int size);
    static void decodeRawBlock(const char *in, int size, TagDefinition *definition);

    TagDefinition definition;
    int format = 2;
    int rawBlockSize = LongRawBlockSize;   // format 1 only; format 2 is always 45
    bool withIndexTagId = true;            // format 0 only
};

QDataStream &operator<<(QDataStream &out, const TagRecord &record);
QDataStream &operator>>(QDataStream &in, TagRecord &record);

#endif
