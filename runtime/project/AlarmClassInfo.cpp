/*
 * Converts alarm classes and alarm names between lists and byte streams. The streams have no
 * leading count: records follow each other until the bytes run out, so reader and writer must
 * agree on the order and width of every field. Both readers keep the whole records before the
 * first damaged one and report the damage through an optional flag.
 */
#include "AlarmClassInfo.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>

bool AlarmClassInfo::operator==(const AlarmClassInfo &o) const
{
    // The built-in == on arrays would compare addresses, so the colours are compared one by one.
    for (int i = 0; i < 4; ++i) {
        if (colours[i] != o.colours[i])
            return false;
    }
    return beepUntilAcknowledged == o.beepUntilAcknowledged && classId == o.classId && alarmLogId == o.alarmLogId
        && name == o.name && raisedText == o.raisedText && goneText == o.goneText
        && acknowledgedText == o.acknowledgedText;
}

QList<AlarmClassInfo> AlarmClassInfo::readList(const QByteArray &bytes, bool *damaged)
{
    QList<AlarmClassInfo> classes;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    bool ok = true;
    // The end is looked for only between records. Empty input therefore gives an empty list
    // without damage, while bytes that run out inside a record count as damage.
    while (ok && !in.atEnd()) {
        AlarmClassInfo c;
        quint8 beep = 0;
        ok = BoundedStream::readOne(in, &c.classId) && BoundedStream::readOne(in, &c.name);
        if (ok) {
            in >> beep;
            // The beep byte is read with the plain operator, so the stream status has to be
            // checked by hand before going on.
            ok = in.status() == QDataStream::Ok && BoundedStream::readOne(in, &c.alarmLogId);
        }
        for (int i = 0; ok && i < 4; ++i)
            ok = BoundedStream::readOne(in, &c.colours[i]);
        ok = ok && BoundedStream::readOne(in, &c.raisedText) && BoundedStream::readOne(in, &c.goneText)
            && BoundedStream::readOne(in, &c.acknowledgedText);
        if (ok) {
            c.beepUntilAcknowledged = beep != 0;
            classes.append(c);
        }
    }
    if (damaged)
        *damaged = !ok;
    return classes;
}

QByteArray AlarmClassInfo::writeList(const QList<AlarmClassInfo> &classes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const AlarmClassInfo &c : classes) {
        // This order is the one readList expects; a field moved here alone would shift everything
        // read after it.
        out << qint32(c.classId) << c.name << quint8(c.beepUntilAcknowledged ? 1 : 0) << qint32(c.alarmLogId);
        for (const QString &colour : c.colours)
            out << colour;
        out << c.raisedText << c.goneText << c.acknowledgedText;
    }
    return bytes;
}

QList<AlarmNameRecord> AlarmNameRecord::readList(const QByteArray &bytes, bool *damaged)
{
    QList<AlarmNameRecord> names;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    bool ok = true;
    // Two whole records followed by half a third give two names and set the damaged flag.
    while (ok && !in.atEnd()) {
        AlarmNameRecord r;
        ok = BoundedStream::readOne(in, &r.id) && BoundedStream::readOne(in, &r.text);
        if (ok)
            names.append(r);
    }
    if (damaged)
        *damaged = !ok;
    return names;
}

QByteArray AlarmNameRecord::writeList(const QList<AlarmNameRecord> &names)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const AlarmNameRecord &r : names)
        out << qint32(r.id) << r.text;
    return bytes;
}
