#ifndef RESOURCESTREAM_H
#define RESOURCESTREAM_H

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QVariant>

// Reads the values of a screen resource (Qt 4.8 stream format) without
// trusting any count. Qt's own operators reserve whatever count a list,
// polygon, pen or gradient claims, so a damaged resource could end the
// program; here every value is first walked over its stored bytes, each
// count checked against the bytes left, and read by Qt only when it fits.
// Values of kinds a screen does not hold (pictures, regions, unknown user
// types) count as damage too.
class ResourceStream
{
public:
    explicit ResourceStream(const QByteArray &bytes);
    ResourceStream(const ResourceStream &) = delete;
    ResourceStream &operator=(const ResourceStream &) = delete;

    bool atEnd() const { return m_buffer.atEnd(); }
    // False when the stream is damaged from here on (nothing is read then).
    bool readVariant(QVariant *value);
    bool readString(QString *value);
    bool readInt(qint32 *value);
    // Where the reading stopped (offset in bytes), for diagnostics.
    qint64 position() const { return m_buffer.pos(); }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QDataStream m_in;
};

#endif
