#ifndef UD_STATICDEVICETREE_H
#define UD_STATICDEVICETREE_H

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace UD {

// A tree of typed nodes carrying named binary properties, with a compact binary form
// (all integers little-endian):
//   header: version (1 byte, 1), total length (uint32, header included), node count (uint32)
//   nodes, depth first: depth (uint16), id (int32), type (uint8), property count (uint8),
//   then per property a name field (name with its terminating zero) and a value field.
//   A field is 1 byte n, the length in n little-endian bytes, then the bytes.
// A tree in Read mode is filled by load() and its property values point into the tree's
// own copy of the loaded bytes; a tree in Build mode copies what addProperty() is given
// and can be saved.
class StaticDeviceTree
{
public:
    enum Mode { Read = 0, Build = 1 };
    enum NodeType : quint8 { NodeDevice = 2, NodeTag = 3, NodeGroup = 4 };
    static constexpr int MaxProperties = 255;
    static constexpr int HeaderSize = 9;

    struct Property
    {
        const char *name = nullptr;
        const void *value = nullptr;
        int length = 0;
    };

    class Node
    {
    public:
        virtual ~Node();
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;

        Node *parent() const { return m_parent; }
        Node *firstChild() const { return m_firstChild; }
        Node *nextSibling() const { return m_nextSibling; }
        NodeType type() const { return m_type; }
        void setType(NodeType type) { m_type = type; }
        StaticDeviceTree *tree() const { return m_tree; }
        qint32 id() const { return m_id; }
        void setId(qint32 id) { m_id = id; }

        Node *createNode(NodeType type);
        // n becomes the last child; false unless n is an unlinked node of the same tree.
        bool addChild(Node *n);
        // n follows this node; same checks, and this node must have a parent.
        bool addSibling(Node *n);
        // False for a node without tree, a negative length, or a node already holding
        // MaxProperties properties (the count is stored in one byte).
        bool addProperty(const char *name, const void *data, int len);
        // Stores the text with its terminating zero.
        bool addProperty(const char *name, const char *text);
        // The first property of that exact name, or an empty Property.
        Property property(const char *name) const;
        int propertyCount() const { return int(m_properties.size()); }
        Property propertyAt(int i) const;
        // Unlinks the node and deletes it with its subtree. The root stays; use clearAllTree.
        void remove();

    private:
        friend class StaticDeviceTree;
        Node(StaticDeviceTree *tree, NodeType type, qint32 id);
        void appendChild(Node *n);

        Node *m_parent = nullptr;
        Node *m_firstChild = nullptr;
        Node *m_nextSibling = nullptr;
        NodeType m_type;
        StaticDeviceTree *m_tree;
        qint32 m_id;
        std::vector<Property> m_properties;
    };

    explicit StaticDeviceTree(Mode mode = Build, bool debug = false);
    ~StaticDeviceTree();
    StaticDeviceTree(const StaticDeviceTree &) = delete;
    StaticDeviceTree &operator=(const StaticDeviceTree &) = delete;

    Mode mode() const { return m_mode; }
    Node *root() { return m_root.get(); }
    const Node *root() const { return m_root.get(); }
    Node *createNode(NodeType type);
    // Nodes linked below the root, root excluded.
    int nodeCount() const;

    // Build mode only; out receives the whole stream.
    bool save(QByteArray &out);
    // Read mode only. A wrong version or length leaves the tree as it was; a malformed
    // body leaves an empty tree. False in both cases.
    bool load(const QByteArray &data);

    // Appends one length-prefixed field.
    static void saveData(const void *data, unsigned len, QByteArray &out);
    // Reads one length-prefixed field at the read position and advances past it;
    // nullptr when the field runs past the end of the loaded data.
    const char *loadData(unsigned *len);

    // Deletes every node below n (n stays).
    void clearAllTree(Node *n);
    void deleteTree(Node *n);

    const QString &trace() const { return m_trace; }

private:
    class Storage;

    const void *storeCopy(const void *data, int len);
    void adopt(Node *n);
    void release(Node *n);
    void eraseNodes(std::vector<Node *> &doomed);
    bool loadBody(quint32 expectedNodes);
    bool readNode(int *depth, Node *into);
    void traceNode(int depth, const Node *n);
    void flushTrace();

    Mode m_mode;
    bool m_debug;
    QString m_trace;
    std::unique_ptr<Node> m_root;
    std::vector<std::unique_ptr<Node>> m_nodes; // every node but the root
    std::unique_ptr<Storage> m_storage;
    QByteArray m_data;                           // private copy of the loaded bytes
    int m_readPos = 0;
};

} // namespace UD

#endif // UD_STATICDEVICETREE_H
