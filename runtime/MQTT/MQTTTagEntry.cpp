/*
 * Parses a tag's name into the parts that lead to its value. The constructor refuses nothing, so
 * isUsable() has to be asked before the entry is relied on.
 */
#include "MQTTTagEntry.h"

MQTTTagEntry::MQTTTagEntry(int entryId, int tagId, const QString &name)
    : entryId(entryId)
    , tagId(tagId)
    , name(name)
    , path(splitPath(name))
{
    parts.reserve(path.size());
    for (const QString &text : qAsConst(path))
        parts.append(partOf(text));
}

bool MQTTTagEntry::isUsable() const
{
    if (parts.isEmpty())
        return false;
    for (const Part &part : parts) {
        if (part.index > kMaxIndex)
            return false;
    }
    return true;
}

QStringList MQTTTagEntry::splitPath(const QString &name)
{
    return name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

MQTTTagEntry::Part MQTTTagEntry::partOf(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'));
    if (open < 0 || close < 0)
        return { text, -1 };
    bool ok = false;
    // In "a[2]" open is 1 and close is 3, leaving one character, 2. "a[x]", "a[]" and "a]1[" leave
    // ok false and get index 0.
    const uint index = close > open ? text.midRef(open + 1, close - open - 1).toUInt(&ok) : 0;
    // Beyond any usable index: kept as such, so that isUsable() refuses it.
    const int kept = !ok ? 0 : index > uint(kMaxIndex) ? kMaxIndex + 1 : int(index);
    return { text.left(open), kept };
}
