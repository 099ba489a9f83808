#ifndef UDRUNTIME_BLOCKFRAMEDEVICE_H
#define UDRUNTIME_BLOCKFRAMEDEVICE_H

#include "CommunicationDevice.h"

#include <QByteArray>
#include <QMutex>

namespace UDRuntime {

// Request/answer engine shared by nearly every protocol: groups tags into
// blocks of consecutive addresses, cuts blocks into frames that fit the
// device, runs one exchange per frame with delays, time-out and retries,
// assembles multi-frame answers and scatters the bytes into the tags.
// A protocol supplies tagPhysicalInfo, packCmd, recvAnswer and checkAnswer.
class BlockFrameDevice : public CommunicationDevice
{
public:
    enum { AnswerBufferSize = 2048 };

    explicit BlockFrameDevice(int id);
    ~BlockFrameDevice() override;

    bool setProperty(const char *name, const QVariant &value) override;
    bool makeCmd(const CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag) override;
    bool handleCmd(CMDContainer &container) override;
    int protocolId() const override;

    virtual void cmdResult(AbstractCmd *cmd, Error *error, unsigned char *answer, int answerLen);
    // Builds the frame bytes (setSendData) and ackLen of one frame.
    virtual bool packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) = 0;
    virtual bool addTag2Container(const TagNode *tag, const CmdMakeInfo &info, CMDContainer *container);
    // Receives one answer: its length, 0 for none, below 0 for a failure.
    virtual int recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize) = 0;
    // Checks an answer; code arrives holding len. True with code >= 0: the
    // data length handed to cmdResult; true with code -n: device error n,
    // retried; false: the answer is refused (code -22 is a device-layer error).
    virtual bool checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code) = 0;

    bool splitCmd(const CmdMakeInfo &info, CMDContainer *container, bool flag);
    // One exchange of one frame with retries; false when the frame failed.
    bool handle(AbstractCmd *cmd);

    // Keeps an answer between frames (at most AnswerBufferSize bytes).
    void saveAnswerData(const unsigned char *data, int len);
    QByteArray getAnswerData() const;
    int answerCopyLen() const { return m_answerCopyLen; }

    // Byte reordering by the tag's byteOrder (1 swap in words, 2 swap words).
    static void swapResultData(const TagNode *tag, const unsigned char *src, unsigned char *dst, int len);
    static void swapHLData(const TagNode *tag, unsigned char *buf, int len);
    // Copies count bits from bit 0 of src into dst from bit bitPos on.
    static void updateBitMem(void *dst, const void *src, int bitPos, int count);

    quint16 timeout() const { return m_timeout; }
    quint16 commDelay() const { return m_commDelay; }
    quint16 responseDelay() const { return m_responseDelay; }
    quint16 resendCounts() const { return m_resendCounts; }
    quint16 interval() const { return m_interval; }
    quint16 readCount() const { return m_readCount; }
    quint16 writeCount() const { return m_writeCount; }
    quint16 cpuNo() const { return m_cpuNo; }
    bool failedFlag() const { return m_failedFlag; }
    quint32 failedAddress() const { return m_failedAddress; }

    // Held for a whole exchange; whoever else talks over the device's link
    // (a forwarded multi-screen request) takes it too.
    QMutex &exchangeLock() { return m_exchangeLock; }

protected:
    quint16 m_timeout = 100;
    quint16 m_commDelay = 0;
    quint16 m_responseDelay = 0;
    quint16 m_resendCounts = 3;
    quint16 m_interval = 5;
    quint16 m_readCount = 140;
    quint16 m_writeCount = 140;
    quint16 m_cpuNo = 1;
    bool m_failedFlag = false;
    quint32 m_failedAddress = 0;
    unsigned char m_answerCopy[AnswerBufferSize];
    qint32 m_answerCopyLen = 0;
    QMutex m_exchangeLock;

    // Every tag of the container takes `error` for op, with no data.
    void stampTags(CMDContainer &c, CmdOPType op, const Error &error);
    // makeCmd with readCount and writeCount held to `cap` for this plan only,
    // for frames whose count field or answer buffer holds less than the
    // settings may ask: the settings themselves stay as configured.
    bool makeCmdCapped(const CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag, int cap);
    // cmdResult's steps for a good answer: a read frame's data (len >= 0,
    // 0 without an answer), and the write of a container once its last
    // frame went through. A protocol with its own data layout replaces them.
    virtual void readResult(AbstractCmd *cmd, CMDContainer &c, const Error &error, const unsigned char *answer,
                            int len);
    virtual void writeResult(CMDContainer &c, const Error &error);
    // For a device whose packCmd puts write data into the tag's byte order
    // (swapHLData): word tags are read back out of it, so a value written in
    // a byte order reads back the same. Bits stay as the controller numbers
    // them.
    void setReadsInTagOrder(bool on) { m_readsInTagOrder = on; }
    // For a device whose answers are taken whole to their exact end: the
    // line is flushed before a request only when the exchange before it
    // ended without a good answer (time-out, damage, refusal, a new line),
    // so that a late or broken answer never meets the next request; after a
    // good answer the flush, a system call a frame, is left out. Noise that
    // comes in between fails that answer's check and is flushed on the retry.
    void setFlushesAfterFailuresOnly(bool on) { m_flushesAfterFailuresOnly = on; }

private:
    struct Exchange;
    quint16 *mirrorOf(const char *name);
    bool sendAndReceive(AbstractCmd *cmd, Exchange &ex, bool lastAttempt);
    void mergeWriteData(CMDContainer *c, const TagNode *tag, qint64 oldS, qint64 oldE, qint64 newS, qint64 newE);
    void scatterTag(const CMDContainer &c, TagNode *tag, const Error &error, const unsigned char *data, int dataLen);
    void finishBitWrite(AbstractCmd *cmd, Error *error, unsigned char *answer, int len);

    QByteArray m_scratch;   // per-exchange work bytes, reserved once
    int m_assembled = 0;    // bytes of the current block received without a gap
    bool m_readsInTagOrder = false;
    bool m_flushesAfterFailuresOnly = false;
    // The line whose last exchange ended with a good answer, if any.
    const PhysicalDevice *m_settledLine = nullptr;
};

} // namespace UDRuntime

#endif
