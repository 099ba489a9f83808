/*
 * Creates and indexes the runtime's address nodes and links them into one tree per connection.
 * createTagNode takes a node from the pool, fills it from the project's definition, enters its
 * name and lets the connection's device finish it. buildDeviceTrees runs after the tags exist,
 * because the trees reuse those nodes by id. One read-write lock guards the pools and the three
 * indexes; it is held for single operations only, so the longer methods call the locking ones
 * without holding it themselves.
 */
#include "TagStore.h"

#include "CommConnection.h"
#include "CommunicationDevice.h"
#include "RuntimeUDRegistry.h"
#include "StaticDeviceTree.h"
#include "TagDefinition.h"
#include "UnifiedDevices.h"

#include <QReadLocker>
#include <QStringList>
#include <QVariantList>
#include <QWriteLocker>

#include <cstring>
#include <vector>

namespace {

bool isTextType(int dataType)
{
    return dataType == TagType_String || dataType == TagType_DateTime || dataType == TagType_WString;
}

// Gives -1 when the properties are neither hash nor map or lack the key. A value that is present
// but not numeric gives 0, as toInt does.
int extraPropertyOf(const QVariant &properties)
{
    const int type = properties.userType();
    if (type != QMetaType::QVariantHash && type != QMetaType::QVariantMap)
        return -1;
    const QVariant value = type == QMetaType::QVariantHash ? properties.toHash().value(QStringLiteral("103"))
                                                           : properties.toMap().value(QStringLiteral("103"));
    return value.isValid() ? value.toInt() : -1;
}

// "area#address#bit" of a tag address text; parts that are missing keep
// the node's values.
void applyAddressParts(UDRuntime::TagNode *node, const QStringList &parts)
{
    // "3#100#5" gives area 3, address 100 and bit 5, while "3#100" leaves the bit offset as it
    // was. A part that is present but empty is not missing: toInt turns it into 0.
    if (parts.size() > 0)
        node->area = parts.at(0).toInt();
    if (parts.size() > 1)
        node->address = parts.at(1).toInt();
    if (parts.size() > 2)
        node->bitOffset = parts.at(2).toInt();
}

QVariantList copiesOf(const QVariant &value, int count)
{
    QVariantList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(value);
    return list;
}

QString nameProperty(const UD::StaticDeviceTree::Node *treeNode)
{
    const UD::StaticDeviceTree::Property name = treeNode->property("name");
    if (name.value == nullptr || name.length <= 0)
        return QString();
    const char *text = static_cast<const char *>(name.value);
    // The bytes may fill the property without a terminator, so the search stops at its length.
    // Eight bytes holding "Tank" and four zeros give a length of 4.
    const void *end = std::memchr(text, 0, static_cast<size_t>(name.length));
    const int length = end != nullptr ? int(static_cast<const char *>(end) - text) : name.length;
    return QString::fromUtf8(text, length);
}

} // namespace

TagStore::TagStore(const RuntimeUDRegistry &registry)
    : m_registry(registry)
    , m_defaultNode(new UDRuntime::TagNode)
{
}

TagStore::~TagStore() = default;

// Tags are indexed by tag id and roots by connection id; other nodes are reachable only through
// their tree. A second tag with the same id takes over the index entry, but the earlier node is
// not returned to the pool, so pointers to it stay valid.
UD::AddressNode *TagStore::newNode(int kind, int id)
{
    QWriteLocker locker(&m_lock);
    if (kind == KindTag) {
        ::TagNode *node = m_tagPool.take();
        node->nodeKind = KindTag;
        node->id = id;
        m_byId.insert(id, node);
        return node;
    }
    UD::AddressNode *node = m_addressPool.take();
    node->nodeKind = kind;
    node->id = id;
    if (kind == KindRoot)
        m_roots.insert(id, node);
    return node;
}

// Never returns null: an unknown id yields the one shared default node, so callers have to test
// the node's content. tagNodeByName, in contrast, returns null for an unknown name.
UDRuntime::TagNode *TagStore::tagNode(int id) const
{
    QReadLocker locker(&m_lock);
    UDRuntime::TagNode *node = m_byId.value(id, nullptr);
    return node != nullptr && node->nodeKind == KindTag ? node : m_defaultNode.get();
}

UDRuntime::TagNode *TagStore::tagNodeByName(const QString &name) const
{
    QReadLocker locker(&m_lock);
    return m_byName.value(name, nullptr);
}

int TagStore::tagCount() const
{
    QReadLocker locker(&m_lock);
    return m_byId.size();
}

UD::AddressNode *TagStore::treeRoot(int connectionId) const
{
    QReadLocker locker(&m_lock);
    return m_roots.value(connectionId, nullptr);
}

void TagStore::enterName(UDRuntime::TagNode *node)
{
    QWriteLocker locker(&m_lock);
    // A new name creates an empty slot here. If tags 5 and 9 are both called "Level", tag 5 keeps
    // the slot; once tag 5 is created anew, the slot's node no longer matches the id index and the
    // next node entered under that name takes it. The node must therefore already be in the id
    // index.
    UDRuntime::TagNode *&slot = m_byName[node->name];
    // The first tag of a name is the one found, unless it was replaced by a
    // newer node of the same id.
    if (slot == nullptr || m_byId.value(slot->id) != slot)
        slot = node;
}

