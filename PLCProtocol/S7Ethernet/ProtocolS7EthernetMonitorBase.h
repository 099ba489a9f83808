#ifndef PROTOCOLS7ETHERNETMONITORBASE_H
#define PROTOCOLS7ETHERNETMONITORBASE_H

#include "BlockFrameDevice.h"
#include "TS7DataItem.h"

#include <memory>

class NetS7EthernetClientDriver;

// S7 controllers over ISO-on-TCP. The engine still groups tags into blocks
// and frames, but each frame is an S7 area read or write of the device's own
// S7 client (NetS7EthernetClientDriver, which stands in for the runtime's
// Ethernet transport), and cyclic reads of up to four frames, from one or
// several blocks, go out as one multi-variable read.
//
// Areas: 32 inputs, 33 outputs, 34 flags, 35 DB 1, 132 + n DB n. Values
// travel most significant byte first; strings carry the S7 header {maximum,
// current length} (wide strings as two 16-bit counts) on every model but the
// S7-200 SMART.
class ProtocolS7EthernetMonitorBase : public UDRuntime::BlockFrameDevice
{
public:
    enum : int {
        ItemCount = 5,
        ItemBufferSize = 1024,
        SingleBufferSize = 2048,
        MaxFrameBytes = 1024,
        MaxTextFrameBytes = 1022,   // a string read takes 2 bytes more
        MaxDeliveredBytes = 1023,
        MergedFrames = 4
    };

    ~ProtocolS7EthernetMonitorBase() override;

    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override;
    // The device keeps its own S7 link: the runtime's transport is never attached.
    bool setPhysicalDevice(UDRuntime::PhysicalDevice *device) override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    NetS7EthernetClientDriver *driver() const { return m_driver.get(); }

protected:
    ProtocolS7EthernetMonitorBase(int id, quint16 deviceKind);

    // The S7-200 SMART: V memory only as DB 1, strings without header.
    bool isSmart() const;

    void readResult(UDRuntime::AbstractCmd *cmd, UDRuntime::CMDContainer &c, const UDRuntime::Error &error,
                    const unsigned char *answer, int len) override;
    // The text of a string write is handed back without its S7 header.
    void writeResult(UDRuntime::CMDContainer &c, const UDRuntime::Error &error) override;

private:
    struct S7Address
    {
        int area = 0;
        int dbNumber = 0;
    };

    bool s7Address(quint32 areaCode, S7Address &out) const;
    static int wordLength(const UDRuntime::CMDContainer &c);
    static bool isText(const UDRuntime::TagNode *tag);

    // Planning.
    bool closeCyclicBlock(UDRuntime::CMDContainer *&block, UDRuntime::CMDContainer *&group,
                          QVector<UDRuntime::CMDContainer *> &out);
    void moveBlock(UDRuntime::CMDContainer *group, UDRuntime::CMDContainer *block);

    // Exchanges.
    // The pauses before an attempt, and the link it needs; false (with the
    // error set) when the link does not open.
    bool prepareAttempt(UDRuntime::Error &error);
    // Maps a client result to the tags' error; true when another attempt follows.
    bool errorRule(int result, UDRuntime::Error &error);
    bool multiRead(UDRuntime::CMDContainer &c);
    bool transaction(UDRuntime::AbstractCmd *frame);
    int singleRead(UDRuntime::AbstractCmd *frame, int *len);
    int singleWrite(UDRuntime::AbstractCmd *frame);

    // Delivery.
    void assembleFrame(UDRuntime::AbstractCmd *frame, const unsigned char *data, int len);
    void deliverItems(UDRuntime::CMDContainer &c, const int *frameItem, const UDRuntime::Error &callError);
    void deliverTag(const UDRuntime::CMDContainer &c, UDRuntime::TagNode *tag, const UDRuntime::Error &error,
                    const unsigned char *data, int available, bool multi);

    std::unique_ptr<NetS7EthernetClientDriver> m_driver;
    TS7DataItem m_items[ItemCount];
    unsigned char m_itemBuffers[ItemCount][ItemBufferSize];
    int m_itemCount = 0;
    unsigned char m_single[SingleBufferSize];
    unsigned char m_scratch[2 * SingleBufferSize];
    int m_assembled = 0;
    bool m_usedUp = false;   // the last exchange ran out of attempts
};

#endif
