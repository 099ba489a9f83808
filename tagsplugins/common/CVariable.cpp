/*
 * Holds one tag's name, type and value, and converts between the panel's form and the
 * controller's. A name is split into segments with up to three indices, and a type name is looked
 * up in a table to get its CIP code. The type steers both setData and getDataSize, so it must be
 * set before either is called; strings alone change encoding on the way in.
 */
#include "CVariable.h"

#include <QTextCodec>

#include <cstring>

namespace {

struct TypeRow
{
    const char *name;
    int code;
};

constexpr TypeRow kTypes[] = {
    {"ANY", CIP_ANY},       {"BOOL", CIP_BOOL},         {"SINT", CIP_SINT},           {"INT", CIP_INT},
    {"DINT", CIP_DINT},     {"LINT", CIP_LINT},         {"USINT", CIP_USINT},         {"UINT", CIP_UINT},
    {"UDINT", CIP_UDINT},   {"ULINT", CIP_ULINT},       {"REAL", CIP_REAL},           {"LREAL", CIP_LREAL},
    {"STIME", CIP_STIME},   {"DATE", CIP_DATE},         {"TIMEOFDAY", CIP_TIMEOFDAY}, {"DATEANDTIME", CIP_DATEANDTIME},
    {"STRING", CIP_STRING}, {"BYTE", CIP_BYTE},         {"WORD", CIP_WORD},           {"DWORD", CIP_DWORD},
    {"LWORD", CIP_LWORD},   {"STRING2", CIP_STRING2},
};

QTextCodec *gbk()
{
    return QTextCodec::codecForName("GBK");
}

} // namespace

CVariable::CVariable(bool read)
    : m_read(read)
{
}

int CVariable::setTagName(const QString &text)
{
    if (text.isEmpty())
        return -1;
    QString rest = text.startsWith(QLatin1String("GVL.")) ? text.mid(4) : text;
    m_segments.clear();
    // Empty parts are skipped, so "A..B" gives the two segments A and B.
    const QStringList parts = rest.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        NameSegment segment;
        const int open = part.indexOf(QLatin1Char('['));
        if (open < 0) {
            segment.name = part.toUtf8();
        } else {
            segment.name = part.left(open).toUtf8();
            QString inside = part.mid(open + 1);
            inside.remove(QLatin1Char(']'));
            const QStringList numbers = inside.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &n : numbers) {
                // The segment has room for three indices, so "Arr[1,2,3,4]" keeps 1, 2 and 3.
                if (segment.indexCount >= 3)
                    break;
                // Text that is not a number becomes index 0, and a value above 65535 keeps its low
                // 16 bits: 65537 becomes 1.
                segment.indices[size_t(segment.indexCount++)] = quint16(n.trimmed().toUInt());
            }
        }
        m_segments.append(segment);
    }
    return 0;
}

void CVariable::setTagPath(const QString &text)
{
    const int gvl = text.indexOf(QLatin1String("GVL."));
    m_tagPath = (gvl < 0 ? text : text.mid(gvl + 4)).toUtf8();
}

void CVariable::setDataType(const QString &name)
{
    const int code = dataTypeOfName(name.toUtf8());
    if (code >= 0)
        m_dataType = code;
}

int CVariable::dataTypeOfName(const QByteArray &name)
{
    if (name.isEmpty())
        return -1;
    for (const TypeRow &row : kTypes) {
        if (name == row.name)
            return row.code;
    }
    return -1;
}

int CVariable::getDataTypeLength(int code)
{
    switch (code) {
    case CIP_BOOL: case CIP_SINT: case CIP_USINT: case CIP_BYTE:
        return 1;
    case CIP_INT: case CIP_UINT: case CIP_DATE: case CIP_WORD: case 0xA0: case 0xD8: case 0xDD:
        return 2;
    case CIP_DINT: case CIP_UDINT: case CIP_REAL: case CIP_STIME: case CIP_TIMEOFDAY: case CIP_DWORD:
    case 0xD6: case 0xDB:
        return 4;
    case CIP_LINT: case CIP_ULINT: case CIP_LREAL: case CIP_LWORD: case 0xD7:
        return 8;
    case 0xA2:
        return 6;
    default:
        // STRING, STRING2, DATEANDTIME and ANY end here too. getDataSize handles STRING before it
        // asks for a length; the others give a size of 0.
        return 0;
    }
}

int CVariable::getDataSize() const
{
    // A write of 5 stored bytes takes 7, the length word included.
    if (m_dataType == CIP_STRING)
        return m_read ? m_elementCount : m_data.size() + 2;
    if (m_dataType == CIP_BOOL && m_elementCount == 1)
        return 2;
    return m_elementCount * getDataTypeLength(m_dataType);
}

int CVariable::setData(const char *bytes, int length, bool fromTag)
{
    if (!bytes || length < 0)
        return -1;
    // The old value goes before the new bytes are read, so bytes must not point into this object's
    // own data.
    m_data.clear();
    if (m_dataType != CIP_STRING) {
        m_data = QByteArray(bytes, length);
        return 0;
    }
    QTextCodec *codec = gbk();
    if (fromTag) {
        // The search for the NUL stops at length, so a buffer filled to its end needs no
        // terminator.
        const int n = int(qstrnlen(bytes, uint(length)));
        m_data = codec ? codec->toUnicode(bytes, n).toUtf8() : QByteArray(bytes, n);
    } else {
        const QString text = QString::fromUtf8(bytes, length);
        m_data = codec ? codec->fromUnicode(text) : text.toLatin1();
        // The NUL counts in the stored size: "AB" is kept as 3 bytes.
        m_data.append('\0');
    }
    return 0;
}

void CVariable::clearErrorCode()
{
    m_errorCode = 0;
    m_errorText.clear();
}

void CVariable::setErrorInfo(const char *text)
{
    // Texts add up over several calls until clearErrorCode empties them.
    if (text)
        m_errorText.append(text);
}
