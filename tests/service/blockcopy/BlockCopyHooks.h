/*
 * Puts a device area held in memory behind the service interface that the tag reader, writer and
 * block copier work through. Every call is passed on unchanged to the inner service, except the
 * request for the connection interface, which is answered with the device area. Device reads and
 * writes therefore end in that area, while tags, internal registers, limits and alarms stay with
 * the inner service.
 */
#ifndef BLOCKCOPYHOOKS_H
#define BLOCKCOPYHOOKS_H

#include "DeviceAreaComm.h"
#include "FakeTagService.h"

// The recording service of the read and write paths, with a connection
// interface that holds one device area and answers its area information.
class BlockCopyHooks final : public TagServiceHooks
{
public:
    // Keeps references and owns neither object, so both must outlive the hooks. A test can go on
    // changing the service or the area directly, and the hooks see the change at once.
    BlockCopyHooks(FakeTagService &inner, DeviceAreaComm &comm) : m_inner(inner), m_comm(comm) {}

    UDRuntime::TagNode *tagNode(int tagId) const override { return m_inner.tagNode(tagId); }
    int tagIdByName(const QString &name) const override { return m_inner.tagIdByName(name); }
    bool tagScaling(int tagId, TagScaling *out) const override { return m_inner.tagScaling(tagId, out); }
    bool isTrendManageTag(int tagId) const override { return m_inner.isTrendManageTag(tagId); }
    bool testLimit(int tagId, const QVariant &value) override { return m_inner.testLimit(tagId, value); }
    bool updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool fromPlc) override
    {
        return m_inner.updateTagNodeValue(node, value, fromPlc);
    }
    void dataLog(UDRuntime::TagNode *node, const QVariant &value) override { m_inner.dataLog(node, value); }
    void alarmDisposal(UDRuntime::TagNode *node, const QVariant &previous) override
    {
        m_inner.alarmDisposal(node, previous);
    }
    void limitDisposal(UDRuntime::TagNode *node, const QVariant &previous, bool always, bool ownOnly) override
    {
        m_inner.limitDisposal(node, previous, always, ownOnly);
    }
    void handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &raw) override
    {
        m_inner.handleTagLimit(tagId, state, value, raw);
    }
    void handleArrayTagLimit(int tagId, const QVariant &value, bool fromPlc) override
    {
        m_inner.handleArrayTagLimit(tagId, value, fromPlc);
    }
    void handleSystemAlarm(int id, const QString &name, const QString &content) override
    {
        m_inner.handleSystemAlarm(id, name, content);
    }
    void emitTagErrorType(int tagId, int kind) override { m_inner.emitTagErrorType(tagId, kind); }
    bool hasAlarmManager() const override { return m_inner.hasAlarmManager(); }
    bool isStopping() const override { return m_inner.isStopping(); }
    // The one call that does not go to the inner service. The reference member lets this const
    // method hand out a pointer through which the area can be changed, as reads and writes need.
    CompatibleCommInterFace *commInterFace() const override { return &m_comm; }
    CommConnection *connection(int id) const override { return m_inner.connection(id); }
    QString connectionName(int id) const override { return m_inner.connectionName(id); }
    int oldCommType(int id) const override { return m_inner.oldCommType(id); }
    QList<int> portConnectionIds(int kind) const override { return m_inner.portConnectionIds(kind); }
    // Internal registers bypass the device area, so a copy between two internal tags should leave
    // no entry in its list of exchanges.
    int readInternalRegisters(RegAddr &addr, void *out, int bytes) override
    {
        return m_inner.readInternalRegisters(addr, out, bytes);
    }
    int writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system) override
    {
        return m_inner.writeInternalRegisters(addr, data, bytes, system);
    }
    PreReadList &preReadList() override { return m_inner.preReadList(); }
    void preReadAllPages() override { m_inner.preReadAllPages(); }

private:
    FakeTagService &m_inner;
    DeviceAreaComm &m_comm;
};

#endif
