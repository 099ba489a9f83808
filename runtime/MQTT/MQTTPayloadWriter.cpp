/*
 * Splits JSON writing into work done once and work done per message. The constructor gathers the
 * entry paths into a tree and flattens it into m_nodes, each key already quoted, escaped and
 * followed by its colon. write() then walks that table recursively, taking values by entry index,
 * and appends them through static functions, one of which also wrote the keys. A false from any of
 * them ends the walk at once, with the text so far still in the buffer.
 */
#include "MQTTPayloadWriter.h"

#include "Utf8Append.h"

#include <QLocale>

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr double kWholeNumberLimit = 18446744073709551616.0;   // 2^64

// A member while the layout is gathered: its members sorted as a JSON
// object's keys are (QString's order).
struct Member
{
    // Index into the entry list; it stays -1 for an object, which is how the constructor tells the
    // two apart.
    int entry = -1;
    std::map<QString, std::unique_ptr<Member>> members;
};

void appendInteger(qint64 number, QByteArray &out)
{
    // to_chars adds no terminator, so the length comes from its end pointer. The longest qint64,
    // -9223372036854775808, takes 20 characters and fits.
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text), number);
    out.append(text, int(end.ptr - text));
}

void appendUnsigned(quint64 number, QByteArray &out)
{
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text), number);
    out.append(text, int(end.ptr - text));
}

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

MQTTPayloadWriter::MQTTPayloadWriter(const QList<MQTTTagEntry> &entries)
{
    Member top;
    for (int i = 0; i < entries.size(); ++i) {
        const QVector<MQTTTagEntry::Part> &parts = entries.at(i).parts;
        if (parts.isEmpty())
            continue;   // never placed
        Member *at = &top;
        // "a/b" and "a/c" share one member a: the second path finds it and descends. "a" before
        // "a/b" stops at the entry check on the second part; "a/b" before "a" stops because a
        // exists already.
        for (int p = 0; p < parts.size(); ++p) {
            const MQTTTagEntry::Part &part = parts.at(p);
            if (part.hasIndex() || at->entry >= 0)
                return;   // an array, or a value that would become an object
            std::unique_ptr<Member> &next = at->members[part.key];
            const bool last = p + 1 == parts.size();
            if (next && last)
                return;   // a member named twice, or an object that would become a value
            if (!next)
                next = std::make_unique<Member>();
            at = next.get();
        }
        at->entry = i;
    }
    // Each object's members lie side by side, an object's own after them.
    m_nodes.push_back(Node());
    std::vector<const Member *> gathered { &top };
    // The table grows while it is walked, level by level, and gathered[n] stays the source of
    // m_nodes[n]. For a/b, a/c and d the order is top, a, d, b, c: top has firstChild 1, a has
    // firstChild 3, both with childCount 2. Nodes are reached by index since push_back may move
    // them.
    for (std::size_t n = 0; n < m_nodes.size(); ++n) {
        const Member *member = gathered[n];
        m_nodes[n].firstChild = int(m_nodes.size());
        m_nodes[n].childCount = int(member->members.size());
        for (const auto &[key, child] : member->members) {
            Node node;
            node.entry = child->entry;
            // A key that cannot be written leaves a half-built table, which write() never reads
            // because m_usable is still false.
            if (!appendString(key, node.key))
                return;
            node.key.append(':');
            m_nodes.push_back(node);
            gathered.push_back(child.get());
        }
    }
    m_usable = true;
}

bool MQTTPayloadWriter::write(const std::vector<QVariant> &values, QByteArray &out) const
{
    if (!m_usable)
        return false;
    out.append('{');
    bool written = false;
    if (!writeMembers(m_nodes[0].firstChild, m_nodes[0].childCount, values, out, &written))
        return false;
    out.append('}');
    return true;
}

