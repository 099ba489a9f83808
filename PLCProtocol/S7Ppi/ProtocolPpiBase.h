#ifndef PROTOCOLPPIBASE_H
#define PROTOCOLPPIBASE_H

#include "BlockFrameDevice.h"

#include <QElapsedTimer>

#include <vector>

// What the S7-200 and S7-200 SMART devices share on the PPI port: the area
// table, the S7 read and write jobs inside PROFIBUS-style telegrams (SD2 job,
// 0xE5 acknowledgement, SD1 poll, data telegram), the exchange of one frame
// with its retries, the reception with resync over stray bytes, the answer
// check and the delivery into the tags. Each device waits for the
// acknowledgement and polls for the answer its own way.
//
// Every telegram fits the one-byte length field: frames are planned small
// enough that the job and its answer stay within 261 bytes, and every answer
// must carry exactly the data its request asked for.
class ProtocolPpiBase : public UDRuntime::BlockFrameDevice
{
public:
    enum : int {
        MaxTelegram = 261,      // SD2 with LE 255
        MaxAnswerData = 234,    // 27 bytes of frame around the data
        MaxWriteData = 224,     // 37 bytes of frame around the data
        ReadJobSize = 33,
        BitWriteSize = 38,
        PollSize = 6,
        WriteAnswerSize = 24,
        AnswerFrame = 27,
        MaxScan = 2048,         // bytes looked at while waiting or resynchronising
        PollGapMs = 10          // after the acknowledgement and the response delay
    };
    enum : unsigned char { Ack = 0xE5, PollLow = 0x5C, PollHigh = 0x7C };

    ~ProtocolPpiBase() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    // A bit of a word or double word is read with its whole element: its byte depends on the bit.
    bool addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                          UDRuntime::CMDContainer *container) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // The error of the last attempt of the last frame (the one behind a
    // final "attempts used up").
    UDRuntime::Error lastAttemptError() const { return m_attemptError; }
    // The poll telegram as it goes out next.
    const unsigned char *pollTelegram() const { return m_poll; }

    // Low 8 bits of the sum of bytes from..to (inclusive).
    static unsigned char fcs(const unsigned char *data, int from, int to);

protected:
    explicit ProtocolPpiBase(int id, bool smart);

    // The device's own steps of a transaction: before the first job; after
    // each job, whether the acknowledgement came; after it, the length of the
    // answer polled for (0 for none, -1 when a poll could not be sent).
    virtual void prepareTransaction(UDRuntime::AbstractCmd *frame) = 0;
    virtual bool waitForAck() = 0;
    virtual int pollForAnswer(UDRuntime::AbstractCmd *frame) = 0;

    // Pieces of those steps.
    bool sendPoll();
    void togglePoll();
    void setPollStation(unsigned char station);
    // Reads one byte within the time-out; -1 for none.
    int readByte();

    unsigned char *answerBuffer() { return m_answer; }
    bool isSmart() const { return m_smart; }
    static void pause(int ms);

    void readResult(UDRuntime::AbstractCmd *cmd, UDRuntime::CMDContainer &c, const UDRuntime::Error &error,
                    const unsigned char *answer, int len) override;
    // The smart model hands a write back without data.
    void writeResult(UDRuntime::CMDContainer &c, const UDRuntime::Error &error) override;

private:
    // One frame: job, acknowledgement, poll, answer, with the device's retries.
    bool transaction(UDRuntime::AbstractCmd *frame);
    bool sendJob(UDRuntime::AbstractCmd *frame);
    // Result of one answer: true when the loop is done; error and code set.
    enum class Outcome { Done, Retry, Stop, Bad };
    Outcome judge(UDRuntime::AbstractCmd *frame, int len, UDRuntime::Error &error, int &code);
    // After the attempts: reports and delivers.
    bool finish(UDRuntime::AbstractCmd *frame, bool usedUp, Outcome outcome, const UDRuntime::Error &error, int code);

    enum class Kind { Bytes, TimerValues, CounterValues, Words, DoubleWords, TimerBits, CounterBits };
    struct AreaRow
    {
        quint16 value;   // high byte S7 area or transport, low byte DB number
        Kind kind;
        int count200;
        int countSmart;
        int unitSize;
    };
    static const AreaRow *row(quint32 area);
    int elementCount(const AreaRow &r) const { return m_smart ? r.countSmart : r.count200; }
    static int frameCap(quint32 area, bool read);
    bool packRead(UDRuntime::AbstractCmd *cmd, const AreaRow &r, int offset, int n);
    bool packWrite(UDRuntime::AbstractCmd *cmd, const AreaRow &r, int offset, int n, const unsigned char *data,
                   int len);
    int expectedData(const UDRuntime::AbstractCmd *cmd) const;
    bool planGroup(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag, int cap);
    void deliverTag(const UDRuntime::CMDContainer &c, UDRuntime::TagNode *tag, const UDRuntime::Error &error,
                    const unsigned char *data, int len);
    void assemble(UDRuntime::AbstractCmd *frame, const unsigned char *data, int len);
    bool timeLeft(const QElapsedTimer &timer) const;

    const bool m_smart;
    unsigned char m_poll[PollSize];
    unsigned char m_telegram[MaxTelegram + 2];
    unsigned char m_work[MaxTelegram + 2];
    unsigned char m_answer[AnswerBufferSize];
    std::vector<unsigned char> m_tagScratch;
    int m_assembled = 0;
    bool m_usedUp = false;
    UDRuntime::Error m_attemptError;
};

#endif
