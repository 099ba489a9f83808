#ifndef PROTOCOLBRISK_H
#define PROTOCOLBRISK_H

#include "BlockFrameDevice.h"
#include "ZLinkImp.h"

// The Brisk controllers' serial protocol: a cycle's single bits and words
// in one multi-item read (ProtocolBriskPDU), everything else and every
// write in single-item frames; little-endian fields, CRC-16 low byte first.
// Answers are taken only at the request's length, with a good CRC, the
// station and, for reads, the request's items echoed.
class ProtocolBrisk : public UDRuntime::BlockFrameDevice, public ZLinkImp
{
public:
    enum : int { SingleOverhead = 16, WriteAnswerLength = 4 };

    // An answer is taken whole to its exact length with a good CRC, so a
    // good one leaves nothing on the line: the flush before a request is
    // needed only after an exchange that failed.
    explicit ProtocolBrisk(int id) : UDRuntime::BlockFrameDevice(id) { setFlushesAfterFailuresOnly(true); }

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override { return 1; }
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkBytes() const override { return 240; }
    int maxLinkLists() const override { return 2; }

    // Scatters a list answer into the container's tags: the item count must
    // be the container's, each item must echo the request's, and every
    // item's data must lie inside the answer.
    bool parseListAnswer(UDRuntime::AbstractCmd *cmd, const UDRuntime::Error *error, const unsigned char *answer,
                         int len) const;

private:
    // The answer recvAnswer took with a good CRC, until checkAnswer looks at
    // it: the CRC of a long list answer is then not computed a second time.
    const unsigned char *m_crcChecked = nullptr;
    int m_crcCheckedLen = 0;
};

#endif
