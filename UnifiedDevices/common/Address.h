#ifndef UD_ADDRESS_H
#define UD_ADDRESS_H

#include "TagDataType.h"

#include <QString>

namespace UD {

// Where a value lives: the tag's name, its address as configured and the decoded area,
// element address and bit. The first part of every tag node.
struct Address
{
    Address() = default;
    Address(const QString &name, const QString &addressText, TagDataType type, int count);

    // Bytes of one element of the type; types beyond the table count as one byte.
    static int dataTypeSize(TagDataType type);

    QString name;
    QString addressText;
    QString auxText;
    TagDataType dataType = TagType_None;
    qint32 count = 0;
    qint32 area = -1;
    qint32 address = 0;
    qint32 bitOffset = -1;
};

} // namespace UD

#endif // UD_ADDRESS_H
