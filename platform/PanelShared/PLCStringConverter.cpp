/*
 * Turns panel texts into the byte blocks of text tags and back: byte texts go through one shared
 * codec, 16-bit texts unit by unit with the low byte first. Writing cuts at a whole character and
 * zero-fills the rest. Reading stops at the first zero or at the end of the block, so a text that
 * fills its block exactly needs no terminator. A cut text still reports success through `ok`.
 */
#include "PLCStringConverter.h"

#include <QtCore/QTextCodec>

namespace {

// Looked up once, at the first call. Where Qt offers no GBK codec, ISO-8859-1 takes its place and
// characters outside Latin-1 are lost.
QTextCodec *byteTextCodec()
{
    static QTextCodec *const codec = [] {
        QTextCodec *c = QTextCodec::codecForName("GBK");
        return c ? c : QTextCodec::codecForName("ISO-8859-1");
    }();
    return codec;
}

// Encodes characters one at a time so that a cut never splits a character.
QByteArray encodeFitting(const QString &text, int capacity)
{
    QByteArray out;
    QTextCodec *codec = byteTextCodec();
    for (int i = 0; i < text.size();) {
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = codec->fromUnicode(text.constData() + i, units);
        // A negative capacity means no limit. With capacity 5 and three two-byte characters, two
        // fit and the third would make 6, so 4 bytes are returned and fromString() zero-fills the
        // fifth.
        if (capacity >= 0 && out.size() + bytes.size() > capacity)
            break;
        out += bytes;
        i += units;
    }
    return out;
}

} // namespace

QByteArray PLCStringConverter::fromString(const QString &text, int byteLength, bool *ok)
{
    if (ok)
        *ok = true;
    if (byteLength < 0) {
        QByteArray bytes = byteTextCodec()->fromUnicode(text);
        bytes.append('\0');
        return bytes;
    }
    QByteArray bytes = encodeFitting(text, byteLength);
    bytes.append(QByteArray(byteLength - bytes.size(), '\0'));
    return bytes;
}

QByteArray PLCStringConverter::fromWString(const QString &text, int byteLength, bool *ok)
{
    if (ok)
        *ok = true;
    // An odd byteLength leaves its last byte zero: 7 bytes hold 3 units.
    const int units = byteLength < 0 ? text.size() + 1 : byteLength / 2;
    QByteArray bytes(byteLength < 0 ? units * 2 : byteLength, '\0');
    int count = qMin(text.size(), units);
    // never leave half of a surrogate pair at the end
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate())
        --count;
    for (int i = 0; i < count; ++i) {
        const ushort u = text.at(i).unicode();
        bytes[2 * i] = char(u & 0xFF);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

QString PLCStringConverter::toString(const char *raw, int byteLength)
{
    if (!raw || byteLength <= 0)
        return QString();
    int n = 0;
    while (n < byteLength && raw[n] != '\0')
        ++n;
    return byteTextCodec()->toUnicode(raw, n);
}

QString PLCStringConverter::toWString(const char *raw, int byteLength)
{
    if (!raw || byteLength <= 1)
        return QString();
    QString text;
    const int units = byteLength / 2;
    text.reserve(units);
    for (int i = 0; i < units; ++i) {
        // Without the quint8 casts a signed char would spread its sign into the high byte: 0xE9
        // would become 0xFFE9.
        const ushort u = ushort(quint8(raw[2 * i]) | (quint8(raw[2 * i + 1]) << 8));
        if (u == 0)
            break;
        text.append(QChar(u));
    }
    return text;
}
