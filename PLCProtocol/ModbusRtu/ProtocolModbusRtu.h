#ifndef PROTOCOLMODBUSRTU_H
#define PROTOCOLMODBUSRTU_H

#include "BlockFrameDevice.h"
#include "ModbusPdu.h"

// Modbus RTU master on a serial line: the driver "MODBUS" and the base of
// every serial Modbus-family device. Tags of the areas 32 to 41 become
// Modbus requests (station, PDU, CRC); answers are read byte by byte, found
// among stray bytes, checked and handed to the engine in host byte order.
class ProtocolModbusRtu : public UDRuntime::BlockFrameDevice
{
public:
    enum { AreaCount = 10, FirstArea = 32 };

    explicit ProtocolModbusRtu(int id);
    ~ProtocolModbusRtu() override;

    bool setProperty(const char *name, const QVariant &value) override;
    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                 bool flag) override;
    int deviceType() const override;
    int protocolId() const override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // Modbus area, wire start address and the most elements a request may
    // reach from there. Derived devices translate their own areas here.
    virtual bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                               int &limit) const;

    // The silent-interval delay (ms) used for "commDelay" and
    // "responseDelay" when they are set to 0; 0 when the line settings
    // give none (no transport, no baud rate).
    int defaultSerialDelay() const;

    // The area table of this driver: `hmiStart` differs between variants.
    static bool modbusAreaInfo(quint32 area, int hmiStart, AddrTypeInfo &info);

protected:
    // Whether a tag is planned in a container of its own.
    virtual bool needsOwnContainer(const UDRuntime::TagNode *tag) const;

private:
    int findFrame(const UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int received) const;
    bool checkReversedQuads(UDRuntime::AbstractCmd *cmd, const ModbusPdu &pdu, unsigned char *answer,
                            int len, int *code) const;
};

#endif
