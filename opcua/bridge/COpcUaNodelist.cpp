/*
 * Builds, links, searches and frees the trees of node records. Records come cleared from newNode,
 * are filled through setText, and are linked by appendChild; from then on they are freed with the
 * tree that holds them. Walks use an explicit stack in place of recursion.
 */
#include "COpcUaNodelist.h"

#include <cstring>
#include <vector>

COpcUaNodelist::~COpcUaNodelist()
{
    freeNode(m_root);
    freeNode(m_head);
}

OpcUaNode *COpcUaNodelist::newNode()
{
    auto *node = new OpcUaNode;
    std::memset(node, 0, sizeof *node);
    return node;
}

void COpcUaNodelist::freeChildren(OpcUaNode *node)
{
    if (!node)
        return;
    // Iteratively: a wide or deep tree must not exhaust the stack.
    std::vector<OpcUaNode *> pending;
    for (OpcUaNode *c = node->child; c; c = c->next)
        pending.push_back(c);
    node->child = nullptr;
    while (!pending.empty()) {
        OpcUaNode *n = pending.back();
        pending.pop_back();
        // The children are collected before the delete, as the links are gone with the record.
        for (OpcUaNode *c = n->child; c; c = c->next)
            pending.push_back(c);
        delete n;
    }
}

// The record is not unlinked from a parent or sibling; that is up to the caller.
void COpcUaNodelist::freeNode(OpcUaNode *node)
{
    if (!node)
        return;
    freeChildren(node);
    delete node;
}

void COpcUaNodelist::appendChild(OpcUaNode *node, OpcUaNode *child)
{
    child->next = nullptr;
    if (!node->child) {
        node->child = child;
        return;
    }
    OpcUaNode *last = node->child;
    while (last->next)
        last = last->next;
    last->next = child;
}

OpcUaNode *COpcUaNodelist::find(OpcUaNode *node, const char *nodeId)
{
    std::vector<OpcUaNode *> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        OpcUaNode *n = pending.back();
        pending.pop_back();
        if (std::strncmp(n->nodeId, nodeId, sizeof n->nodeId) == 0)
            return n;
        // Depth first: the children before the next sibling.
        if (n->next)
            pending.push_back(n->next);
        if (n->child)
            pending.push_back(n->child);
    }
    return nullptr;
}

bool COpcUaNodelist::contains(const OpcUaNode *node, const OpcUaNode *record)
{
    std::vector<const OpcUaNode *> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        const OpcUaNode *n = pending.back();
        pending.pop_back();
        if (n == record)
            return true;
        // Unlike find, this leaves out the siblings of the starting node.
        for (const OpcUaNode *c = n->child; c; c = c->next)
            pending.push_back(c);
    }
    return false;
}

void COpcUaNodelist::setText(char (&field)[256], const std::string &text)
{
    std::memset(field, 0, sizeof field);
    // A text of 300 bytes is cut to 255, and the cleared last byte ends it.
    std::memcpy(field, text.data(), text.size() < sizeof field ? text.size() : sizeof field - 1);
}

void COpcUaNodelist::setRoot(OpcUaNode *root)
{
    // Setting the present root again must not free it.
    if (m_root != root)
        freeNode(m_root);
    m_root = root;
}
