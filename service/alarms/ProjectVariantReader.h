#ifndef PROJECTVARIANTREADER_H
#define PROJECTVARIANTREADER_H

#include <QVariant>

class QDataStream;

// Reads a QVariant of a project file (Qt 4.8 stream form) without trusting
// it: only the plain value types project files hold are accepted (numbers,
// bool, QChar, texts, byte arrays, dates and times, and lists, string lists,
// maps and hashes of them, nested at most kMaxDepth deep), and no container
// count may promise more elements than the bytes left could hold. Qt's own
// reading reserves whatever count the file claims, so a corrupt count would
// end the program instead of the reading.
class ProjectVariantReader
{
public:
    static constexpr int kMaxDepth = 16;

    ProjectVariantReader() = delete;

    // False (stream status ReadCorruptData or ReadPastEnd, *value invalid)
    // for anything else; the stream position is then unspecified.
    static bool read(QDataStream &in, QVariant *value);

private:
    static bool readValue(QDataStream &in, QVariant *value, int depth);
    static bool readList(QDataStream &in, QVariant *value, int depth);
    static bool readStringList(QDataStream &in, QVariant *value);
    template <typename Map>
    static bool readMap(QDataStream &in, QVariant *value, int depth);
    static bool readPlain(QDataStream &in, int type, QVariant *value);
    static bool countFits(QDataStream &in, quint32 count, int minimumElementBytes);
    static bool corrupt(QDataStream &in, QVariant *value);
};

#endif
