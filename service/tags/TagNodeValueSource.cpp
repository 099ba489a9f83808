/*
 * Answers tag queries by looking up a node in the tag store and reading its fields; nothing is
 * cached here. Lookups by id go through node(), where an unknown id yields the store's default
 * node, while lookups by name can yield null. The store is held by reference and must outlive this
 * object.
 */
#include "TagNodeValueSource.h"
#include "TagStore.h"
#include "TagValueConverter.h"

TagNodeValueSource::TagNodeValueSource(const TagStore &store) : m_store(store)
{
}

const UDRuntime::TagNode *TagNodeValueSource::node(int tagId) const
{
    // Never null: unknown ids give the store's default node.
    return m_store.tagNode(tagId);
}

bool TagNodeValueSource::tagExists(int tagId) const
{
    const UDRuntime::TagNode *n = node(tagId);
    // The id comparison rejects the default node handed out for unknown ids; a null test alone
    // would accept it.
    return n && n->id >= 0 && n->id == tagId;
}

int TagNodeValueSource::tagDataType(int tagId) const
{
    const UDRuntime::TagNode *n = node(tagId);
    return n ? int(n->dataType) : 0;
}

QVariant TagNodeValueSource::storedValue(int tagId) const
{
    const UDRuntime::TagNode *n = node(tagId);
    return n ? n->value() : QVariant();
}

QVariant TagNodeValueSource::tagValue(int tagId) const
{
    const UDRuntime::TagNode *n = node(tagId);
    return n ? TagValueConverter::displayValue(n->value(), n->connected, n->online) : QVariant();
}

bool TagNodeValueSource::isTagConnected(int tagId) const
{
    const UDRuntime::TagNode *n = node(tagId);
    return n && n->connected;
}

int TagNodeValueSource::tagIdByName(const QString &name) const
{
    if (name.isEmpty())
        return -1;
    const UDRuntime::TagNode *n = m_store.tagNodeByName(name);
    return n ? n->id : -1;
}

QVariant TagNodeValueSource::tagValueByName(const QString &name) const
{
    if (name.isEmpty())
        return QVariant();
    const UDRuntime::TagNode *n = m_store.tagNodeByName(name);
    // Gives the stored value, as storedValue() does, without the display conversion of tagValue().
    return n ? n->value() : QVariant();
}
