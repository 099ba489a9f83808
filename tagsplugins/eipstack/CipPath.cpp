/*
 * Builds the bytes of CIP requests by appending segments to a buffer. A tag name is split at its
 * dots, and each part becomes a name segment followed by one element segment per index; the
 * caller's path is set only when every part was accepted.
 */
#include "CipPath.h"

#include <QList>
#include <QtEndian>

namespace {

void appendElement(QByteArray &out, quint32 index)
{
    // The smallest form that holds the index is used: 5 gives 28 05, 300 gives 29 00 2C 01. The
    // zero after 29 or 2A pads the segment to whole words.
    if (index <= 0xFF) {
        out.append(char(0x28));
        out.append(char(index));
    } else if (index <= 0xFFFF) {
        char b[2];
        qToLittleEndian<quint16>(quint16(index), b);
        out.append(char(0x29));
        out.append(char(0));
        out.append(b, 2);
    } else {
        char b[4];
        qToLittleEndian<quint32>(index, b);
        out.append(char(0x2A));
        out.append(char(0));
        out.append(b, 4);
    }
}

void appendLogical(QByteArray &out, quint8 kind8, int value)
{
    if (value < 0)
        return;
    if (value <= 0xFF) {
        out.append(char(kind8));
        out.append(char(value));
    } else {
        char b[2];
        qToLittleEndian<quint16>(quint16(value), b);
        // The low bit selects the 16-bit form: kind 0x20 with 300 gives 21 00 2C 01.
        out.append(char(kind8 | 1));
        out.append(char(0));
        out.append(b, 2);
    }
}

bool appendPart(QByteArray &out, const QByteArray &part)
{
    const int open = part.indexOf('[');
    const QByteArray name = open < 0 ? part : part.left(open);
    if (name.isEmpty() || name.size() > 255)
        return false;
    out.append(char(0x91));
    out.append(char(name.size()));
    out.append(name);
    // The length byte counts the name without its pad: "Speed" gives 91 05, five letters and a
    // zero.
    if (name.size() & 1)
        out.append(char(0));
    if (open < 0)
        return true;
    if (!part.endsWith(']'))
        return false;
    // "Arr[2,3]" leaves "2,3" here; "Arr[]" leaves an empty text, which is no number and fails.
    const QList<QByteArray> indices = part.mid(open + 1, part.size() - open - 2).split(',');
    for (const QByteArray &text : indices) {
        bool ok = false;
        const quint32 index = text.trimmed().toUInt(&ok);
        if (!ok)
            return false;
        appendElement(out, index);
    }
    return true;
}

} // namespace

bool CipPath::symbolic(const QByteArray &text, QByteArray *path)
{
    QByteArray out;
    const QList<QByteArray> parts = text.split('.');
    for (const QByteArray &part : parts) {
        if (!appendPart(out, part))
            return false;
    }
    if (out.isEmpty())
        return false;
    *path = out;
    return true;
}

QByteArray CipPath::logical(int classId, int instance, int attribute, int member)
{
    QByteArray out;
    appendLogical(out, 0x20, classId);
    appendLogical(out, 0x24, instance);
    appendLogical(out, 0x30, attribute);
    appendLogical(out, 0x28, member);
    return out;
}

QByteArray CipPath::port(quint8 portNumber, quint8 link)
{
    QByteArray out;
    out.append(char(portNumber));
    out.append(char(link));
    return out;
}

QByteArray CipPath::request(quint8 service, const QByteArray &path, const QByteArray &data)
{
    QByteArray out;
    out.reserve(2 + path.size() + 1 + data.size());
    out.append(char(service));
    // Rounded up to match the pad below: a path of 3 bytes counts as 2 words.
    out.append(char((path.size() + 1) / 2));
    out.append(path);
    if (path.size() & 1)
        out.append(char(0));
    out.append(data);
    return out;
}

// Has to agree with appendElement, pad byte included.
int CipPath::elementSegmentSize(quint32 index)
{
    return index <= 0xFF ? 2 : (index <= 0xFFFF ? 4 : 6);
}
