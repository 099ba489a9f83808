#ifndef PROTOCOLMODBUSTCP_H
#define PROTOCOLMODBUSTCP_H

#include "BlockFrameDevice.h"
#include "ModbusPdu.h"

#include <atomic>

// Modbus TCP client: the Modbus areas, functions and PDU codec of the serial
// device, carried behind the 7-byte MBAP header over the connection's
// Ethernet transport.
//
// An answer is taken only when its MBAP header matches the request (same
// transaction id, protocol id 0, same unit id) and its length field fits the
// bytes received; anything else is refused before a byte of it is copied, so
// a late answer to an earlier request never feeds the current one.
class ProtocolModbusTcp : public UDRuntime::BlockFrameDevice
{
public:
    enum : int {
        MbapLength = 7,
        ExceptionAnswerLength = 9   // MBAP + function + exception code
    };

    explicit ProtocolModbusTcp(int id);
    ~ProtocolModbusTcp() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    int deviceType() const override;
    int protocolId() const override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // Modbus area, wire start and the number of elements addressable from
    // there for a frame. The TCP device never cuts a block (limit 65536).
    virtual bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const;

    quint16 transactionCounter() const { return m_transaction.load(); }

    // A request of a device's own codes: MBAP header (the next transaction,
    // protocol 0, length, unit = station) and `pdu` with its write data;
    // the answer length set. False when the PDU cannot be encoded.
    bool frameOwnPdu(UDRuntime::AbstractCmd *cmd, ModbusPdu &pdu, const unsigned char *data, int dataLen);
    // The next transaction id of a request (every frame takes its own).
    quint16 takeTransaction() { return m_transaction.fetch_add(1); }
    // Length of the answer frame to take from len received bytes, or -1
    // when the answer is not the one to this request.
    int acceptedLength(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len) const;

protected:
    // First panel-side address of every area (0 here, 1 for the Base1 variant).
    virtual int hmiStart() const;
    // Whether a tag is planned in a container of its own.
    virtual bool needsOwnContainer(const UDRuntime::TagNode *tag) const;

private:
    // Moves each tag's register block of a byte-reversed read to the front
    // of the answer, each four bytes reversed; tags outside the data are skipped.
    bool copyReversedBlocks(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int byteCount);

    // Frames are planned on the planning thread and re-sent on the polling
    // thread: each takes its own id.
    std::atomic<quint16> m_transaction{0};
    unsigned char m_readScratch[AnswerBufferSize];
};

#endif
