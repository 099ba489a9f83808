/*
 * Builds a tree of typed nodes with named binary properties, flattens it into one byte array and
 * rebuilds it from such an array. In build mode names and values are copied into Storage; in read
 * mode loaded ones stay pointers into m_data, the tree's own copy of the bytes. Nodes refer to
 * each other by plain pointers while the tree owns them: the root separately, the others in
 * m_nodes, linked or not. save() needs build mode and writes depth-first records that carry their
 * depth; load() needs read mode and relies on that order to restore the links.
 */
#include "StaticDeviceTree.h"

#include "UnifiedDevices.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace UD {

namespace {

constexpr char kVersion = 1;
constexpr int kLengthOffset = 1;
constexpr int kCountOffset = 5;
constexpr int kRecordHeaderSize = 8; // depth 2, id 4, type 1, property count 1
constexpr quint32 kMaxDepth = std::numeric_limits<quint16>::max();

template<typename T>
void appendLittleEndian(QByteArray &out, T value)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), int(sizeof(T)));
}

int lengthFieldSize(unsigned len)
{
    // The largest value of each width already moves on to the next one: 254 takes one byte but 255
    // takes two, and 65535 takes three. loadData accepts any width from 1 to 4, so these limits
    // matter only for the bytes written.
    if (len <= 254)
        return 1;
    if (len <= 65534)
        return 2;
    if (len < 16777215)
        return 3;
    return 4;
}

// Every node of the subtree below n (n itself excluded), parents before children.
std::vector<StaticDeviceTree::Node *> descendants(const StaticDeviceTree::Node *n)
{
    std::vector<StaticDeviceTree::Node *> out;
    for (auto *c = n->firstChild(); c; c = c->nextSibling())
        out.push_back(c);
    // The vector is both result and work queue. It is walked by index because push_back may
    // reallocate it, which would invalidate an iterator.
    for (size_t i = 0; i < out.size(); ++i) {
        for (auto *c = out[i]->firstChild(); c; c = c->nextSibling())
            out.push_back(c);
    }
    return out;
}

} // namespace

// Copies of names and values of a tree in build mode: large blocks filled one after the
// other, so that thousands of small properties cost a handful of allocations.
class StaticDeviceTree::Storage
{
public:
    static constexpr int BlockSize = 131072;

