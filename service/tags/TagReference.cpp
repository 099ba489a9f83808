/*
 * Scans a text for "<Tag:...>" references and splits each into its name and tag id; find() locates
 * the brackets and checks the prefix, which parse() relies on without checking again.
 */
#include "TagReference.h"

namespace {

const QLatin1String kPrefix("Tag:");

} // namespace

TagReference TagReference::parse(const QString &text, int position, int length)
{
    TagReference ref;
    ref.position = position;
    ref.text = text.mid(position, length);
    // Drops "<Tag:" (5 characters) and ">": "<Tag:Pump@12>" has 13, so 7 remain, "Pump@12", giving
    // id 12 and name "Pump".
    ref.body = ref.text.mid(kPrefix.size() + 1, ref.text.size() - kPrefix.size() - 2);
    const int lastAt = ref.body.lastIndexOf(QLatin1Char('@'));
    ref.idBody = lastAt >= 0;
    if (ref.idBody) {
        ref.tagId = ref.body.mid(lastAt + 1).toInt(&ref.idValid);
        if (!ref.idValid)
            ref.tagId = -1;
        ref.namePart = ref.body.left(ref.body.indexOf(QLatin1Char('@')));
    } else {
        ref.namePart = ref.body;
    }
    return ref;
}

QVector<TagReference> TagReference::find(const QString &text)
{
    QVector<TagReference> found;
    int from = 0;
    while (from < text.size()) {
        const int open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        if (close - open - 1 < kPrefix.size() || text.midRef(open + 1, kPrefix.size()) != kPrefix) {
            // Resumes just after this "<", not after the ">", so the reference in "a < b <Tag:X>"
            // is still found.
            from = open + 1;
            continue;
        }
        found.append(parse(text, open, close - open + 1));
        from = close + 1;
    }
    return found;
}
