#ifndef TAGSTORE_H
#define TAGSTORE_H

#include "ObjectPool.h"
#include "ServiceTagNode.h"

#include <QHash>
#include <QReadWriteLock>
#include <QString>

#include <memory>

struct TagDefinition;
class RuntimeUDRegistry;


// The tag nodes of a project: made from the tag definitions while the
// project loads, found by id and by name by every thread afterwards, and
// linked into each connection's address tree.
//
// Nodes are never given back; they live until the store is destroyed.
// The name table is filled while the tags are made, never by a look-up, so
// that concurrent look-ups only read it and a name asked for before its tag
// was loaded is still found afterwards. Of two tags with one name, the one
// made first is found (file order, not hash order).
class TagStore
{
public:
    enum NodeKind { KindRoot = 2, KindTag = 3, KindOther = 4 };
    enum { TagPageSize = 16384, AddressPageSize = 512 };

    explicit TagStore(const RuntimeUDRegistry &registry);
    ~TagStore();

    TagStore(const TagStore &) = delete;
    TagStore &operator=(const TagStore &) = delete;

    // Kind 3 takes a tag node and enters it under id; any other kind takes
    // an address node of that kind (not entered).
    UD::AddressNode *newNode(int kind, int id);
    // The tag node of id, or the default node (negative id) for any other id.
    UDRuntime::TagNode *tagNode(int id) const;
    // The tag node of that name, or null.
    UDRuntime::TagNode *tagNodeByName(const QString &name) const;
    UDRuntime::TagNode *createTagNode(const TagDefinition &def);
    void buildDeviceTrees();

    int tagCount() const;
    // Root of a connection's address tree, or null.
    UD::AddressNode *treeRoot(int connectionId) const;

private:
    void fillNode(UDRuntime::TagNode *node, const TagDefinition &def) const;
    void fillValues(UDRuntime::TagNode *node, const TagDefinition &def) const;
    bool buildTree(int connectionId, const QByteArray &data, const QString &connectionName);
    void enterName(UDRuntime::TagNode *node);

    const RuntimeUDRegistry &m_registry;
    QHash<int, UDRuntime::TagNode *> m_byId;
    QHash<QString, UDRuntime::TagNode *> m_byName;
    mutable QReadWriteLock m_lock;   // guards both tables against a late createTagNode
    QHash<int, UD::AddressNode *> m_roots;
    ObjectPool<::TagNode, TagPageSize> m_tagPool;
    ObjectPool<UD::AddressNode, AddressPageSize> m_addressPool;
    std::unique_ptr<UDRuntime::TagNode> m_defaultNode;
};

#endif
