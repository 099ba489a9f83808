/*
 * Walks each stored value over the raw bytes before QDataStream may read it. Walker knows the
 * length or layout of each type id and moves only its own position, so a failed walk leaves both
 * the stream and the caller's value untouched. After a good walk the stream reads the same bytes
 * from the buffer's position, where the next walk then starts.
 */
#include "ResourceStream.h"

#include "StreamVersion.h"

#include <QPolygonF>

namespace {

// Stream type ids of the Qt 4.8 format.
enum StoredType : quint32 {
    Invalid = 0, Bool = 1, Int = 2, UInt = 3, LongLong = 4, ULongLong = 5, Double = 6, Char = 7,
    VariantMap = 8, VariantList = 9, String = 10, StringList = 11, ByteArray = 12, BitArray = 13,
    Date = 14, Time = 15, DateTime = 16, Rect = 19, RectF = 20, Size = 21, SizeF = 22, Line = 23,
    LineF = 24, Point = 25, PointF = 26, VariantHash = 28, Font = 64, Brush = 66, Color = 67, Palette = 68,
    Polygon = 71, Pen = 77, Matrix = 80, Transform = 81, UserType = 127, Long = 129, Short = 130,
    Char8 = 131, ULong = 132, UShort = 133, UChar = 134, Float = 135,
};

// Lists and maps nest by recursion, so this bounds the call stack a damaged resource can use.
constexpr int kMaxDepth = 32;
constexpr qint64 kColorBytes = 11;       // colour model, alpha, red, green, blue, pad
constexpr qint64 kTransformBytes = 72;   // nine doubles
// QDataStream writes this length for a null string or byte array, with no bytes after it.
constexpr quint32 kNullLength = 0xffffffffu;

// A cursor over the stored bytes that only walks them.
class Walker
{
public:
    // Keeps a bare pointer into `bytes`, which must outlive the walker and stay unchanged.
    Walker(const QByteArray &bytes, qint64 pos)
        : m_data(bytes.constData())
        , m_size(bytes.size())
        , m_pos(pos)
    {
    }

    qint64 left() const { return m_size - m_pos; }
    bool skip(qint64 n)
    {
        // A negative length is refused too; brush() relies on this for an unknown gradient type.
        if (n < 0 || n > left())
            return false;
        m_pos += n;
        return true;
    }
    bool u8(quint8 *v)
    {
        if (left() < 1)
            return false;
        *v = quint8(m_data[m_pos++]);
        return true;
    }
    bool u32(quint32 *v)
    {
        if (left() < 4)
            return false;
        // QDataStream stores numbers with the high byte first: 00 00 01 02 is 258.
        const auto *p = reinterpret_cast<const uchar *>(m_data + m_pos);
        *v = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        m_pos += 4;
        return true;
    }
    // A count of elements of at least `minBytes` each that fits in what is left.
    bool count(quint32 *n, qint64 minBytes)
    {
        // The product is taken in 64 bits, so a count near 0xffffffff cannot wrap to a small size.
        // Three elements of 8 bytes need 24 bytes left.
        return u32(n) && qint64(*n) * minBytes <= left();
    }
    bool text(bool bytesOnly = false)
    {
        quint32 length = 0;
        if (!u32(&length))
            return false;
        if (length == kNullLength)
            return true;
        // A string is stored as UTF-16, two bytes a unit, so an odd length is damage; a byte array
        // may have any length.
        if (!bytesOnly && (length & 1))
            return false;
        return skip(length);
    }
    bool name(QByteArray *out)
    {
        quint32 length = 0;
        // The length is checked before the copy, so a damaged one allocates nothing.
        if (!u32(&length) || length == kNullLength || qint64(length) > left())
            return false;
        *out = QByteArray(m_data + m_pos, int(length));
        m_pos += length;
        return true;
    }
    bool variant(int depth);

private:
    bool brush();
    bool pen();

    const char *m_data;
    qint64 m_size;
    qint64 m_pos;
};

bool Walker::brush()
{
    quint8 style = 0;
    if (!u8(&style) || !skip(kColorBytes))
        return false;
    // A texture brush carries a picture, which the walker cannot measure.
    if (style == Qt::TexturePattern)
        return false;
    if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
        || style == Qt::ConicalGradientPattern) {
        quint32 type = 0;
        quint32 stops = 0;
        // A stop is a position and a colour, 8 + 11 = 19 bytes, so two stops need 38 bytes left.
        if (!u32(&type) || !skip(12) || !count(&stops, 8 + kColorBytes) || !skip(qint64(stops) * (8 + kColorBytes)))
            return false;
        // Linear holds two points (four doubles), radial two points and a radius (five), conical a
        // point and an angle (three). Another type gives -1, which skip() refuses.
        const qint64 geometry = type == 0 ? 32 : type == 1 ? 40 : type == 2 ? 24 : -1;
        if (!skip(geometry))
            return false;
    }
    return skip(kTransformBytes);
}

