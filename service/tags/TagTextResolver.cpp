/*
 * Replaces tag references in a text by tag values, in one pass over the original text. Both public
 * methods get the references from TagReference::find(), collect one replacement per distinct
 * reference text and hand them to substitute(), which leaves a reference without a replacement as
 * it is. A value that is empty or offline is looked up again by name through valueAfterReads().
 * Only fromTagValue() can trigger read requests on the source.
 */
#include "TagTextResolver.h"
#include "TagReference.h"
#include "TagValueConverter.h"
#include "TagValueSource.h"

#include <QHash>
#include <QStringList>

namespace {

const QLatin1String kSeparator("##");

bool isMissing(const QString &value)
{
    return value.isEmpty() || value == TagValueConverter::offlineText();
}

// `text` with every reference replaced by the value given for its text.
QString substitute(const QString &text, const QVector<TagReference> &refs, const QHash<QString, QString> &values)
{
    // The references must come in ascending order without overlap. For one at position 1 that is 7
    // characters long, the single character before it is copied, then the value, and `from` moves
    // to 8.
    QString result;
    result.reserve(text.size());
    int from = 0;
    for (const TagReference &ref : refs) {
        result += text.midRef(from, ref.position - from);
        result += values.value(ref.text, ref.text);
        from = ref.position + ref.text.size();
    }
    result += text.midRef(from);
    return result;
}

} // namespace

TagTextResolver::TagTextResolver(TagValueSource &source) : m_source(source)
{
}

QString TagTextResolver::liveValue(const TagReference &ref, bool requestAlways, bool *connected) const
{
    // *connected is left alone when requestAlways is set, because the caller then requests reads
    // in either case.
    if (ref.idBody && ref.idValid) {
        if (!requestAlways)
            *connected = m_source.isTagConnected(ref.tagId);
        return TagValueConverter::valueText(m_source.tagValue(ref.tagId));
    }
    if (!requestAlways)
        *connected = m_source.isTagConnected(m_source.tagIdByName(ref.namePart));
    return TagValueConverter::valueText(m_source.tagValueByName(ref.namePart));
}

QString TagTextResolver::valueAfterReads(const QString &name, bool request) const
{
    if (request)
        m_source.requestTagByName(name);
    QString value = TagValueConverter::valueText(m_source.tagValueByName(name));
    if (!isMissing(value))
        return value;
    // Reached only while the value is still missing. The result of this last lookup is returned as
    // it is, even if it is the offline text.
    if (request)
        m_source.requestTagByName(name);
    return TagValueConverter::valueText(m_source.tagValueByName(name));
}

QString TagTextResolver::fromTagValue(const QString &text, bool useStoredValues, QString *values,
                                      bool requestAlways) const
{
    const QVector<TagReference> refs = TagReference::find(text);
    if (refs.isEmpty())
        return text;
    QStringList stored;
    if (useStoredValues && values)
        stored = values->split(kSeparator);
    QStringList current;
    QHash<QString, QString> replacements;
    bool connected = true;
    for (int i = 0; i < refs.size(); ++i) {
        const TagReference &ref = refs.at(i);
        // Stored values bypass liveValue(), so `connected` stays true and a missing part is
        // requested whatever requestAlways says. An index past the end of the stored parts gives
        // an empty text.
        QString value = useStoredValues ? stored.value(i) : liveValue(ref, requestAlways, &connected);
        if (!isMissing(value)) {
            current.append(value);
        } else {
            // An empty part keeps the positions, while "#####" contains the separator itself.
            // "12", nothing and "7" join to "12####7", which splits back into three parts.
            current.append(QString());
            value = valueAfterReads(ref.namePart, requestAlways || connected);
        }
        if (!replacements.contains(ref.text))
            replacements.insert(ref.text, value);
    }
    if (!useStoredValues && values)
        *values = current.join(kSeparator);
    return substitute(text, refs, replacements);
}

QString TagTextResolver::fromDataRecordTagValue(const QString &text, QMap<QString, int> *used) const
{
    const QVector<TagReference> refs = TagReference::find(text);
    QHash<QString, QString> replacements;
    for (const TagReference &ref : refs) {
        int tagId = -1;
        QString value;
        if (ref.idBody && ref.idValid) {
            tagId = ref.tagId;
            value = TagValueConverter::valueText(m_source.tagValue(tagId));
        } else {
            tagId = m_source.tagIdByName(ref.namePart);
            if (tagId < 0)
                continue;   // unknown name: the reference stays
            value = TagValueConverter::valueText(m_source.tagValueByName(ref.namePart));
        }
        m_source.addRecipeTextTag(tagId);
        if (used)
            used->insert(ref.text, tagId);
        if (isMissing(value))
            value = valueAfterReads(ref.namePart, false);
        // A tag still offline shows as nothing here, unlike in fromTagValue(), where the offline
        // text stays visible.
        if (value == TagValueConverter::offlineText())
            value.clear();
        if (!replacements.contains(ref.text))
            replacements.insert(ref.text, value);
    }
    return substitute(text, refs, replacements);
}
