#ifndef COPCUANODELIST_H
#define COPCUANODELIST_H

#include "OpcUaClientTypes.h"

// The client's two trees of node records: the browse tree (parents set) and
// the tag-node list (a head and its children). Records are linked by child
// (first child) and next (next sibling); the lists own them.
class COpcUaNodelist
{
public:
    COpcUaNodelist() = default;
    ~COpcUaNodelist();
    COpcUaNodelist(const COpcUaNodelist &) = delete;
    COpcUaNodelist &operator=(const COpcUaNodelist &) = delete;

    // A cleared record.
    static OpcUaNode *newNode();
    // Frees a record with its children.
    static void freeNode(OpcUaNode *node);
    static void freeChildren(OpcUaNode *node);
    // Appends child as node's last child.
    static void appendChild(OpcUaNode *node, OpcUaNode *child);
    // The first record, depth first from node (its siblings included), whose
    // node id is exactly nodeId.
    static OpcUaNode *find(OpcUaNode *node, const char *nodeId);
    // Whether record lies in the tree under node.
    static bool contains(const OpcUaNode *node, const OpcUaNode *record);
    // Copies text into a 256-byte field, cut to 255 bytes and NUL-padded.
    static void setText(char (&field)[256], const std::string &text);

    OpcUaNode *root() const { return m_root; }
    void setRoot(OpcUaNode *root);
    OpcUaNode *head() const { return m_head; }
    void setHead(OpcUaNode *head) { m_head = head; }

private:
    OpcUaNode *m_root = nullptr;
    OpcUaNode *m_head = nullptr;
};

#endif
