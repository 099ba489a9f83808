#ifndef TAGBLOCKCOPIER_H
#define TAGBLOCKCOPIER_H

#include <QByteArray>
#include <QString>

class TagReader;
class TagServiceHooks;
class TagWriter;
namespace UDRuntime { class TagNode; }

// Block copies between tags, byte arrays, the devices and the panel's register
// memory, and byte reordering between tags, for scripts and system functions.
//
// A copy addresses a window of elements that starts at an element offset from
// a tag's address and may run past the tag's own length up to the end of the
// device area (or of the register memory); it goes to the device or the memory
// directly, not through the write path. Positive results are element counts;
// negative ones are the codes below.
//
// No lock of its own: a device exchange runs on a registered clone of the tag
// that carries the window, never on the live node. The caller serialises
// invertMultHLBytes.
class TagBlockCopier
{
public:
    enum Result {
        DifferentTypes = -1,
        OutOfArea = -2,
        BadType = -3,
        NoTag = -4,
        NoAreaInfo = -5,
        DeviceFailed = -6,
        BadArray = -7
    };

    TagBlockCopier(TagServiceHooks &hooks, TagWriter &writer, TagReader &reader);
    TagBlockCopier(const TagBlockCopier &) = delete;
    TagBlockCopier &operator=(const TagBlockCopier &) = delete;

    int readTagBytes(int tagId, int offset, int count, QByteArray *bytes);
    int writeTagBytes(int tagId, int offset, int count, QByteArray *bytes);
    int readArray(int srcTag, int srcOffset, int count, int dstTag);
    int writeArray(int srcTag, int dstTag, int dstOffset, int count);
    // 1 when the reordered value or elements were written, 0 otherwise (an
    // unknown order text is refused and writes nothing).
    int invertMultHLBytes(int srcTag, int dstTag, int count, const QString &order);

    // Reorders `count` elements of `elementSize` bytes in place; false (and
    // nothing changed) for an unknown order or one the element size cannot take.
    static bool reorder(char *data, int elementSize, int count, const QString &order);
    static bool isKnownOrder(const QString &order);

private:
    struct Block;
    struct Window;
    class ElementSide;

    int resolveWindow(const Block &block, bool source, Window *out) const;
    // The window of a byte-array copy of one tag; below 1 when there is none (0 or a refusal code).
    int bytesWindow(int tagId, int offset, int count, const QByteArray *bytes, bool source, Window *w) const;
    int internalWindow(const Block &block, Window *out) const;
    int deviceWindow(const Block &block, bool source, Window *out) const;
    int copy(const Block &src, const Block &dst);
    int checkPair(UDRuntime::TagNode *src, UDRuntime::TagNode *dst) const;
    int readWindow(const Window &w, QByteArray *out);
    int writeWindow(const Window &w, const QByteArray &data);
    int exchangeDevice(const Window &w, QByteArray *inOut, bool write);
    UDRuntime::TagNode *existing(int tagId) const;

    int invertValue(int srcTag, int dstTag, const QString &order);
    int invertElements(int srcTag, int dstTag, int count, const QString &order);
    bool resolveElement(ElementSide &side, int tagId, int count, bool source) const;
    bool readElements(ElementSide &side, QByteArray *out);
    void writeElements(ElementSide &side, const QByteArray &data);

    TagServiceHooks &m_hooks;
    TagWriter &m_writer;
    TagReader &m_reader;
};

#endif
