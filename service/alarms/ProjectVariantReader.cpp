/*
 * Decodes one variant from a project stream by recursive descent. readValue reads the type and
 * null flag and passes on to a list, string list, map or plain reader; lists and maps call
 * readValue again for their elements, one level deeper. An error in a nested element unwinds
 * through the enclosing readers, so the outer value comes back invalid. The stream's version must
 * be set before the call, since the number accepted for float depends on it.
 */
#include "ProjectVariantReader.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

namespace {

// Smallest stored form of one element: a variant is its type and null flag,
// a text its length, a map entry a key and a variant.
constexpr int kVariantBytes = 5;
constexpr int kTextBytes = 4;
constexpr int kEntryBytes = kTextBytes + kVariantBytes;

// Qt 4 numbered float after its GUI types; Qt 5 reads it as QMetaType::Float.
constexpr quint32 kQt4Float = 135;

bool isPlainType(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

} // namespace

bool ProjectVariantReader::read(QDataStream &in, QVariant *value)
{
    return readValue(in, value, 0);
}

bool ProjectVariantReader::corrupt(QDataStream &in, QVariant *value)
{
    // setStatus keeps a status that is already bad, so ReadPastEnd is not replaced.
    in.setStatus(QDataStream::ReadCorruptData);
    *value = QVariant();
    return false;
}

bool ProjectVariantReader::countFits(QDataStream &in, quint32 count, int minimumElementBytes)
{
    const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
    // With 23 bytes left and at least 5 per variant, a count of 4 passes and 5 is refused.
    // Elements may be larger than the minimum, so their own reads are still checked.
    return qint64(count) <= left / minimumElementBytes;
}

bool ProjectVariantReader::readValue(QDataStream &in, QVariant *value, int depth)
{
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    // The outermost value has depth 0, so a value at depth 16 is still read and one at 17 refused.
    // This bounds the recursion and with it the stack.
    if (in.status() != QDataStream::Ok || depth > kMaxDepth)
        return corrupt(in, value);
    if (type == kQt4Float && in.version() < QDataStream::Qt_5_0)
        type = QMetaType::Float;
    switch (type) {
    case QMetaType::UnknownType: {
        // An invalid variant carries an empty text in the Qt 4 form.
        QString ignored;
        in >> ignored;
        *value = QVariant();
        return in.status() == QDataStream::Ok;
    }
    case QMetaType::QVariantList:
        return readList(in, value, depth);
    case QMetaType::QStringList:
        return readStringList(in, value);
    case QMetaType::QVariantMap:
        return readMap<QVariantMap>(in, value, depth);
    case QMetaType::QVariantHash:
        return readMap<QVariantHash>(in, value, depth);
    default:
        // An unlisted type cannot be skipped, as its stored length is unknown, so the reading ends
        // here.
        return isPlainType(int(type)) ? readPlain(in, int(type), value) : corrupt(in, value);
    }
}

bool ProjectVariantReader::readPlain(QDataStream &in, int type, QVariant *value)
{
    // The null pointer gives a default value of the type, whose storage load then fills. load can
    // return true on a stream that ran out, hence the status test.
    QVariant plain(type, nullptr);
    if (!QMetaType::load(in, type, plain.data()) || in.status() != QDataStream::Ok)
        return corrupt(in, value);
    *value = plain;
    return true;
}

bool ProjectVariantReader::readList(QDataStream &in, QVariant *value, int depth)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || !countFits(in, count, kVariantBytes))
        return corrupt(in, value);
    QVariantList list;
    list.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QVariant element;
        if (!readValue(in, &element, depth + 1))
            return corrupt(in, value);
        list.append(element);
    }
    *value = list;
    return true;
}

bool ProjectVariantReader::readStringList(QDataStream &in, QVariant *value)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || !countFits(in, count, kTextBytes))
        return corrupt(in, value);
    QStringList list;
    list.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        in >> text;
        if (in.status() != QDataStream::Ok)
            return corrupt(in, value);
        list.append(text);
    }
    *value = list;
    return true;
}

template <typename Map>
bool ProjectVariantReader::readMap(QDataStream &in, QVariant *value, int depth)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || !countFits(in, count, kEntryBytes))
        return corrupt(in, value);
    Map map;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QVariant element;
        in >> key;
        if (in.status() != QDataStream::Ok || !readValue(in, &element, depth + 1))
            return corrupt(in, value);
        // insertMulti keeps entries with equal keys; insert would leave just the last of them.
        map.insertMulti(key, element);
    }
    *value = map;
    return true;
}
