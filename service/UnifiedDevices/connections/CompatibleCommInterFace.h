/*
 * Declares a table of pure virtual functions with no data, so a caller needs only this header and
 * an object pointer to work with connections. Names are turned into ids by one call, and most
 * later calls take that id. Tag calls take node pointers, singly or as a list for one connection.
 */
#ifndef COMPATIBLECOMMINTERFACE_H
#define COMPATIBLECOMMINTERFACE_H

#include <QList>
#include <QString>
#include <QVector>

// Declarations are enough because these structs are passed only by pointer or reference; code that
// fills or reads one needs its full definition.
struct ComPortInfo;
struct ConnRecord;
struct ReadInfo;
struct TagAreaInfo;
struct WriteInfo;
namespace UDRuntime { class TagNode; }

// The operations through which the tag service and the runtime program reach
// the connections. The slot order is part of the contract with the runtime
// program; objects are never deleted through this interface.
class CompatibleCommInterFace
{
public:
    // First slot of the table. Inserting, removing or moving a function shifts the slots behind
    // it, and a caller built against the old order would then call the wrong function.
    virtual int connectionId(const QString &name) = 0;
    virtual void setStationNumber(int id, int station) = 0;
    virtual int connectionMode(const QString &name) = 0;
    virtual void setIpAddress(int id, const QString &ip) = 0;
    virtual QString ipAddress(int id) = 0;
    virtual void setComParameters(int id, int baud, int dataBits, int parity, int stopBits) = 0;
    virtual bool tagPhysicalInfo(int id, const UDRuntime::TagNode *node, TagAreaInfo *out, bool read) = 0;
    // Takes no connection id, so the implementation has to find the connection from the node; the
    // list form below gets one id for all its tags.
    virtual int readTag(UDRuntime::TagNode *node, const ReadInfo &info) = 0;
    virtual int readTags(int id, const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info) = 0;
    virtual int postIndexChange(int indexTagId, int value) = 0;
    virtual int activateTags(int pageId, QVector<UDRuntime::TagNode *> *tags, bool active, bool removeGroup) = 0;
    virtual void deactivateTags(int pageId, bool removeGroup) = 0;
    virtual void resetConnectionErrors() = 0;
    virtual int writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info) = 0;
    virtual int writeTags(int id, const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info) = 0;
    // Takes info by non-const pointer, unlike the two writes above, so the callee is able to
    // change the caller's copy.
    virtual int writeTagBit(UDRuntime::TagNode *node, int a, int b, const char *data, int len, WriteInfo *info) = 0;
    virtual int tagWriteState(const UDRuntime::TagNode *node) = 0;
    virtual bool connectionRecord(int id, ConnRecord *out) = 0;
    virtual void setConnectionMode(int id, int mode) = 0;
    virtual bool comPortConfig(int port, ComPortInfo *out) = 0;
    virtual int setComPortOffline(int port, int offline) = 0;
    virtual int stopOrStartConnections(int portChar, int start) = 0;
    virtual void startAllConnections() = 0;
    virtual void stopAllConnections() = 0;
    virtual int cancelUpdateReads(int id) = 0;
    virtual int freeProtocolWrite(int id, const char *data, int len) = 0;
    virtual int freeProtocolRead(int id, char *buffer, int maxLen, int expected) = 0;

protected:
    // Non-virtual because a virtual destructor would add to the slot table; protected so that
    // deleting through this interface does not compile.
    ~CompatibleCommInterFace() = default;
};

#endif
