#ifndef SERVICETAGNODE_H
#define SERVICETAGNODE_H

// Named apart from the core's TagNode.h, which it extends.
#include "TagNode.h"

// Every tag node of the runtime is of this class; it adds nothing but its
// own destructor, so that the service can tell its nodes from clones and
// defaults made elsewhere.
class TagNode : public UDRuntime::TagNode
{
public:
    TagNode() = default;
    ~TagNode() override;
};

#endif
