#ifndef TAGSERVICEHOOKS_H
#define TAGSERVICEHOOKS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class CommConnection;
class CompatibleCommInterFace;
class PreReadList;
struct RegAddr;
struct TagScaling;
namespace UDRuntime { class TagNode; }

// What the read and write paths of the tag-value service (TagWriter,
// TagReader, the device-callback handling) need of the service around them.
// PanelRuntimeService implements it; tests use a recording fake.
//
// Threads: every operation is called on the service's own thread (the GUI
// thread), except connection(), which the device callback also calls on the
// polling threads to take a snapshot of a connection's state, and the
// read-only lookups (tagNode, tagScaling, oldCommType, connectionName) which
// the read and write requests call from script and system-call threads too.
class TagServiceHooks
{
public:
    virtual ~TagServiceHooks() = default;

    // ---- tags ---------------------------------------------------------------
    // The node of a tag id; never null: an unknown id yields the default node,
    // whose id is negative.
    virtual UDRuntime::TagNode *tagNode(int tagId) const = 0;
    // Id of the tag of that name, -1 when none.
    virtual int tagIdByName(const QString &name) const = 0;
    // The tag's scaling; false when the tag has none.
    virtual bool tagScaling(int tagId, TagScaling *out) const = 0;
    // The tag is in the trend manage-tag set.
    virtual bool isTrendManageTag(int tagId) const = 0;

    // ---- value path (HMIService) -------------------------------------------
    virtual bool testLimit(int tagId, const QVariant &value) = 0;
    virtual bool updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC) = 0;
    virtual void dataLog(UDRuntime::TagNode *node, const QVariant &value) = 0;
    virtual void alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue) = 0;
    virtual void limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always,
                               bool ownOnly) = 0;

    // ---- signal emitters (HMIService) --------------------------------------
    virtual void handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &rawData) = 0;
    virtual void handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC) = 0;
    virtual void handleSystemAlarm(int alarmId, const QString &connectName, const QString &content) = 0;
    // Emits HMIService::tagErrorType(tagId, errorKind).
    virtual void emitTagErrorType(int tagId, int errorKind) = 0;
    // The service was given an alarm-manager object.
    virtual bool hasAlarmManager() const = 0;
    // HMIService::stop() has run.
    virtual bool isStopping() const = 0;

    // ---- connections ----------------------------------------------------------
    virtual CompatibleCommInterFace *commInterFace() const = 0;
    // The connection object of an id, null when none was made (disabled, unknown).
    virtual CommConnection *connection(int connectionId) const = 0;
    // The connection's name, also for a connection without a connection object
    // (from the registry's entry); empty when unknown.
    virtual QString connectionName(int connectionId) const = 0;
    // The registry's old numeric communication type of a connection.
    virtual int oldCommType(int connectionId) const = 0;
    // Ids of the connections of port kind 1-3 (COM1-COM3) or 4 (Ethernet).
    virtual QList<int> portConnectionIds(int portKind) const = 0;

    // ---- panel register memory (PRO_RuntimeServer) ----------------------------
    virtual int readInternalRegisters(RegAddr &addr, void *out, int bytes) = 0;
    virtual int writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system) = 0;

    // ---- pages and pre-read -----------------------------------------------------
    // The process-wide pre-read list (shared with the page operations).
    virtual PreReadList &preReadList() = 0;
    // The background pre-read of all pages; run when a connection connects.
    virtual void preReadAllPages() = 0;

protected:
    TagServiceHooks() = default;
    TagServiceHooks(const TagServiceHooks &) = default;
    TagServiceHooks &operator=(const TagServiceHooks &) = default;
};

#endif
