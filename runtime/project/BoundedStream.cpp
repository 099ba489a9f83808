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

bool readOne(QDataStream &in, QStringList *value)
{
    QList<QString> list;
    if (!readOne(in, &list))
        return false;
    *value = QStringList(list);
    return true;
}

} // namespace BoundedStream
