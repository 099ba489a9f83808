/*
 * Implements the connection operations for the tag service and the runtime program on top of a
 * single registry pointer. The public operations override slots of the base class, so a caller
 * holding only a base pointer still ends up here. Operations that receive a tag node can get its
 * connection through a private lookup, while many others start from a connection id, a name or a
 * port. Two more helpers handle a refused read or write on the tag node itself.
 */
#ifndef COMMINTERFACE_H
#define COMMINTERFACE_H

#include "CompatibleCommInterFace.h"

class CommConnection;
class RuntimeUDRegistry;

// The service's one way to the connections. Keeps no state of its own: every
// operation finds the connection in the device manager's registry and forwards
// to it or to the polling side.
class CommInterFace final : public CompatibleCommInterFace
{
public:
    explicit CommInterFace(RuntimeUDRegistry *registry);
    // Releases nothing: the registry is held as a plain pointer and is not deleted here.
    ~CommInterFace() = default;
    Q_DISABLE_COPY(CommInterFace)

    int connectionId(const QString &name) override;
    // An override reuses the base class's slot, so the order of these lines does not matter to
    // callers; the order in the base class does.
    void setStationNumber(int id, int station) override;
    int connectionMode(const QString &name) override;
    void setIpAddress(int id, const QString &ip) override;
    QString ipAddress(int id) override;
    void setComParameters(int id, int baud, int dataBits, int parity, int stopBits) override;
    bool tagPhysicalInfo(int id, const UDRuntime::TagNode *node, TagAreaInfo *out, bool read) override;
    int readTag(UDRuntime::TagNode *node, const ReadInfo &info) override;
    int readTags(int id, const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info) override;
    int postIndexChange(int indexTagId, int value) override;
    int activateTags(int pageId, QVector<UDRuntime::TagNode *> *tags, bool active, bool removeGroup) override;
    void deactivateTags(int pageId, bool removeGroup) override;
    void resetConnectionErrors() override;
    int writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info) override;
    int writeTags(int id, const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info) override;
    int writeTagBit(UDRuntime::TagNode *node, int bit, int count, const char *data, int len, WriteInfo *info) override;
    int tagWriteState(const UDRuntime::TagNode *node) override;
    bool connectionRecord(int id, ConnRecord *out) override;
    void setConnectionMode(int id, int mode) override;
    bool comPortConfig(int port, ComPortInfo *out) override;
    int setComPortOffline(int port, int offline) override;
    int stopOrStartConnections(int portChar, int start) override;
    void startAllConnections() override;
    void stopAllConnections() override;
    int cancelUpdateReads(int id) override;
    int freeProtocolWrite(int id, const char *data, int len) override;
    int freeProtocolRead(int id, char *buffer, int maxLen, int expected) override;

    // Result of a refused write: {1, 0x10002} in the tag and this value returned.
    static constexpr int WriteRefused = 0x10002;

private:
    CommConnection *connectionOf(const UDRuntime::TagNode *node) const;
    void refuseWrite(UDRuntime::TagNode *node) const;
    void refuseRead(UDRuntime::TagNode *node) const;

    // Borrowed and fixed at construction, so the registry has to outlive this object. The const
    // covers the pointer only; const methods can still change the registry behind it.
    RuntimeUDRegistry *const m_registry;
};

#endif
