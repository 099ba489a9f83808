#ifndef TAGWRITER_H
#define TAGWRITER_H

#include "WriteInfo.h"

#include <QList>
#include <QVector>
#include <QVariant>

class TagServiceHooks;
struct TagScaling;
namespace UDRuntime { class TagNode; }

// The write path of the tag-value service: limits, scaling to the device's
// raw value, conversion to the tag's bytes, and the hand-over to the tag's
// connection (device tag) or to the panel's register memory (internal tag);
// the tag's own value, data log, alarms and limit states follow.
//
// Threads: called from the GUI thread, script threads and the system-call
// thread. It keeps no state of its own; the tag node guards its value and
// buffers, the register server its memory, and the connection queues the
// request to its polling thread.
class TagWriter
{
public:
    explicit TagWriter(TagServiceHooks &hooks);
    TagWriter(const TagWriter &) = delete;
    TagWriter &operator=(const TagWriter &) = delete;

    // {101, 0, wait, no must-write, not forced, not device-only, check limits, store}.
    static WriteInfo standardWrite();

    // 1 when the value was accepted, 0 otherwise.
    int writeTagValue(int tagId, const QVariant &value, const WriteInfo &info);
    // 1 only when every tag was found, passed its limits and was written or
    // stored; 0 otherwise. A missing tag or a failed limit sends nothing.
    int writeTagValues(const QList<int> &tagIds, const QList<QVariant> &values, const WriteInfo &info);
    // 1 when the bit was set or cleared (or queued for the device); 0 for a
    // missing tag, an offline device tag, a bit outside the type's width or
    // an internal value that is not an integer.
    int setTagBit(int tagId, int bit, bool value);
    // 1 when written (or nothing had to be written), 0 when the tag is missing
    // or the device or the register memory refused.
    int setArrayTagValue(int tagId, const QList<QVariant> &values, int count, bool forceOnline, bool deviceOnly);
    // Pushes a device tag's current value to its device again.
    void rewriteTagValue(int tagId);

    // The plain device write: value -> tag bytes -> connection.
    bool writeDevice(int tagId, const QVariant &value, const WriteInfo &info);

    // Engineering value -> raw value of a scaled tag (a double value).
    static QVariant toRawValue(const TagScaling &scaling, const QVariant &value, int dataType);
    // Bits that setTagBit may address in a tag of that type.
    static int bitWidth(int dataType);

private:
    struct BatchEntry
    {
        UDRuntime::TagNode *node = nullptr;
        QVariant raw;   // the value for the device, scaled
        QVariant old;   // the tag's value before the call
    };

    QVariant deviceValue(const UDRuntime::TagNode *node, const QVariant &value) const;
    int writeDeviceTag(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old, bool wasOnline,
                       const WriteInfo &info);
    int writeInternalTag(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old, bool deviceOnly);
    bool storeInternalValue(UDRuntime::TagNode *node, const QVariant &value);
    bool applyLocalValue(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old, bool mode0OnChange);
    void restoreValue(UDRuntime::TagNode *node, const QVariant &old);
    bool sendBatch(QVector<BatchEntry> &batch, const WriteInfo &info, bool restore);

    TagServiceHooks &m_hooks;
};

#endif
