#ifndef UDRUNTIME_CMDCONTAINER_H
#define UDRUNTIME_CMDCONTAINER_H

#include "AbstractTag.h"
#include "CmdOPType.h"

#include <QElapsedTimer>
#include <QList>
#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace UDRuntime {

class AbstractCmd;
class AbstractConnection;
class CommunicationDevice;
class TagNode;

// One planned block: a contiguous range of one area of one controller, the
// tags it serves and the frames that cover it. Containers are pooled by the
// device manager; reset() empties the lists but keeps their storage, and a
// plan ends with its lists sized to what it holds (fitToPlan).
class CMDContainer : public AbstractTag
{
public:
    CMDContainer();
    ~CMDContainer();

    CMDContainer(const CMDContainer &) = delete;
    CMDContainer &operator=(const CMDContainer &) = delete;

    // Free for a protocol's own bookkeeping; the engine never fills them.
    TagNode *appendedTag = nullptr;
    QList<TagNode *> itemTags;

    void init(CommunicationDevice *dev, CmdOPType op);

    CommunicationDevice *commDev() const { return m_commDev; }
    void setCommDev(CommunicationDevice *dev) { m_commDev = dev; }
    AbstractConnection *connection() const { return m_connection; }
    void setConnection(AbstractConnection *c) { m_connection = c; }
    CmdOPType operationType() const { return m_operationType; }
    quint8 priority() const { return static_cast<quint8>(m_priority); }
    void setPriority(quint8 p) { m_priority = p; }
    quint64 cycleTime() const { return m_cycleTime; }
    void setCycleTime(quint64 ms) { m_cycleTime = ms; }
    bool isForceCycle() const { return m_forceCycle; }
    void forceCycle(bool on) { m_forceCycle = on; }
    bool isMustWrite() const { return m_mustWrite; }
    void setMustWrite(bool on) { m_mustWrite = on; }
    bool isUpdating() const { return m_updating; }
    void setUpdating(bool on);
    bool isQueued() const { return m_queued; }
    void setQueued(bool on) { m_queued = on; }
    bool isPageFlag() const { return m_pageFlag; }
    void setPageFlag(bool on) { m_pageFlag = on; }
    bool isRelatedIndexTag() const { return m_relatedIndexTag; }
    void setRelatedIndexTag(bool on) { m_relatedIndexTag = on; }
    int getIndexTagOffset() const { return m_indexTagOffset; }
    void setIndexTagOffset(int offset) { m_indexTagOffset = offset; }

    bool isOnceCmd() const { return m_operationType > 100; }
    bool isOnceUpdateCmd() const { return m_operationType == CmdOP_OnceUpdateRead; }
    bool isReadCmd() const { return isReadOperation(m_operationType); }

    void resetCycleTime();
    bool isTimeToCycle() const;

    // Frames, in block order.
    int cmdCount() const { return static_cast<int>(m_cmds.size()); }
    AbstractCmd *cmdAt(int i) const;
    void addCmd(AbstractCmd *cmd);
    // Room for n frames before a plan adds them.
    void reserveCmds(int n);
    // Ends a plan: the tag and frame lists shrink to their length and the
    // answer buffer takes room for answerBytes (a read assembled over several
    // frames), so that polling the plan allocates nothing.
    void fitToPlan(int answerBytes);
    int addCmdFromContainer(const CMDContainer &other);
    void removeCmd();
    void setCmdLstSize(int n);
    bool isTheLastCMD(const AbstractCmd *cmd) const;

    // Tags, in the order they were added.
    int tagsCount() const { return static_cast<int>(m_tags.size()); }
    TagNode *tagAt(int i) const;
    void addTag(TagNode *tag);
    void addTagFromContainer(const CMDContainer &other);

    // Answer buffer: the assembled read data of a multi-frame block. Like the
    // tags buffer below it takes heap only once a container uses it.
    unsigned char *buffData() { return m_bytes ? m_bytes->answer.data() : nullptr; }
    const unsigned char *buffData() const { return m_bytes ? m_bytes->answer.data() : nullptr; }
    int buffSize() const { return m_bytes ? static_cast<int>(m_bytes->answer.size()) : 0; }
    unsigned char buffDataAt(int i) const;
    void addBuff(unsigned char byte) { bytes().answer.push_back(byte); }
    void setBuff(const void *data, int n);
    void setBuffSize(int n);
    void buffClear();

    // Tags buffer: the write data of a multi-tag write, in block order.
    unsigned char *buffDataTags() { return m_bytes ? m_bytes->tags.data() : nullptr; }
    const unsigned char *buffDataTags() const { return m_bytes ? m_bytes->tags.data() : nullptr; }
    int buffSizeTags() const { return m_bytes ? static_cast<int>(m_bytes->tags.size()) : 0; }
    unsigned char buffDataAtTags(int i) const;
    void addBuffTags(unsigned char byte) { bytes().tags.push_back(byte); }
    void setBuffTags(const void *data, int n);
    void setBuffSizeTags(int n);
    void buffClearTags();
    void push_backBuffTags(const void *data, int n);

    // A bit block starts on a 16-bit boundary.
    void alignAddr() { start &= ~quint32(0x0F); }
    // Reads bit bitIndex of src (of the answer buffer when src is null); ORs
    // it into bit outBit of out when out is given. Out-of-range bits read 0.
    int getBit(int bitIndex, quint8 *out, int outBit, const quint8 *src = nullptr) const;

    bool equal(const CMDContainer &other) const;
    bool operator==(const CMDContainer &other) const { return equal(other); }
    bool updateCmdList(const CMDContainer &other);
    void reset();

private:
    // The two byte buffers most containers never use, made on first use.
    struct Bytes
    {
        std::vector<unsigned char> answer;
        std::vector<unsigned char> tags;
    };
    Bytes &bytes();

    std::vector<TagNode *> m_tags;
    QVarLengthArray<AbstractCmd *, 1> m_cmds;   // mostly one frame: no heap for it
    std::unique_ptr<Bytes> m_bytes;
    CommunicationDevice *m_commDev = nullptr;
    AbstractConnection *m_connection = nullptr;
    CmdOPType m_operationType = CmdOP_None;
    qint32 m_priority = 1;
    quint64 m_cycleTime = 100;
    QElapsedTimer m_cycleTimer;
    qint32 m_indexTagOffset = 0;
    bool m_updating = false;
    bool m_forceCycle = false;
    bool m_queued = false;
    bool m_mustWrite = false;
    bool m_relatedIndexTag = false;
    bool m_pageFlag = false;
};

} // namespace UDRuntime

#endif
