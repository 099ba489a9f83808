#ifndef ZLINKPDU_H
#define ZLINKPDU_H

#include <QVarLengthArray>
#include <QtGlobal>

namespace UDRuntime {
class BlockFrameDevice;
class CMDContainer;
class TagNode;
}
class ZLinkCmd;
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

    // Lists a tag of an area of `unitSize` (0 bit, 2 word, 4 double word);
    // false, with the list unchanged, when the request or its answer would
    // pass the byte limit.
    bool addTag(UDRuntime::TagNode *tag, int unitSize);
    // Request bytes of the define-list PDU.
    int requestLength() const;
    // The define-list PDU into out (room bytes): its length, 0 when a listed
    // tag has no list address or the room is too small. Stores the read-list
    // header.
    int buildDefineList(unsigned char *out, int room);
    // The read-list PDU (the stored header): its length; -1 when nothing is
    // stored yet or the room is too small.
    int buildReadList(unsigned char *out, unsigned room) const;
    // Answer PDU bytes of either request: header, bit data, word data.
    int answerPduLength() const { return m_headerLength + m_bitBytes + m_wordBytes; }
    int wordBytes() const { return m_wordBytes; }
    int bitBytes() const { return m_bitBytes; }
    int entries() const { return m_entries; }
    int byteLimit() const { return m_byteLimit; }
    int listLimit() const { return m_listLimit; }
    const ZLinkImp *owner() const { return m_owner; }
    // Bytes per request entry: 8 for the Brisk items, 2 otherwise.
    int entryBytes() const { return m_headerMode == 4 ? 8 : 2; }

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
    // A read container of `device` for this list; null without a manager.
    UDRuntime::CMDContainer *openContainer(UDRuntime::BlockFrameDevice &device) const;
    // A link frame of the list into c: the bytes, the answer length, the
    // list's number, updating. False when the manager has no frame.
    bool addLinkCmd(UDRuntime::CMDContainer &c, const unsigned char *frame, int len, int ackLen,
                    bool longHeader, quint8 flags = 0) const;
    // The listed tags (bits, then words) into c; its cycle the fastest of theirs.
    void addListedTags(UDRuntime::CMDContainer &c) const;
    // Gives back a half-built container with its frames.
    static void dropContainer(UDRuntime::CMDContainer *c);

    TagList m_bitTags;
    TagList m_wordTags;
    quint16 m_sequence = 0;
    int m_headerMode = 0;
    int m_headerLength = 0;
    int m_wordBytes = 0;
    int m_bitBytes = 0;
    int m_entries = 0;
    int m_bits = 0;       // answer bits of the bit list
    int m_byteLimit = 0;
    int m_listLimit = 0;
    quint8 m_readHeader[8] = {};
    const ZLinkImp *m_owner = nullptr;
};

#endif
