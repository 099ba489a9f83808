/*
 * Declares the service environment that the read and write paths run in during a test. A test
 * fills the public tables and flags to set up what the hooks answer, creates tags and connections
 * through the add methods, and afterwards inspects calls, alarms, comm and memory. Objects handed
 * out as raw pointers remain owned here and live as long as the service. Drivers have to be added
 * before the connections they are meant to poll.
 */
#ifndef FAKETAGSERVICE_H
#define FAKETAGSERVICE_H

#include "CommConnection.h"
#include "CommDriver.h"
#include "FakeCommInterFace.h"
#include "FakePhysicalDevice.h"
#include "FakeProtocolDevice.h"
#include "PreReadList.h"
#include "RegisterMemory.h"
#include "TagNode.h"
#include "TagScaling.h"
#include "TagServiceHooks.h"
#include "TestDeviceManager.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QVector>

#include <memory>
#include <vector>

// The service around the read and write paths: tag nodes, scalings, limits,
// real register memory and real connection objects (over fake devices, not
// polled), a recording connection interface, and a record of every value,
// log, alarm and signal the paths hand back.
class FakeTagService final : public TagServiceHooks
{
public:
    // One recorded notification. A single type serves several hooks, so fields that a hook has no
    // value for keep a neutral content.
    struct Call
    {
        QString what;          // "dataLog", "alarm", "limit", "tagLimit", "arrayTag", "errorType"
        int tagId = 0;
        QVariant value;
        // Filled for "alarm" and "limit" only; an invalid QVariant for the others.
        QVariant previous;
        // Depends on what: the always flag for "limit", the limit state for "tagLimit", the error
        // kind for "errorType", otherwise 0.
        int state = 0;
        // The thread the hook was called on, which lets a test prove that results are handled on
        // its own thread and not on the polling one.
        QThread *thread = nullptr;
    };
    struct Alarm
    {
        int id = 0;
        QString connectName;
        QString content;
        QThread *thread = nullptr;
    };
    // Inclusive bounds that testLimit() checks a value against.
    struct Limit
    {
        double upper = 0.0;
        double lower = 0.0;
    };

    FakeTagService();
    ~FakeTagService() override;

    // An internal tag ignores connectionId and gets -1. The tag starts with value 0 and is also
    // registered with the manager.
    UDRuntime::TagNode *addTag(int id, TagDataType type, bool internal, int connectionId = 1, int count = 1);
    CommConnection *addConnection(int id, FakePhysicalDevice::Kind kind, const QByteArray &port,
                                  const QByteArray &driverName = "MODBUS");
    // A polling thread for a port; connections made with it afterwards are
    // polled by it, and reads and writes go to the real connection objects.
    CommDriver *addDriver(const QByteArray &port);
    // Gives null for an id that addConnection() has not seen, as does transport().
    FakeProtocolDevice *device(int connectionId) const;
    FakePhysicalDevice *transport(int connectionId) const;
    QVector<Call> callsOf(const QString &what) const;
    quint16 word(int address) const;

    // TagServiceHooks
    UDRuntime::TagNode *tagNode(int tagId) const override;
    int tagIdByName(const QString &name) const override;
    bool tagScaling(int tagId, TagScaling *out) const override;
    bool isTrendManageTag(int tagId) const override { return trendTags.contains(tagId); }
    bool testLimit(int tagId, const QVariant &value) override;
    bool updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC) override;
    void dataLog(UDRuntime::TagNode *node, const QVariant &value) override;
    void alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue) override;
    void limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always, bool ownOnly) override;
    void handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &rawData) override;
    void handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC) override;
    void handleSystemAlarm(int alarmId, const QString &connectName, const QString &content) override;
    void emitTagErrorType(int tagId, int errorKind) override;
    bool hasAlarmManager() const override { return alarmManager; }
    bool isStopping() const override { return stopping; }
    // Hands out a changeable pointer from a const method, which is why comm is declared mutable.
    CompatibleCommInterFace *commInterFace() const override { return &comm; }
    CommConnection *connection(int connectionId) const override;
    QString connectionName(int connectionId) const override;
    int oldCommType(int connectionId) const override { return oldCommTypes.value(connectionId, 0); }
    QList<int> portConnectionIds(int portKind) const override { return ports.value(portKind); }
    int readInternalRegisters(RegAddr &addr, void *out, int bytes) override;
    int writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system) override;
    PreReadList &preReadList() override { return preRead; }
    // Only counted, so a test can check that a connection coming up asks for the pre-read without
    // any pages being read.
    void preReadAllPages() override { ++preReadAllRuns; }

    TestDeviceManager manager;   // the process-wide device manager for the connection objects
    mutable FakeCommInterFace comm;
    RegisterMemory memory;
    PreReadList preRead;
    // Tag id to scaling; a tag without an entry has none.
    QHash<int, TagScaling> scalings;
    QHash<int, Limit> limits;
    QHash<int, int> oldCommTypes;
    // Port kind to the ids of its connections, in whatever order the test lists them.
    QHash<int, QList<int>> ports;
    QSet<int> trendTags;
    QVector<Call> calls;
    QVector<Alarm> alarms;
    bool stopping = false;
    // Set to false to see what the paths do when no alarm manager exists.
    bool alarmManager = true;
    int preReadAllRuns = 0;

private:
    // Owns the nodes in order of creation; m_byId only borrows them. tagIdByName() searches this
    // list and returns the first match.
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    QHash<int, UDRuntime::TagNode *> m_byId;
    std::unique_ptr<UDRuntime::TagNode> m_default;
    std::vector<std::unique_ptr<FakePhysicalDevice>> m_transports;
    std::vector<std::unique_ptr<FakeProtocolDevice>> m_devices;
    std::vector<std::unique_ptr<CommConnection>> m_connectionObjects;
    std::vector<std::unique_ptr<CommDriver>> m_drivers;
    // Driver for the next connection, borrowed from m_drivers; null until the first addDriver().
    CommDriver *m_nextDriver = nullptr;
    // The three maps below borrow from the owning vectors above and are filled together by
    // addConnection().
    QHash<int, CommConnection *> m_connections;
    QHash<int, FakeProtocolDevice *> m_devicesById;
    QHash<int, FakePhysicalDevice *> m_transportsById;
};

#endif
