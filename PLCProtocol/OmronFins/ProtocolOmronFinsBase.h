#ifndef PROTOCOLOMRONFINSBASE_H
#define PROTOCOLOMRONFINSBASE_H

#include "BlockFrameDevice.h"
#include "FinsCodec.h"

// What the serial, TCP and UDP FINS devices share: the area table, frames
// held to what one answer carries, and the controller's node from "IP_Address".
class ProtocolOmronFinsBase : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolOmronFinsBase(int id);

    bool setProperty(const char *name, const QVariant &value) override;
    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;

    // The low byte of the controller's IPv4 address: its FINS node.
    quint8 controllerNode() const { return m_node; }

protected:
    // The block's command bytes into m_body, write data swapped to the tag's order;
    // a bit write to a bit area becomes a one-point write.
    FinsCodec::Block buildBody(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen);
    // The frames of `c` sent with the controller's node as destination (byte `da1At`).
    bool handleAddressed(UDRuntime::CMDContainer &c, int da1At);
    // A checked answer's data to the buffer start; the bytes stored, -1 when
    // they are not what the request asked for.
    static int storeData(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int at, int len, int ackData,
                         int unitBytes);

    unsigned char m_body[FinsCodec::MaxBody];
    unsigned char m_work[FinsCodec::MaxBody];
    quint8 m_node = 1;
};

#endif
