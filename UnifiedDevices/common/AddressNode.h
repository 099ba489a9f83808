#ifndef UD_ADDRESSNODE_H
#define UD_ADDRESSNODE_H

#include "Address.h"

namespace UD {

// An address linked into a tree of a connection (device, groups, tags).
// The links do not own: the runtime's tag store owns every node.
class AddressNode : public Address
{
public:
    AddressNode() = default;
    AddressNode(const QString &name, const QString &addressText, TagDataType type, int count);
    virtual ~AddressNode();

    AddressNode(const AddressNode &) = default;
    AddressNode &operator=(const AddressNode &) = default;

    // n becomes the first child; the former first child follows it.
    bool addChild(AddressNode *n);
    // n follows this node under the same parent.
    bool addSibling(AddressNode *n);

    AddressNode *parent = nullptr;
    AddressNode *child = nullptr;
    AddressNode *sibling = nullptr;
    qint32 nodeKind = 4;
    qint32 id = -1;
};

} // namespace UD

#endif // UD_ADDRESSNODE_H