UDRuntime::TagNode *TagStore::createTagNode(const TagDefinition &def)
{
    // The downcast holds because newNode takes KindTag nodes from the pool of tag nodes.
    auto *node = static_cast<UDRuntime::TagNode *>(newNode(KindTag, def.tagId));
    // Tag id 0 gets a bare node: no fields, no values and no entry by name.
    if (def.tagId == 0)
        return node;
    fillNode(node, def);
    fillValues(node, def);
    enterName(node);
    if (node->internal)
        return node;

    CommConnection *connection = m_registry.connection(def.connectionId);
    if (connection == nullptr)
        return node;
    if (connection->isOldDriver()) {
        // Only a text of exactly three parts is read here; with any other form the fields stay as
        // they are for the device's initTag. That call comes last, so the device sees a node with
        // its address and values filled in.
        const QStringList parts = node->addressText.split(QLatin1Char('#'));
        if (parts.size() == 3)
            applyAddressParts(node, parts);
    }
    if (connection->device() != nullptr)
        connection->device()->initTag(node);
    return node;
}

void TagStore::fillNode(UDRuntime::TagNode *node, const TagDefinition &def) const
{
    node->id = def.tagId;
    node->nodeKind = KindTag;
    node->connected = false;
    node->name = def.name;
    node->addressText = def.addressText;
    node->auxText = def.auxText;
    node->dataType = static_cast<TagDataType>(def.dataType);
    // Elements, not bytes: 8 bytes of a 2-byte type give a count of 4, and a remainder is dropped.
    node->count = def.byteLength / UD::Address::dataTypeSize(node->dataType);
    node->arrayCount = def.arrayCount;
    node->connectionId = def.connectionId;
    node->writeGuarded = def.writeGuarded;
    node->logMode = def.logMode;
    node->dataLogId = def.dataLogId;
    node->logCycle = def.logCycleMs;
    node->cycleTime = def.cycleTime;
    // Connection ids start at 1; a tag with a lower one lives in the panel only and createTagNode
    // never looks for its connection.
    node->internal = def.connectionId < 1;
    node->indexTagId = def.indexTagId;
    node->indexOffset = 0;
    node->indexed = def.indexTagId != -1;
    node->byteOrder = def.byteOrder;
    node->extraProperty = extraPropertyOf(def.properties);
    node->initData(qMax(0, def.byteLength));
    node->online = true;
    if (node->internal) {
        // Unlike the old-driver case, any number of parts is accepted. An empty text still splits
        // into one empty part, which sets the area to 0.
        applyAddressParts(node, node->addressText.split(QLatin1Char('#')));
        node->connected = true;
        node->readError = UDRuntime::Error();
        node->writeError = UDRuntime::Error();
    } else {
        // Not yet exchanged: the first real result is always a change.
        node->readError = UDRuntime::Error(1, 0);
        node->writeError = UDRuntime::Error(1, 0);
    }
}

// The start value keeps the definition's text, while the current value of a non-text tag is
// converted to a number. An empty text leaves that value invalid, and one that is not a number
// becomes 0. For an array of 3 with the text "5", the start value is a list of three "5" strings
// and the value a list of three 5.0.
void TagStore::fillValues(UDRuntime::TagNode *node, const TagDefinition &def) const
{
    QVariant start(def.initialValue);
    QVariant value;
    if (isTextType(def.dataType))
        value = def.initialValue;
    else if (!def.initialValue.isEmpty())
        value = def.initialValue.toDouble();
    if (def.arrayCount > 1) {
        start = copiesOf(start, def.arrayCount);
        value = copiesOf(value, def.arrayCount);
    }
    node->setStartValue(start);
    node->setValue(value);
}

void TagStore::buildDeviceTrees()
{
    const QVector<CommConnection *> connections = m_registry.connections();
    for (const CommConnection *connection : connections) {
        const QByteArray data = connection->deviceTree();
        if (!data.isEmpty())
            buildTree(connection->id(), data, connection->name());
    }
}

bool TagStore::buildTree(int connectionId, const QByteArray &data, const QString &connectionName)
{
    UD::StaticDeviceTree tree(UD::StaticDeviceTree::Read);
    // Loading comes before the root is created, so a connection whose data is unreadable gets no
    // root entry.
    if (!tree.load(data)) {
        UD::UnifiedDevices::ud()->log(UD::LogWarning, QStringLiteral("load %1's tags tree error").arg(connectionName));
        return false;
    }
    // Depth first, children in order; an explicit stack, since the depth
    // comes from the project file.
    struct Level
    {
        const UD::StaticDeviceTree::Node *next;  // next tree node to place at this level
        UD::AddressNode *parent;
        UD::AddressNode *previous;
    };
    std::vector<Level> stack;
    stack.push_back({tree.root()->firstChild(), newNode(KindRoot, connectionId), nullptr});
    while (!stack.empty()) {
        Level &level = stack.back();
        const UD::StaticDeviceTree::Node *treeNode = level.next;
        if (treeNode == nullptr) {
            stack.pop_back();
            continue;
        }
        // Advanced before descending, so that this level resumes at the next sibling once the
        // children are done. With A holding a1 and followed by B, the order is A, a1, B.
        level.next = treeNode->nextSibling();
        UD::AddressNode *node = nullptr;
        if (treeNode->type() == UD::StaticDeviceTree::NodeTag) {
            UDRuntime::TagNode *tag = tagNode(treeNode->id());
            // tagNode gives no null for a missing tag, so the id is tested instead; a negative one
            // leads to a plain node in the tag's place.
            if (tag->id >= 0)
                node = tag;
        }
        if (node == nullptr) {
            node = newNode(KindOther, treeNode->id());
            node->name = nameProperty(treeNode);
        }
        // The first node of a level is attached to the parent, each later one to its predecessor,
        // which keeps the file's order.
        if (level.previous == nullptr)
            level.parent->addChild(node);
        else
            level.previous->addSibling(node);
        level.previous = node;
        // The push may move the stack's storage and invalidate the level reference, so it has to
        // be the last step of the round.
        if (treeNode->firstChild() != nullptr)
            stack.push_back({treeNode->firstChild(), node, nullptr});
    }
    return true;
}
