/*
 * Fills a tag's configured address and forwards element sizes to the shared type table.
 */
#include "Address.h"

namespace UD {

Address::Address(const QString &name, const QString &addressText, TagDataType type, int count)
    : name(name), addressText(addressText), dataType(type), count(count)
{
}

int Address::dataTypeSize(TagDataType type)
{
    return tagDataTypeSize(type);
}

} // namespace UD
