#ifndef PROTOCOLDELTADVPASCII_H
#define PROTOCOLDELTADVPASCII_H

#include "ProtocolModbusAscii.h"

// Delta DVP controllers over Modbus ASCII: the driver "Delta DVP Ascii
// Protocol". The areas of the RTU driver; a counter read asks for two
// registers per counter, a counter write carries four bytes per counter.
class ProtocolDeltaDVPAscii : public ProtocolModbusAscii
{
public:
    explicit ProtocolDeltaDVPAscii(int id);
    ~ProtocolDeltaDVPAscii() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                          UDRuntime::CMDContainer *container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;

protected:
    void placeReversedData(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                           unsigned char *dest) const override;
};

#endif