    const void *copy(const void *data, int len)
    {
        // Large data gets a block of its own. m_current stays as it is, so the partly filled block
        // remains in use for the next small copy.
        if (len >= BlockSize) {
            m_blocks.emplace_back(new char[size_t(len)]);
            std::memcpy(m_blocks.back().get(), data, size_t(len));
            return m_blocks.back().get();
        }
        // A copy never spans two blocks. With 131000 bytes used only 72 are left, so a 100-byte
        // copy starts a new block and those 72 stay unused.
        if (!m_current || BlockSize - m_used < len) {
            m_blocks.emplace_back(new char[BlockSize]);
            m_current = m_blocks.back().get();
            m_used = 0;
        }
        char *dst = m_current + m_used;
        if (len > 0)
            std::memcpy(dst, data, size_t(len));
        m_used += len;
        return dst;
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_current = nullptr;
    int m_used = 0;
};

// ---- Node ------------------------------------------------------------------------------

StaticDeviceTree::Node::Node(StaticDeviceTree *tree, NodeType type, qint32 id)
    : m_type(type), m_tree(tree), m_id(id)
{
}

StaticDeviceTree::Node::~Node() = default;

StaticDeviceTree::Node *StaticDeviceTree::Node::createNode(NodeType type)
{
    // The new node belongs to the tree but has no place in it until addChild or addSibling links
    // it.
    return m_tree ? m_tree->createNode(type) : nullptr;
}

namespace {

// A node can be linked only once, only within its tree, never above itself.
bool canLink(const StaticDeviceTree::Node *at, const StaticDeviceTree::Node *n)
{
    if (!n || !at->tree() || n->tree() != at->tree() || n == at)
        return false;
    // A node with a parent is already linked. The root has no parent either, so it needs its own
    // test.
    if (n->parent() || n == at->tree()->root())
        return false;
    // The unlinked top of a detached subtree passes the tests above; linking it below one of its
    // own descendants would close a cycle, and walks over the tree would never end.
    for (const auto *p = at->parent(); p; p = p->parent()) {
        if (p == n)
            return false;
    }
    return true;
}

} // namespace

bool StaticDeviceTree::Node::addChild(Node *n)
{
    if (!canLink(this, n))
        return false;
    appendChild(n);
    return true;
}

void StaticDeviceTree::Node::appendChild(Node *n)
{
    n->m_parent = this;
    n->m_nextSibling = nullptr;
    if (!m_firstChild) {
        m_firstChild = n;
        return;
    }
    Node *last = m_firstChild;
    // The walk to the last sibling keeps children in the order they were added, at a cost that
    // grows with their number.
    while (last->m_nextSibling)
        last = last->m_nextSibling;
    last->m_nextSibling = n;
}

bool StaticDeviceTree::Node::addSibling(Node *n)
{
    // The new node goes directly behind this one: with children A and C, adding B to A gives A, B,
    // C. Without a parent there is no sibling chain, so the root and unlinked nodes refuse.
    if (!m_parent || !canLink(this, n))
        return false;
    n->m_parent = m_parent;
    n->m_nextSibling = m_nextSibling;
    m_nextSibling = n;
    return true;
}

bool StaticDeviceTree::Node::addProperty(const char *name, const void *data, int len)
{
    if (!m_tree || !name || len < 0 || (len > 0 && !data))
        return false;
    if (propertyCount() >= MaxProperties)
        return false; // the saved count is one byte
    // Outside build mode the pointers are stored as given, so name and data must outlive the node.
    // A name already present is not refused; property() then finds the earlier entry.
    Property p{name, data, len};
    if (m_tree->m_mode == Build) {
        p.name = static_cast<const char *>(m_tree->storeCopy(name, int(std::strlen(name)) + 1));
        p.value = m_tree->storeCopy(data, len);
    }
    m_properties.push_back(p);
    return true;
}

bool StaticDeviceTree::Node::addProperty(const char *name, const char *text)
{
    if (!text)
        return false;
    // The terminating zero is part of the value: "ab" is stored with length 3.
    return addProperty(name, text, int(std::strlen(text)) + 1);
}

StaticDeviceTree::Property StaticDeviceTree::Node::property(const char *name) const
{
    if (!name)
        return {};
    for (const Property &p : m_properties) {
        if (std::strcmp(p.name, name) == 0)
            return p;
    }
    return {};
}

StaticDeviceTree::Property StaticDeviceTree::Node::propertyAt(int i) const
{
    return (i >= 0 && i < propertyCount()) ? m_properties[size_t(i)] : Property{};
}

void StaticDeviceTree::Node::remove()
{
    if (!m_tree || this == m_tree->root())
        return;
    if (m_parent) {
        // Walking the address of the link, not the node, lets one assignment unhook a first child
        // and a later sibling alike.
        Node **link = &m_parent->m_firstChild;
        while (*link && *link != this)
            link = &(*link)->m_nextSibling;
        if (*link)
            *link = m_nextSibling;
        m_parent = nullptr;
        m_nextSibling = nullptr;
    }
    m_tree->release(this); // deletes this node
}

// ---- Tree ------------------------------------------------------------------------------

StaticDeviceTree::StaticDeviceTree(Mode mode, bool debug)
    : m_mode(mode),
      m_debug(debug),
      m_root(new Node(this, NodeGroup, 0)),
      m_storage(std::make_unique<Storage>())
{
}

StaticDeviceTree::~StaticDeviceTree() = default;

StaticDeviceTree::Node *StaticDeviceTree::createNode(NodeType type)
{
    // -1 is the id of a node that has not been given one; the root starts with 0.
    auto *n = new Node(this, type, -1);
    adopt(n);
    return n;
}

int StaticDeviceTree::nodeCount() const
{
    // Counts linked nodes without the root, whereas the count written by save() includes it.
    return int(descendants(m_root.get()).size());
}

void StaticDeviceTree::adopt(Node *n)
{
    m_nodes.emplace_back(n);
}

void StaticDeviceTree::release(Node *n)
{
    // The subtree must be collected before anything is erased, since the links to follow are
    // stored in the nodes themselves.
    std::vector<Node *> doomed = descendants(n);
    doomed.push_back(n);
    eraseNodes(doomed);
}

void StaticDeviceTree::clearAllTree(Node *n)
{
    if (!n || n->m_tree != this)
        return;
    std::vector<Node *> doomed = descendants(n);
    // n itself survives, so its link must be cut before the children are deleted.
    n->m_firstChild = nullptr;
    eraseNodes(doomed);
}

void StaticDeviceTree::eraseNodes(std::vector<Node *> &doomed)
{
    // Sorting allows a binary search per node, so a large subtree is removed in one pass over
    // m_nodes. Nodes do not own their children, so the order of deletion does not matter.
    std::sort(doomed.begin(), doomed.end());
    const auto isDoomed = [&doomed](const std::unique_ptr<Node> &p) {
        return std::binary_search(doomed.begin(), doomed.end(), p.get());
    };
    m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), isDoomed), m_nodes.end());
}

