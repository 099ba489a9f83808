/*
 * Answers the tag questions of the limit and text code by passing them to the service it holds by
 * reference, so the service must outlive it. Look-ups that go through a tag node give 0 or an
 * invalid value when the service has no such node.
 */
#include "HMIServiceValueSource.h"

#include "HMIService.h"
#include "TagNode.h"
#include "TagValueConverter.h"

HMIServiceValueSource::HMIServiceValueSource(HMIService &service) : m_service(service)
{
}

bool HMIServiceValueSource::tagExists(int tagId) const
{
    const UDRuntime::TagNode *node = m_service.tagNode(tagId);
    // A node alone is no proof of a tag: one with a negative id, or an id other than the one asked
    // for, counts as missing.
    return node && node->id >= 0 && node->id == tagId;
}

int HMIServiceValueSource::tagDataType(int tagId) const
{
    const UDRuntime::TagNode *node = m_service.tagNode(tagId);
    return node ? int(node->dataType) : 0;
}

QVariant HMIServiceValueSource::storedValue(int tagId) const
{
    const UDRuntime::TagNode *node = m_service.tagNode(tagId);
    return node ? node->value() : QVariant();
}

QVariant HMIServiceValueSource::tagValue(int tagId) const
{
    return m_service.tagValue(tagId);
}

bool HMIServiceValueSource::isTagConnected(int tagId) const
{
    return m_service.isTagConnected(tagId);
}

int HMIServiceValueSource::tagIdByName(const QString &name) const
{
    // An empty name gives -1 without a look-up.
    return name.isEmpty() ? -1 : m_service.tagIdByName(name);
}

QVariant HMIServiceValueSource::tagValueByName(const QString &name) const
{
    return m_service.tagValueByName(name);
}

int HMIServiceValueSource::requestTagByName(const QString &name)
{
    return m_service.requestTagByName(name);
}

void HMIServiceValueSource::addRecipeTextTag(int tagId)
{
    m_service.addRecipeTextTag(tagId);
}
