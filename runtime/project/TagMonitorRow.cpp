/*
 * Converts tag monitor rows to and from a byte block made of a version variant, a row count and
 * the rows. read() steps over the version, whose value does not affect the layout, checks the
 * count and then takes row after row; one failure anywhere empties the result. write() emits the
 * same sequence.
 */
#include "TagMonitorRow.h"

#include "BoundedStream.h"
#include "PanelDebug.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QVariant>

namespace {

// QVariant type ids of a Qt 4.8 stream the data version comes as.
constexpr quint32 kMonitorIntType = 2;
constexpr quint32 kMonitorUIntType = 3;
constexpr quint32 kMonitorULongLongType = 5;
// Two empty texts and two statuses of a byte and an empty text.
constexpr int kSmallestRowBytes = 4 + 4 + 2 * (1 + 4);

bool skipVersion(QDataStream &in)
{
    // A QVariant is stored as a 32-bit type id, a null flag byte and the value, so the type tells
    // how many bytes to step over; types other than these three are refused.
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (type == kMonitorULongLongType) {
        quint64 packed = 0;
        in >> packed;
    } else if (type == kMonitorIntType || type == kMonitorUIntType) {
        qint32 old = 0;
        in >> old;
    } else {
        return BoundedStream::fail(in);
    }
    return in.status() == QDataStream::Ok;
}

bool readRow(QDataStream &in, TagMonitorRow *row)
{
    if (!BoundedStream::readOne(in, &row->description) || !BoundedStream::readOne(in, &row->address))
        return false;
    for (int i = 0; i < 2; ++i) {
        TagMonitorStatus status;
        in >> status.state;
        if (in.status() != QDataStream::Ok || !BoundedStream::readOne(in, &status.picture))
            return false;
        row->statuses.append(status);
    }
    return true;
}

} // namespace

bool TagMonitorRow::read(const QByteArray &bytes, QList<TagMonitorRow> *rows)
{
    rows->clear();
    QDataStream in(bytes);
    in.setVersion(kProjectStreamVersion);
    qint32 count = 0;
    bool whole = skipVersion(in);
    if (whole) {
        in >> count;
        // The smallest row takes 4 + 4 + 2 * (1 + 4) = 18 bytes, so a count of 10 needs at least
        // 180 left.
        whole = in.status() == QDataStream::Ok && count >= 0
            && BoundedStream::countFits(in, quint32(count), kSmallestRowBytes);
    }
    for (qint32 i = 0; whole && i < count; ++i) {
        TagMonitorRow row;
        whole = readRow(in, &row);
        // A row that failed part way is appended too, and the clear below removes it.
        rows->append(row);
    }
    // Rows of another number of statuses misalign the rest: all is refused.
    if (!whole || !in.atEnd()) {
        PANEL_DEBUG << "tagMonitorData does not read whole:" << bytes.size() << "bytes, no rows shown";
        rows->clear();
        return false;
    }
    return true;
}

QByteArray TagMonitorRow::write(const QList<TagMonitorRow> &rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kProjectStreamVersion);
    out << QVariant(qulonglong(VERSION_1_4_0_76.toULongLong())) << qint32(rows.size());
    for (const TagMonitorRow &row : rows) {
        out << row.description << row.address;
        // No status count is stored, so each row must hold exactly two statuses for read() to
        // accept the bytes.
        for (const TagMonitorStatus &status : row.statuses)
            out << status.state << status.picture;
    }
    return bytes;
}