void StaticDeviceTree::deleteTree(Node *n)
{
    clearAllTree(n);
}

const void *StaticDeviceTree::storeCopy(const void *data, int len)
{
    return m_storage->copy(data, len);
}

void StaticDeviceTree::saveData(const void *data, unsigned len, QByteArray &out)
{
    // The layout is one byte for the width, the length in that many bytes, low byte first, then
    // the data. A length of 300 is written as 2, 0x2C, 0x01.
    const int n = lengthFieldSize(len);
    out.append(char(n));
    for (int i = 0; i < n; ++i)
        out.append(char((len >> (8 * i)) & 0xFF));
    if (len > 0)
        out.append(static_cast<const char *>(data), int(len));
}

const char *StaticDeviceTree::loadData(unsigned *len)
{
    if (len)
        *len = 0;
    const qint64 end = m_data.size();
    if (m_readPos >= end)
        return nullptr;
    const auto *bytes = reinterpret_cast<const uchar *>(m_data.constData());
    const int n = bytes[m_readPos];
    // The width is checked before the length bytes are read, so a cut-off field is refused instead
    // of read past the end.
    if (n < 1 || n > 4 || m_readPos + 1 + n > end)
        return nullptr;
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value |= quint32(bytes[m_readPos + 1 + i]) << (8 * i);
    const qint64 start = qint64(m_readPos) + 1 + n;
    // The length is compared with the bytes that remain, in 64 bits, so even a four-byte length
    // cannot overflow. The read position moves only after this test.
    if (qint64(value) > end - start)
        return nullptr;
    m_readPos = int(start + value);
    if (len)
        *len = value;
    // An empty value also gives a non-null pointer, so null means failure only.
    return m_data.constData() + start;
}

void StaticDeviceTree::traceNode(int depth, const Node *n)
{
    if (!m_debug)
        return;
    m_trace += QLatin1String("\r\n") + QString(depth, QLatin1Char(' '))
            + QStringLiteral("id:%1 type:%2").arg(n->id()).arg(int(n->type()));
}

void StaticDeviceTree::flushTrace()
{
    if (m_debug && !m_trace.isEmpty())
        UnifiedDevices::ud()->log(LogDebug, m_trace);
}

bool StaticDeviceTree::save(QByteArray &out)
{
    m_trace.clear();
    if (m_mode != Build)
        return false;
    if (m_debug)
        m_trace = QStringLiteral("save tree");
    out.clear();
    out.append(kVersion);
    // Length and count are known only at the end; this reserves their place, and the two writes
    // after the loop fill it.
    out.append(QByteArray(HeaderSize - 1, '\0'));

    quint32 count = 0;
    // An explicit stack replaces recursion, so a deep tree does not use up the call stack.
    std::vector<std::pair<const Node *, quint32>> pending{{m_root.get(), 0}};
    std::vector<const Node *> children;
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        // The depth field has 16 bits; a deeper node would wrap around and be attached in the
        // wrong place when loaded. The caller may use out only when the result is true.
        if (depth > kMaxDepth)
            return false;
        appendLittleEndian<quint16>(out, quint16(depth));
        appendLittleEndian<qint32>(out, n->id());
        out.append(char(n->type()));
        out.append(char(n->propertyCount()));
        for (const Property &p : n->m_properties) {
            // The length includes the terminating zero, which readNode insists on.
            saveData(p.name, unsigned(std::strlen(p.name)) + 1, out);
            saveData(p.value, unsigned(p.length), out);
        }
        ++count;
        traceNode(int(depth), n);
        children.clear();
        for (const Node *c = n->firstChild(); c; c = c->nextSibling())
            children.push_back(c);
        // Pushed in reverse, the first child is popped first, and its whole subtree is written
        // before its next sibling, as loadBody requires.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, depth + 1);
    }
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + kLengthOffset);
    qToLittleEndian<quint32>(count, out.data() + kCountOffset);
    flushTrace();
    return true;
}

