#include "BoundedStream.h"

namespace BoundedStream {

bool countFits(QDataStream &in, quint32 count, int minimumElementBytes)
{
    const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
    return qint64(count) <= left / qMax(1, minimumElementBytes);
}

bool fail(QDataStream &in)
{
    if (in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

bool readOne(QDataStream &in, int *value)
{
    qint32 v = 0;
    in >> v;
    *value = v;
    return in.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, bool *value)
{
    in >> *value;
    return in.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, QString *value)
{
    // Qt reads texts in steps of 1 MiB: a false length fails at the end of
    // the data instead of allocating it.
    in >> *value;
    return in.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, QPoint *value)
{
    qint32 x = 0;
    qint32 y = 0;
    in >> x >> y;
    *value = QPoint(x, y);
    return in.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, QFont *value)
{
    in >> *value;
    return in.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, QColor *value)
{
    if (in.version() < QDataStream::Qt_4_0) {
        in >> *value;   // a packed RGB word: nothing to refuse
        return in.status() == QDataStream::Ok;
    }
    qint8 spec = 0;
    quint16 fields[5] = {};   // alpha, red, green, blue, pad (or the extended values)
    in >> spec;
    for (quint16 &field : fields)
        in >> field;
    if (in.status() != QDataStream::Ok)
        return false;
    if (spec < QColor::Invalid || spec > QColor::ExtendedRgb)
        return fail(in);
    // Qt's own reader on the checked bytes keeps its handling of each spec.
    QByteArray checked;
    QDataStream out(&checked, QIODevice::WriteOnly);
    out.setVersion(in.version());
    out.setByteOrder(in.byteOrder());
    out << spec;
    for (quint16 field : fields)
        out << field;
    QDataStream replay(checked);
    replay.setVersion(in.version());
    replay.setByteOrder(in.byteOrder());
    replay >> *value;
    return replay.status() == QDataStream::Ok;
}

bool readOne(QDataStream &in, QStringList *value)
{
    QList<QString> list;
    if (!readOne(in, &list))
        return false;
    *value = QStringList(list);
    return true;
}

} // namespace BoundedStream
