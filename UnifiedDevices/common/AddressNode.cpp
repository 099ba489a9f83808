/*
 * Links address nodes into a tree through first-child and next-sibling pointers, without owning
 * them.
 */
#include "AddressNode.h"

namespace UD {

AddressNode::AddressNode(const QString &name, const QString &addressText, TagDataType type, int count)
    : Address(name, addressText, type, count)
{
}

AddressNode::~AddressNode() = default;

bool AddressNode::addChild(AddressNode *n)
{
    // A node linked to itself would close the tree into a loop.
    if (!n || n == this)
        return false;
    n->parent = this;
    n->sibling = child;
    child = n;
    return true;
}

bool AddressNode::addSibling(AddressNode *n)
{
    if (!n || n == this)
        return false;
    n->parent = parent;
    n->sibling = sibling;
    sibling = n;
    return true;
}

} // namespace UD
