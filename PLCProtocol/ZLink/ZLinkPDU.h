#ifndef ZLINKPDU_H
#define ZLINKPDU_H

#include <QVarLengthArray>
#include <QtGlobal>

namespace UDRuntime {
class BlockFrameDevice;
class CMDContainer;
class TagNode;
}
class ZLinkImp;

// One link list while a planning run builds it: the bit and word tags it
// holds, what its request and answer will take, and the number that tells
// its answers from an older list's. Lives for one makeCmd call only.
class ZLinkPDU
{
public:
    using TagList = QVarLengthArray<UDRuntime::TagNode *, 16>;

    // Header modes: 0 serial, 1 TCP, 2 long serial header, 3 NT Link, 4 Brisk.
    ZLinkPDU(int headerMode, const ZLinkImp *owner);
    virtual ~ZLinkPDU();
    ZLinkPDU(const ZLinkPDU &) = delete;
    ZLinkPDU &operator=(const ZLinkPDU &) = delete;

    // Empties the list and gives it the next process-wide number.
    void reset();
    bool isEmpty() const { return m_bitTags.isEmpty() && m_wordTags.isEmpty(); }
    // The list as one container (two frames: define, read), appended to out.
    virtual UDRuntime::CMDContainer *makeContainer(UDRuntime::BlockFrameDevice &device) = 0;

    // Numbers run 1 to 65534 and over again; any thread may take one.
    static quint16 nextSequence();
    // Tests only: the number the next reset continues from.
    static void setLastSequence(quint16 value);

    quint16 sequence() const { return m_sequence; }
    int headerMode() const { return m_headerMode; }
    int headerLength() const { return m_headerLength; }
    const TagList &bitTags() const { return m_bitTags; }
    const TagList &wordTags() const { return m_wordTags; }

protected:
    TagList m_bitTags;
    TagList m_wordTags;
    quint16 m_sequence = 0;
    int m_headerMode = 0;
    int m_headerLength = 0;
    int m_wordBytes = 0;
    int m_bitBytes = 0;
    int m_entries = 0;
    int m_byteLimit = 0;
    int m_listLimit = 0;
    quint8 m_readHeader[8] = {};
    const ZLinkImp *m_owner = nullptr;
};

#endif
