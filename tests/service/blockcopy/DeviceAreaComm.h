/*
 * Stands in for the whole connection layer in the block copy tests. A test fills and inspects the
 * area by word, sets the two flags to provoke failures, and afterwards looks through the logged
 * exchanges to see which nodes were used. Only the area information, single tag reads and writes,
 * and the write state have real behaviour; the other calls give fixed answers.
 */
#ifndef DEVICEAREACOMM_H
#define DEVICEAREACOMM_H

#include "CompatibleCommInterFace.h"
#include "ReadInfo.h"
#include "WriteInfo.h"

#include <QByteArray>
#include <QVector>

// A connection interface over one device area held in memory: reads and
// writes finish at once against the area, as a device that always answers
// would; the area information and every exchange can be refused.
class DeviceAreaComm final : public CompatibleCommInterFace
{
public:
    // A snapshot of one request: address and count are those the node had at that moment, so later
    // changes to the node do not alter them. The node pointer is not owned and serves to tell
    // which node made the request.
    struct Exchange
    {
        bool write = false;
        int address = 0;
        int count = 0;
        int bytes = 0;
        const UDRuntime::TagNode *node = nullptr;
    };

    DeviceAreaComm(int hmiStart, int elementCount, int unitSize);

    quint16 word(int address) const;
    void setWord(int address, quint16 value);

    // Clearing infoKnown fails only the area information, and setting refuse fails only reads and
    // writes. Neither affects word and setWord, so the area can still be inspected.
    bool infoKnown = true;
    bool refuse = false;
    QVector<Exchange> exchanges;

    bool tagPhysicalInfo(int id, const UDRuntime::TagNode *node, TagAreaInfo *out, bool read) override;
    int readTag(UDRuntime::TagNode *node, const ReadInfo &info) override;
    int writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info) override;
    int tagWriteState(const UDRuntime::TagNode *node) override;

    // From here on, calls neither touch the area nor add an exchange. Reads and writes of whole
    // tag lists or single bits return -1, so code under test must go through readTag and writeTag.
    int connectionId(const QString &) override { return -1; }
    void setStationNumber(int, int) override {}
    int connectionMode(const QString &) override { return -1; }
    void setIpAddress(int, const QString &) override {}
    QString ipAddress(int) override { return QString(); }
    void setComParameters(int, int, int, int, int) override {}
    int readTags(int, const QList<UDRuntime::TagNode *> &, const ReadInfo &) override { return -1; }
    int postIndexChange(int, int) override { return 0; }
    int activateTags(int, QVector<UDRuntime::TagNode *> *, bool, bool) override { return 0; }
    void deactivateTags(int, bool) override {}
    void resetConnectionErrors() override {}
    int writeTags(int, const QList<UDRuntime::TagNode *> &, const WriteInfo &) override { return -1; }
    int writeTagBit(UDRuntime::TagNode *, int, int, const char *, int, WriteInfo *) override { return -1; }
    bool connectionRecord(int, ConnRecord *) override { return false; }
    void setConnectionMode(int, int) override {}
    bool comPortConfig(int, ComPortInfo *) override { return false; }
    int setComPortOffline(int, int) override { return 0; }
    int stopOrStartConnections(int, int) override { return 0; }
    void startAllConnections() override {}
    void stopAllConnections() override {}
    int cancelUpdateReads(int) override { return 0; }
    int freeProtocolWrite(int, const char *, int) override { return -1; }
    int freeProtocolRead(int, char *, int, int) override { return -1; }

private:
    // Byte offset of a node's first unit in the area; -1 outside it.
    int offsetOf(const UDRuntime::TagNode *node, int bytes) const;

    // Addresses count units, not bytes: the area spans m_elementCount addresses from m_hmiStart,
    // each m_unitSize bytes long.
    int m_hmiStart;
    int m_elementCount;
    int m_unitSize;
    QByteArray m_area;
};

#endif
