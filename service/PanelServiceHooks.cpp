/*
 * Gives the service's helper objects, such as the block copier and the page groups, one narrow way
 * back into the PanelRuntimeService that owns them. Tag, limit, alarm and register calls pass
 * straight through with their arguments and results unchanged, while connection queries are
 * answered from the device registry and fall back to a neutral result when there is none. Nothing
 * is cached, queued or locked here, so each call runs on the caller's thread and sees the
 * service's state at that moment.
 */
#include "PanelServiceHooks.h"

#include "CommInterFace.h"
#include "ConnectionEntry.h"
#include "PanelRuntimeService.h"
#include "RuntimeUDRegistry.h"
#include "TagScaling.h"

// Only binds the reference: the service is still constructing its members at this point, so
// nothing may be called through it yet.
PanelServiceHooks::PanelServiceHooks(PanelRuntimeService &service) : m_service(service)
{
}

UDRuntime::TagNode *PanelServiceHooks::tagNode(int tagId) const
{
    return m_service.tagNode(tagId);
}

int PanelServiceHooks::tagIdByName(const QString &name) const
{
    return m_service.tagIdByName(name);
}

// False means the tag has no scaling entry, and *out is then left untouched. Passing null for out
// just asks whether an entry exists.
bool PanelServiceHooks::tagScaling(int tagId, TagScaling *out) const
{
    const TagScaling *scaling = m_service.tagTable().scaling(tagId);
    if (!scaling)
        return false;
    if (out)
        *out = *scaling;
    return true;
}

bool PanelServiceHooks::isTrendManageTag(int tagId) const
{
    return m_service.isTrendManageTag(tagId);
}

bool PanelServiceHooks::testLimit(int tagId, const QVariant &value)
{
    return m_service.testLimit(tagId, value);
}

bool PanelServiceHooks::updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC)
{
    return m_service.updateTagNodeValue(node, value, isUpdateFromPLC);
}

void PanelServiceHooks::dataLog(UDRuntime::TagNode *node, const QVariant &value)
{
    m_service.dataLog(node, value);
}

void PanelServiceHooks::alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue)
{
    m_service.alarmDisposal(node, previousValue);
}

void PanelServiceHooks::limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always,
                                      bool ownOnly)
{
    m_service.limitDisposal(node, previousValue, always, ownOnly);
}

void PanelServiceHooks::handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &rawData)
{
    m_service.handleTagLimit(tagId, state, value, rawData);
}

void PanelServiceHooks::handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC)
{
    m_service.handleArrayTagLimit(tagId, value, isUpdateFromPLC);
}

void PanelServiceHooks::handleSystemAlarm(int alarmId, const QString &connectName, const QString &content)
{
    m_service.handleSystemAlarm(alarmId, connectName, content);
}

// Slots connected directly run before this returns.
void PanelServiceHooks::emitTagErrorType(int tagId, int errorKind)
{
    emit m_service.tagErrorType(tagId, errorKind);
}

bool PanelServiceHooks::hasAlarmManager() const
{
    return m_service.alarmManager() != nullptr;
}

bool PanelServiceHooks::isStopping() const
{
    return m_service.isStopped();
}

CompatibleCommInterFace *PanelServiceHooks::commInterFace() const
{
    return m_service.deviceInterface();
}

// Null before the registry exists, so callers must check the result.
CommConnection *PanelServiceHooks::connection(int connectionId) const
{
    const RuntimeUDRegistry *registry = m_service.registry();
    return registry ? registry->connection(connectionId) : nullptr;
}

QString PanelServiceHooks::connectionName(int connectionId) const
{
    const RuntimeUDRegistry *registry = m_service.registry();
    // Both the registry and the entry may be missing; either case yields an empty name.
    const ConnectionEntry *entry = registry ? registry->entry(connectionId) : nullptr;
    return entry ? entry->displayName() : QString();
}

int PanelServiceHooks::oldCommType(int connectionId) const
{
    const RuntimeUDRegistry *registry = m_service.registry();
    // Without a registry the answer is 0xFFFF (65535), not 0 or a negative number.
    return registry ? registry->oldCommType(connectionId) : 0xFFFF;
}

QList<int> PanelServiceHooks::portConnectionIds(int portKind) const
{
    QList<int> ids;
    const RuntimeUDRegistry *registry = m_service.registry();
    if (!registry)
        return ids;
    for (const ConnectionEntry *entry : registry->entriesOfPortKind(portKind))
        ids.append(entry->id());
    // Sorted so that the result does not depend on the registry's order: entries 7, 2, 5 come back
    // as 2, 5, 7.
    std::sort(ids.begin(), ids.end());
    return ids;
}

int PanelServiceHooks::readInternalRegisters(RegAddr &addr, void *out, int bytes)
{
    return m_service.readInternalRegisters(addr, out, bytes);
}

int PanelServiceHooks::writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system)
{
    return m_service.writeInternalRegisters(addr, data, bytes, system);
}

// Reaches a private member through the service's friend declaration. The page groups are the last
// member constructed, so this must not be called while the service is still being built.
void PanelServiceHooks::preReadAllPages()
{
    m_service.m_pages.preReadAllPages();
}