bool Walker::pen()
{
    quint32 dashes = 0;
    // The parts stand in stream order and each moves the position for the next, so they must not
    // be reordered.
    return skip(2 + 1 + 8) && brush() && skip(8) && count(&dashes, 8) && skip(qint64(dashes) * 8) && skip(8);
}

bool Walker::variant(int depth)
{
    if (depth > kMaxDepth)
        return false;
    quint32 type = 0;
    // The null flag is passed over, not tested: the stream holds a value's bytes even when it is
    // null.
    if (!u32(&type) || !skip(1))   // type id, null flag
        return false;
    quint32 n = 0;
    switch (type) {
    case Invalid:
        // In this format an invalid variant is still followed by a string.
        return text();
    case Bool: case Char8: case UChar:
        return skip(1);
    case Char: case Short: case UShort:
        return skip(2);
    case Int: case UInt: case Date: case Time:
        return skip(4);
    case LongLong: case ULongLong: case Double: case Long: case ULong: case Float: case Size: case Point:
        // At its default precision QDataStream writes a float as a double, so it takes eight bytes
        // too.
        return skip(8);
    case DateTime:
        return skip(9);
    case Rect: case SizeF: case Line: case PointF:
        return skip(16);
    case RectF: case LineF:
        return skip(32);
    case Matrix:
        return skip(48);
    case Transform:
        return skip(kTransformBytes);
    case Color:
        return skip(kColorBytes);
    case String:
        return text();
    case ByteArray:
        return text(true);
    case BitArray:
        // Bits are rounded up to whole bytes: 9 bits take (9 + 7) / 8 = 2.
        return u32(&n) && skip((qint64(n) + 7) / 8);
    case StringList:
        // Even an empty string takes its four length bytes.
        if (!count(&n, 4))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!text())
                return false;
        }
        return true;
    case VariantList:
        // A variant takes at least its type id and null flag, five bytes.
        if (!count(&n, 5))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!variant(depth + 1))
                return false;
        }
        return true;
    case VariantMap: case VariantHash:
        // A pair takes at least a key's length and a variant's head, 4 + 5 = 9 bytes.
        if (!count(&n, 9))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!text() || !variant(depth + 1))
                return false;
        }
        return true;
    case Font:
        return text() && skip(28);
    case Brush:
        return brush();
    case Palette:
        // Three colour groups of the twenty roles a Qt 4.8 stream holds, each a brush.
        for (int i = 0; i < 3 * 20; ++i) {
            if (!brush())
                return false;
        }
        return true;
    case Pen:
        return pen();
    case Polygon:
        return count(&n, 8) && skip(qint64(n) * 8);
    case UserType: {
        // Qt 4 had QPolygonF only as a user type.
        QByteArray typeName;
        // Qt stores the type name with its closing zero, so sizeof (10 bytes) is compared, not the
        // 9 letters.
        return name(&typeName) && typeName == QByteArray("QPolygonF", sizeof "QPolygonF") && count(&n, 16)
            && skip(qint64(n) * 16);
    }
    default:
        // The length of an unknown type cannot be told, so nothing after it could be found either.
        return false;
    }
}

} // namespace

// The buffer points at the object's own copy in m_bytes, so m_bytes must stay declared before
// m_buffer.
ResourceStream::ResourceStream(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_buffer(&m_bytes)
{
    m_buffer.open(QIODevice::ReadOnly);
    m_in.setDevice(&m_buffer);
    setProjectStreamVersion(m_in);
}

bool ResourceStream::readVariant(QVariant *value)
{
    Walker walker(m_bytes, m_buffer.pos());
    if (!walker.variant(0))
        return false;
    m_in >> *value;
    return m_in.status() == QDataStream::Ok;
}

bool ResourceStream::readString(QString *value)
{
    Walker walker(m_bytes, m_buffer.pos());
    if (!walker.text())
        return false;
    m_in >> *value;
    return m_in.status() == QDataStream::Ok;
}

bool ResourceStream::readInt(qint32 *value)
{
    // A fixed size needs no walker, only enough bytes left.
    if (m_buffer.bytesAvailable() < 4)
        return false;
    m_in >> *value;
    return m_in.status() == QDataStream::Ok;
}
