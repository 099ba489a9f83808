#ifndef IOTTAGINFO_H
#define IOTTAGINFO_H

#include <QByteArray>
#include <QString>
#include <QVariant>

// One tag the IoT module may see: what the tag list tells of it, its upload
// period (0 = not subscribed) and what the upload thread last sent. Values
// go out little-endian, in the encoding of their data type.
struct IOTTagInfo
{
    qint32 id = 0;
    QString name;
    QByteArray nameBytes;   // the name in the local 8-bit encoding
    qint32 elementSize = 0;
    quint8 dataType = 0;
    qint32 periodMs = 0;
    qint64 lastUploadMs = 0;   // ms since the epoch
    qint64 stampMs = 0;     // the last change seen, ms since the epoch
    QVariant value;         // the value last sent
    double lastDouble = 0;
    float lastFloat = 0;
    bool hasLastNumber = false;   // lastFloat/lastDouble hold an uploaded value
    bool changed = false;

    // Bytes of a real-time (0xCA13) entry of this tag with `value`.
    void appendRealTime(QByteArray *out, const QVariant &value) const;
    // The tag-list (0xCBA2) entry.
    void appendListEntry(QByteArray *out) const;

    // Data types whose value has no field in any frame.
    static bool hasValueField(int dataType);
    // A value in the encoding of its data type: length and bytes; nothing at
    // all for a type without value field.
    static void appendValue(QByteArray *out, int dataType, const QVariant &value);
    // A counted text of the local 8-bit encoding, cut to what its count can say.
    static void appendCounted(QByteArray *out, const QByteArray &bytes);
    // Bytes one value of the type takes in a write entry; -1: any length.
    static int writeWidth(int dataType);
    // The value of a write entry's bytes; null for a type without value field.
    static QVariant decodeWrite(int dataType, const QByteArray &bytes);
};

#endif
