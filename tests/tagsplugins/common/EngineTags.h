#ifndef ENGINETAGS_H
#define ENGINETAGS_H

#include "TagNode.h"

#include <QString>

#include <memory>

// A tag node of a tags-access connection: its controller name, CIP type name, panel type
// and element count, polled every cycleMs.
inline std::unique_ptr<UDRuntime::TagNode> engineTag(int id, const QString &name, const QString &cipType,
                                                     TagDataType type, int count = 1, int cycleMs = 100)
{
    auto tag = std::make_unique<UDRuntime::TagNode>();
    tag->id = id;
    tag->addressText = name;
    tag->auxText = cipType;
    tag->dataType = type;
    tag->count = count;
    tag->cycleTime = cycleMs;
    tag->online = true;
    tag->initData(tagDataTypeSize(type) * count);
    return tag;
}

#endif // ENGINETAGS_H
