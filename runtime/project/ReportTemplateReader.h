#ifndef REPORTTEMPLATEREADER_H
#define REPORTTEMPLATEREADER_H

#include "ReportTemplate.h"

#include <QByteArray>

class QDataStream;

// Reads a report template from its stored bytes: zlib-compressed in Qt's
// form (4-byte length, then zlib data) or, when that does not uncompress,
// as stored. The data version read first decides the optional fields of the
// records that follow and travels with the reader, never in a process-wide
// setting. A list count larger than the bytes left is refused; a cut stream
// keeps every record read whole before the cut.
class ReportTemplateReader
{
public:
    explicit ReportTemplateReader(const QByteArray &stored);

    // False when the stream was cut or damaged; `out` then holds what was whole.
    bool read(ReportTemplate *out);

    // Whether a history record of that data version carries the trailing
    // two bytes and text.
    static bool hasHistoryTrailer(const ShortVersionInfo &version);
    // Whether background colours of that data version are stored without alpha.
    static bool forcesOpaqueBackground(const ShortVersionInfo &version);

private:
    bool readCell(QDataStream &in, ReportCellDefinition *cell) const;
    bool readHistory(QDataStream &in, HistoryCellDefinition *area) const;
    template <typename T, typename ReadOne>
    bool readList(QDataStream &in, QList<T> *list, int minimumBytes, ReadOne readOne) const;

    QByteArray m_bytes;
    ShortVersionInfo m_version;
};

#endif
