#ifndef PROTOCOLOMRONNTLINK_H
#define PROTOCOLOMRONNTLINK_H

#include "BlockFrameDevice.h"
#include "TLoger.h"
#include "ZLinkImp.h"

#include <mutex>
#include <vector>

class ZLinkCmd;

// Omron NT Link on a serial line (driver "Omron Ntlink", protocolId 80).
// The controller masters the line: every request goes through the serial
// device's writeAndRead, which the port's line probe sends in this panel's
// turn. A port's small word tags are read as one list the controller keeps
// (define 0xC0 once, read 0xC1 every cycle); the other tags in blocks.
class ProtocolOmronNtlink : public UDRuntime::BlockFrameDevice, public ZLinkImp
{
public:
    // Count fields are one byte: 125 words keep a block's answer below 256.
    enum : int { MaxWords = 125, AnswerOverhead = 5, MaxRequest = 1024 };

    explicit ProtocolOmronNtlink(int id);
    ~ProtocolOmronNtlink() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    // Accepts only the answer to this very request, of the length asked;
    // data are moved to the buffer's start (block data in host order).
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkBytes() const override { return 240; }
    int maxLinkLists() const override { return 2; }

    // One command through the line probe, with retries; false when it failed.
    bool exchange(UDRuntime::AbstractCmd *cmd);
    // A list answer (data at the buffer's start) into the container's tags.
    bool parseNtLinkAnswer(UDRuntime::AbstractCmd *cmd, const UDRuntime::Error &error, const unsigned char *data,
                           int len);

    // Whether a tag may join the port's list (one word, or one bit of one).
    bool listable(const UDRuntime::TagNode *tag) const;
    // The port number of the device's line ("COM2" gives 2), 0 for none.
    int portNumber() const;
    // Whether the port already reads a list the controller keeps.
    static bool portHasList(int port);
    // Every NT Link device shares one count of exhausted exchanges.
    static int failureCount();
    static void resetFailureCount();
    static QString logPath();

private:
    void registerReadList(ZLinkCmd *cmd);
    void markDefinition(UDRuntime::CMDContainer &c);
    void logBytes(const char *title, const unsigned char *data, int len);

    TLoger m_log;
    // Planning runs in the poll thread and, for a write, in the writer's
    // thread: the tags left to blocks and the word limits capped for the
    // blocks are this object's, so one plan is made at a time.
    std::mutex m_planLock;
    std::vector<UDRuntime::TagNode *> m_rest;
    unsigned char m_frame[MaxRequest];
    unsigned char m_data[2 * MaxWords];
    unsigned char m_answer[AnswerBufferSize];
    unsigned char m_lastAnswer[AnswerBufferSize];
    int m_lastAnswerLen = 0;
    int m_lastStation = -1;
};

#endif