bool StaticDeviceTree::load(const QByteArray &data)
{
    m_trace.clear();
    if (m_mode != Read || data.size() < HeaderSize || data.at(0) != kVersion)
        return false;
    const auto *header = reinterpret_cast<const uchar *>(data.constData());
    // The stored length covers the header too, so cut or extended data is refused here, while the
    // current tree is still intact.
    if (qFromLittleEndian<quint32>(header + kLengthOffset) != quint32(data.size()))
        return false;

    clearAllTree(m_root.get());
    // Nodes that were created but never linked are not reached from the root; this removes them as
    // well.
    m_nodes.clear();
    m_root->m_properties.clear();
    m_root->m_id = 0;
    // A deep copy: the properties point into it, whatever the caller does with its bytes.
    m_data = QByteArray(data.constData(), data.size());
    m_readPos = HeaderSize;
    if (m_debug)
        m_trace = QStringLiteral("load tree");

    const bool ok = loadBody(qFromLittleEndian<quint32>(header + kCountOffset));
    // A failure in the body leaves an empty tree, not a partial one and not the previous one. The
    // node being read at that moment is not linked yet, so clearing m_nodes is what deletes it.
    if (!ok) {
        clearAllTree(m_root.get());
        m_nodes.clear();
        m_root->m_properties.clear();
        m_root->m_id = 0;
        m_data.clear();
    }
    flushTrace();
    return ok;
}

bool StaticDeviceTree::loadBody(quint32 expectedNodes)
{
    int depth = 0;
    if (!readNode(&depth, nullptr) || depth != 0)
        return false;
    // Starts at 1 for the root, matching the count of save().
    quint32 count = 1;
    // path[d]: the node read last at depth d, so a record of depth D hangs below path[D - 1]
    // and follows path[D] when that one is still a child of the same parent.
    std::vector<Node *> path{m_root.get()};
    while (m_readPos < m_data.size()) {
        Node *n = createNode(NodeGroup);
        // A record may go at most one level deeper than the one before it. Depths 0, 1, 2, 1 are
        // accepted: the last node becomes the sibling of the first depth-1 node. A jump from 0 to
        // 2 is refused, as no parent exists.
        if (!readNode(&depth, n) || depth < 1 || size_t(depth) > path.size())
            return false;
        // Linked directly: the records guarantee a fresh node, and the checks of
        // addChild/addSibling would cost a walk up the tree per record.
        Node *parent = path[size_t(depth) - 1];
        n->m_parent = parent;
        if (size_t(depth) < path.size())
            path[size_t(depth)]->m_nextSibling = n;
        else
            parent->m_firstChild = n;
        // Dropping the deeper entries closes the finished branch, so later records cannot attach
        // to it.
        path.resize(size_t(depth));
        path.push_back(n);
        ++count;
    }
    return count == expectedNodes;
}

// Reads one node record into n (nullptr: the root record, whose type is not applied).
bool StaticDeviceTree::readNode(int *depth, Node *n)
{
    // Guarantees the eight fixed bytes, so the reads below need no checks of their own.
    if (m_data.size() - m_readPos < kRecordHeaderSize)
        return false;
    const auto *rec = reinterpret_cast<const uchar *>(m_data.constData()) + m_readPos;
    *depth = qFromLittleEndian<quint16>(rec);
    const qint32 id = qFromLittleEndian<qint32>(rec + 2);
    const auto type = NodeType(rec[6]);
    const int properties = rec[7];
    m_readPos += kRecordHeaderSize;

    Node *target = n ? n : m_root.get();
    target->m_id = id;
    if (n)
        n->m_type = type;
    for (int i = 0; i < properties; ++i) {
        unsigned nameLen = 0;
        const char *name = loadData(&nameLen);
        // The zero length is tested before the index nameLen - 1 is formed. The terminator matters
        // because property() compares names with strcmp directly in the loaded bytes.
        if (!name || nameLen == 0 || name[nameLen - 1] != '\0')
            return false; // a name must carry its terminating zero
        unsigned valueLen = 0;
        const char *value = loadData(&valueLen);
        if (!value || !target->addProperty(name, value, int(valueLen)))
            return false;
    }
    traceNode(*depth, target);
    return true;
}

} // namespace UD
