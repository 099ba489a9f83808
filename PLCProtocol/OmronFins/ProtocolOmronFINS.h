#ifndef PROTOCOLOMRONFINS_H
#define PROTOCOLOMRONFINS_H

#include "ProtocolOmronFinsBase.h"

#include <QList>

#include <atomic>
#include <vector>

// FINS in Host Link text frames on a serial line (driver "Omron FINS",
// protocolId 17): "@", unit, "FA0", the header, the command as hexadecimal
// text, FCS, "*", CR. A bit of CIO, WR, HR, DM or AR is written alone with
// its bit code. An answer must be the addressed unit's to the request's
// command, with a good FCS and the data asked for.
//
// A cycle's scattered word tags are read with one multiple-item read of at
// most 30 items a frame; a bit of a word shares its word's item. An append
// request (operation 200, from any thread) names a tag that joins the next
// multiple-item frame the polling thread answers.
class ProtocolOmronFINS : public ProtocolOmronFinsBase
{
public:
    enum : int { AnswerFrame = 39, FrameSize = 27 + 2 * FinsCodec::MaxBody + 4, AppendRequest = 200 };

    explicit ProtocolOmronFINS(int id);

    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    static bool multiCandidate(const UDRuntime::TagNode *tag);
    static int itemsOf(const UDRuntime::TagNode *tag);
    static bool isMultiRead(const UDRuntime::AbstractCmd *cmd);
    // The multiple-item read of `items` into cmd; false when it cannot be built.
    bool packMulti(UDRuntime::AbstractCmd *cmd, const QList<UDRuntime::TagNode *> &items);
    bool emitMulti(const std::vector<std::pair<UDRuntime::TagNode *, int>> &tags,
                   const QList<UDRuntime::TagNode *> &items, QVector<UDRuntime::CMDContainer *> &out);
    void serveAppend(UDRuntime::AbstractCmd *cmd, UDRuntime::CMDContainer &c);

    unsigned char m_frame[FrameSize];
    std::atomic<UDRuntime::TagNode *> m_pendingAppend{ nullptr };
};

#endif
