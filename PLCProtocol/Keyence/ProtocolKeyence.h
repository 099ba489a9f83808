#ifndef PROTOCOLKEYENCE_H
#define PROTOCOLKEYENCE_H

#include "BlockFrameDevice.h"
#include "KeyenceText.h"

// Keyence KV text commands on a serial line (driver "Keyence KV",
// protocolId 47): one CR-terminated line a request, values or "OK" back.
// Contacts of T and C are registered with MBS and read with MBR in the same
// exchange. Frames are cut at planning so that each answer fits the buffer.
class ProtocolKeyence : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolKeyence(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    // TCP: a failed first read closes the socket, as the link is then gone.
    ProtocolKeyence(int id, bool tcp);

private:
    // Reads a line up to `want` characters (or its CR LF).
    int readLine(unsigned char *buffer, int want);

    bool m_tcp = false;
    unsigned char m_frame[KeyenceText::FrameSize];
    unsigned char m_data[4 * KeyenceText::MaxWords];
};

#endif