bool MQTTPayloadWriter::writeMembers(int first, int count, const std::vector<QVariant> &values, QByteArray &out,
                                     bool *written) const
{
    for (int n = first; n < first + count; ++n) {
        const Node &node = m_nodes[std::size_t(n)];
        // `values` must hold an element for each entry, as the index is not checked. Skipping
        // comes before the comma, so a gap leaves none behind.
        if (node.entry >= 0 && !values[std::size_t(node.entry)].isValid())
            continue;
        // Taken before the comma, so that truncating removes comma, key and brace together: after
        // {"x":1 an empty a adds ,"a":{ and is cut back to {"x":1 again.
        const int mark = out.size();
        if (*written)
            out.append(',');
        out.append(node.key);
        if (node.entry >= 0) {
            if (!appendValue(values[std::size_t(node.entry)], out))
                return false;
        } else {
            out.append('{');
            bool inner = false;
            if (!writeMembers(node.firstChild, node.childCount, values, out, &inner))
                return false;
            if (!inner) {
                out.truncate(mark);   // an object without any value is left out
                continue;
            }
            out.append('}');
        }
        *written = true;
    }
    return true;
}

bool MQTTPayloadWriter::appendValue(const QVariant &value, QByteArray &out)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return true;
    case QMetaType::Int:
        appendInteger(value.toInt(), out);
        return true;
    case QMetaType::UInt:
        appendInteger(value.toUInt(), out);
        return true;
    case QMetaType::LongLong: {
        // Past 2^53 a double would change the number: it goes as text.
        const qint64 number = value.toLongLong();
        // The limit itself is still a number: 9007199254740992 goes bare, 9007199254740993 in
        // quotes.
        const bool asText = number > kExactDoubleLimit || number < -kExactDoubleLimit;
        if (asText)
            out.append('"');
        appendInteger(number, out);
        if (asText)
            out.append('"');
        return true;
    }
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        const bool asText = number > quint64(kExactDoubleLimit);
        if (asText)
            out.append('"');
        appendUnsigned(number, out);
        if (asText)
            out.append('"');
        return true;
    }
    case QMetaType::Float:
        appendDouble(widenFloat(value.toFloat()), out);
        return true;
    case QMetaType::Double:
        appendDouble(value.toDouble(), out);
        return true;
    case QMetaType::QString:
        return appendString(value.toString(), out);
    default:
        return false;
    }
}

double MQTTPayloadWriter::widenFloat(float number)
{
    // The float's own shortest text, read as a double: 1.1f is 1.1, not
    // 1.100000023841858.
    char text[32];
    // One byte is held back for the terminator strtod needs. An infinity survives the round trip
    // as text and becomes null in appendDouble().
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text) - 1, number);
    *end.ptr = '\0';
    return std::strtod(text, nullptr);
}

void MQTTPayloadWriter::appendDouble(double number, QByteArray &out)
{
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    const double magnitude = std::fabs(number);
    const bool whole = std::trunc(magnitude) == magnitude;
    // 3.0 comes out as 3 and minus zero as 0. From 2^53 on, the number is formatted as a double
    // instead.
    if (whole && magnitude < double(kExactDoubleLimit)) {
        appendInteger(qint64(number), out);
        return;
    }
    // As the JSON writer does: a whole number within 64 bits in full, any
    // other in its shortest form.
    out.append(QByteArray::number(number, whole && magnitude < kWholeNumberLimit ? 'f' : 'g',
                                  QLocale::FloatingPointShortest));
}

bool MQTTPayloadWriter::appendString(const QString &text, QByteArray &out)
{
    out.append('"');
    const QChar *at = text.constData();
    const QChar *const end = at + text.size();
    for (; at != end; ++at) {
        const uint u = at->unicode();
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out.append(char(u));
        } else if (u < 0x80) {
            out.append('\\');
            switch (u) {
            case '"': out.append('"'); break;
            case '\\': out.append('\\'); break;
            case '\b': out.append('b'); break;
            case '\f': out.append('f'); break;
            case '\n': out.append('n'); break;
            case '\r': out.append('r'); break;
            case '\t': out.append('t'); break;
            default:
                out.append("u00");
                out.append(hexDigit(u >> 4));
                out.append(hexDigit(u & 0xf));
            }
        } else if (!appendUtf8(out, at, end)) {
            return false;   // a lone surrogate: the JSON writer has its own way
        }
    }
    out.append('"');
    return true;
}
