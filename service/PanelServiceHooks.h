/*
 * Implements the TagServiceHooks interface on top of one PanelRuntimeService, so code written
 * against the interface needs no knowledge of the service class, which is only forward declared
 * here. An object holds just two things: a reference to that service and a pre-read list of its
 * own. Tag and connection lookups are const, while the calls that store values, handle limits or
 * raise alarms are not.
 */
#ifndef PANELSERVICEHOOKS_H
#define PANELSERVICEHOOKS_H

#include "PreReadList.h"
#include "TagServiceHooks.h"

class PanelRuntimeService;

// What the read and write paths see of the running service: its tags,
// tables, signal emitters, connections and register memory.
class PanelServiceHooks final : public TagServiceHooks
{
public:
    // The service is kept by reference, not copied, so it has to outlive this object.
    explicit PanelServiceHooks(PanelRuntimeService &service);

    UDRuntime::TagNode *tagNode(int tagId) const override;
    int tagIdByName(const QString &name) const override;
    bool tagScaling(int tagId, TagScaling *out) const override;
    bool isTrendManageTag(int tagId) const override;

    bool testLimit(int tagId, const QVariant &value) override;
    bool updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC) override;
    void dataLog(UDRuntime::TagNode *node, const QVariant &value) override;
    void alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue) override;
    void limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always, bool ownOnly) override;

    void handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &rawData) override;
    void handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC) override;
    void handleSystemAlarm(int alarmId, const QString &connectName, const QString &content) override;
    void emitTagErrorType(int tagId, int errorKind) override;
    bool hasAlarmManager() const override;
    bool isStopping() const override;

    CompatibleCommInterFace *commInterFace() const override;
    CommConnection *connection(int connectionId) const override;
    QString connectionName(int connectionId) const override;
    int oldCommType(int connectionId) const override;
    QList<int> portConnectionIds(int portKind) const override;

    int readInternalRegisters(RegAddr &addr, void *out, int bytes) override;
    int writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system) override;

    // Hands out the member itself, so all callers work on the same list and their changes last as
    // long as this object.
    PreReadList &preReadList() override { return m_preRead; }
    void preReadAllPages() override;

private:
    PanelRuntimeService &m_service;
    PreReadList m_preRead;
};

#endif
