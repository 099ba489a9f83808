/*
 * Decodes and encodes the stored display states of lamps and buttons, and decides which values a
 * state answers to. The reader takes the version first, because it settles which fields a state
 * has, then checks the count and reads state by state. Each state read whole ends in deriveMatch,
 * which turns the two value texts into the numbers that matches compares.
 */
#include "IndicatorState.h"

#include "BoundedStream.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"

#include <QBuffer>
#include <QDataStream>
#include <QVariant>

namespace {

// QVariant type ids of a Qt 4.8 stream.
constexpr quint32 kIntType = 2;
constexpr quint32 kUIntType = 3;
constexpr quint32 kULongLongType = 5;

// The smallest stored state: four empty texts, an empty font map, two
// 16-bit numbers and two colours (11 bytes each).
constexpr int kSmallestStateBytes = 4 * 4 + 4 + 2 * 2 + 2 * 11;

// The data version without trusting the variant: only the integer kinds a
// version is stored as are read.
bool readVersion(QDataStream &in, ShortVersionInfo *version)
{
    // A streamed QVariant begins with its type id and a null flag. The payload is read by type
    // because its width differs: 8 bytes for a packed version, 4 for an old one.
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    if (type == kULongLongType) {
        quint64 packed = 0;
        in >> packed;
        *version = ShortVersionInfo::fromULongLong(packed);
    } else if (type == kIntType || type == kUIntType) {
        qint32 old = 0;
        in >> old;
        *version = ShortVersionInfo::fromOldVersion(old);
    } else {
        return BoundedStream::fail(in);
    }
    return in.status() == QDataStream::Ok;
}

bool hasFlashInterval(const ShortVersionInfo &v)
{
    return (v > VERSION_0_8_8_22 && v < VERSION_0_8_9_0) || v > VERSION_0_9_0_4;
}

bool readState(QDataStream &in, const ShortVersionInfo &version, IndicatorState *s)
{
    using BoundedStream::readOne;
    if (!readOne(in, &s->value) || !readOne(in, &s->maxValue) || !readOne(in, &s->picture)
        || !readOne(in, &s->text))
        return false;
    // Up to this version a state holds one bare font instead of a map, so it is filed under the
    // key that serves all languages.
    if (version <= VERSION_0_8_8_8) {
        QFont font;
        if (!readOne(in, &font))
            return false;
        s->fonts.insert(QStringLiteral("default"), font);
    } else if (!readOne(in, &s->fonts)) {
        return false;
    }
    qint16 alignment = 0;
    qint16 flashMode = 0;
    in >> alignment;
    if (!readOne(in, &s->textColor) || !readOne(in, &s->backgroundColor))
        return false;
    in >> flashMode;
    s->alignment = alignment;
    s->flashMode = flashMode;
    if (hasFlashInterval(version)) {
        qint32 interval = 0;
        in >> interval;
        s->flashInterval = interval;
    }
    if (version >= VERSION_1_3_0_1) {
        qint32 entry = 0;
        in >> entry;
        s->textEntryId = entry;
    }
    // QDataStream keeps its first error, so this check also covers the unchecked reads of
    // alignment, flash mode and the optional fields.
    if (in.status() != QDataStream::Ok)
        return false;
    s->deriveMatch();
    return true;
}

} // namespace

void IndicatorState::deriveMatch()
{
    lowValue = 0;
    highValue = 0;
    if (value.isEmpty()) {
        matchKind = NeverMatches;
        return;
    }
    // "5" without a maximum matches only 5; "5" with "10" matches 5 to 10, both ends included. An
    // empty value has already returned, even when a maximum is given.
    lowValue = value.toLongLong(nullptr, 10);
    if (maxValue.isEmpty()) {
        matchKind = EqualsLow;
    } else {
        matchKind = InRange;
        highValue = maxValue.toLongLong(nullptr, 10);
    }
}

bool IndicatorState::matches(qint64 v) const
{
    switch (matchKind) {
    case EqualsLow:
        return v == lowValue;
    case InRange:
        return lowValue <= v && v <= highValue;
    default:
        return false;
    }
}

bool IndicatorState::sameLook(const IndicatorState &o) const
{
    // The value and match fields are left out on purpose of the comparison: states for 1 and 2
    // that are drawn alike count as equal.
    return backgroundColor == o.backgroundColor && flashMode == o.flashMode && picture == o.picture
        && textColor == o.textColor && alignment == o.alignment && text == o.text && textEntryId == o.textEntryId
        && fonts == o.fonts && flashInterval == o.flashInterval;
}

namespace StatusData {

bool read(const QByteArray &bytes, QList<IndicatorState> *states)
{
    states->clear();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    setProjectStreamVersion(in);
    ShortVersionInfo version;
    if (!readVersion(in, &version))
        return false;
    qint32 count = 0;
    in >> count;
    // A state takes at least 46 bytes, so a count of 10 needs 460 more bytes to be accepted.
    if (in.status() != QDataStream::Ok || count < 0
        || !BoundedStream::countFits(in, quint32(count), kSmallestStateBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        IndicatorState state;
        if (!readState(in, version, &state))
            return false;
        states->append(state);
    }
    return true;
}

QByteArray write(const QList<IndicatorState> &states)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The cast gives the variant the unsigned 64-bit type, which readVersion takes as a packed
    // version.
    out << QVariant(qulonglong(VERSION_1_4_0_76.toULongLong())) << qint32(states.size());
    for (const IndicatorState &s : states) {
        out << s.value << s.maxValue << s.picture << s.text << s.fonts << qint16(s.alignment) << s.textColor
            << s.backgroundColor << qint16(s.flashMode) << qint32(s.flashInterval) << qint32(s.textEntryId);
    }
    return bytes;
}

} // namespace StatusData
