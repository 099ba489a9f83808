/*
 * Unpacks a stored report template and fills a ReportTemplate from it. The constructor settles
 * which bytes to parse; read then takes the version, the fixed header and five lists: row heights,
 * column widths, cells, spans and history areas. All lists go through readList, which checks the
 * count before reading elements. The version is kept in m_version because readCell and readHistory
 * decide by it, so it has to be set before the lists are read.
 */
#include "ReportTemplateReader.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QVariant>

namespace {

// Smallest stored sizes, so that a damaged count is refused before reading.
constexpr int kCellBytes = 53;
// Counts the fixed fields, 4 bytes for the empty text and 4 for the column count; the optional
// trailer is not included, as older versions lack it.
constexpr int kHistoryBytes = 59;
constexpr int kColumnBytes = 7;
constexpr int kSpanBytes = 16;
// Two empty texts of 4 bytes (language and family) and seven 32-bit numbers: 8 + 28 = 36.
constexpr int kFontBytes = 36;

bool ok(const QDataStream &in) { return in.status() == QDataStream::Ok; }

// Takes exactly one byte from the stream whatever the width of the target type, so a field's type
// can change without moving the reads after it.
template <typename T>
void readByte(QDataStream &in, T *value)
{
    quint8 byte = 0;
    in >> byte;
    *value = T(byte);
}

void readStyle(QDataStream &in, CellStyle *style)
{
    qint32 text = 0;
    qint32 back = 0;
    in >> style->family >> style->pixelSize >> style->bold >> style->italic >> style->underline
       >> style->alignment >> text >> back;
    // The colours are stored as signed numbers; the cast keeps their bits, so -1 becomes
    // 0xFFFFFFFF.
    style->textColour = quint32(text);
    style->backColour = quint32(back);
}

} // namespace

ReportTemplateReader::ReportTemplateReader(const QByteArray &stored)
{
    // A stored stream starts with the version variant's type (0, 0, 0, 4 or 5)
    // and its null flag; a compressed one has the zlib header after the length.
    const bool compressed = stored.size() > 6 && quint8(stored.at(4)) == 0x78;
    m_bytes = compressed ? qUncompress(stored) : QByteArray();
    // qUncompress returns an empty array on failure, in which case the stored bytes are parsed as
    // they are.
    if (m_bytes.isEmpty())
        m_bytes = stored;
}

bool ReportTemplateReader::hasHistoryTrailer(const ShortVersionInfo &version)
{
    return (version > ShortVersionInfo::make(0, 8, 8, 22) && version < ShortVersionInfo::make(0, 8, 9, 0))
        || version > ShortVersionInfo::make(0, 9, 0, 4);
}

bool ReportTemplateReader::forcesOpaqueBackground(const ShortVersionInfo &version)
{
    return version <= ShortVersionInfo::make(0, 8, 7, 3);
}

template <typename T, typename ReadOne>
bool ReportTemplateReader::readList(QDataStream &in, QList<T> *list, int minimumBytes, ReadOne readOne) const
{
    list->clear();
    qint32 count = 0;
    in >> count;
    if (!ok(in))
        return false;
    // With 16 bytes per span, a count of 1000 is refused unless 16000 bytes are left, so a damaged
    // count cannot start a huge loop.
    if (count < 0 || !BoundedStream::countFits(in, quint32(count), minimumBytes))
        return BoundedStream::fail(in);
    for (qint32 i = 0; i < count; ++i) {
        T element;
        if (!readOne(in, &element))
            return false; // the cut element is left out
        list->append(element);
    }
    return true;
}

bool ReportTemplateReader::read(ReportTemplate *out)
{
    // The id is not in the stream, so it is carried across the reset that clears old contents.
    const int reportId = out->reportId;
    *out = ReportTemplate();
    out->reportId = reportId;
    QDataStream in(m_bytes);
    setProjectStreamVersion(in);
    QVariant version;
    in >> version;
    if (!ok(in))
        return false;
    // A 64-bit variant holds the packed version; other types are left to fromVariant.
    m_version = (version.type() == QVariant::LongLong || version.type() == QVariant::ULongLong)
        ? ShortVersionInfo::fromULongLong(version.toULongLong())
        : ShortVersionInfo::fromVariant(version);
    out->dataVersion = m_version;
    in >> out->caption >> out->gridColour >> out->rowCount >> out->columnCount >> out->spare1 >> out->spare2
       >> out->cellFlag >> out->spare3;
    if (!ok(in))
        return false;
    const auto readInt = [](QDataStream &s, qint32 *v) { s >> *v; return ok(s); };
    if (!readList(in, &out->rowHeights, 4, readInt) || !readList(in, &out->columnWidths, 4, readInt))
        return false;
    if (!readList(in, &out->cells, kCellBytes,
                  [this](QDataStream &s, ReportCellDefinition *c) { return readCell(s, c); }))
        return false;
    if (!readList(in, &out->spans, kSpanBytes, [](QDataStream &s, CellSpan *span) {
            s >> span->row >> span->column >> span->rowSpan >> span->columnSpan;
            return ok(s);
        }))
        return false;
    return readList(in, &out->history, kHistoryBytes,
                    [this](QDataStream &s, HistoryCellDefinition *h) { return readHistory(s, h); });
}

bool ReportTemplateReader::readCell(QDataStream &in, ReportCellDefinition *cell) const
{
    in >> cell->row >> cell->column >> cell->displayText;
    readByte(in, &cell->cellType);
    readByte(in, &cell->inputEnabled);
    readByte(in, &cell->writeEnabled);
    in >> cell->tagId;
    readByte(in, &cell->decimalsEnabled);
    readByte(in, &cell->decimals);
    readByte(in, &cell->dateTimeFormat);
    readByte(in, &cell->onOffEnabled);
    in >> cell->onText >> cell->offText;
    readByte(in, &cell->calculationKind);
    readByte(in, &cell->fixedFunction);
    in >> cell->startRow >> cell->startColumn >> cell->endRow >> cell->endColumn;
    in >> cell->expression >> cell->customExpression;
    // The many reads above are checked once here, since QDataStream keeps its first error.
    if (!ok(in))
        return false;
    qint32 fonts = 0;
    in >> fonts;
    if (!ok(in) || fonts < 0 || !BoundedStream::countFits(in, quint32(fonts), kFontBytes))
        return BoundedStream::fail(in);
    const bool opaque = forcesOpaqueBackground(m_version);
    for (qint32 i = 0; i < fonts; ++i) {
        QString language;
        CellStyle style;
        in >> language;
        readStyle(in, &style);
        if (!ok(in))
            return false;
        // Sets the alpha byte to full for old templates: 0x00FFFFFF becomes 0xFFFFFFFF.
        if (opaque)
            style.backColour |= 0xFF000000u;
        cell->styles.insert(language, style);
    }
    // QMap sorts by key, so this is the lowest language name, not the first one stored: with "fr"
    // stored before "de", the "de" style is taken. A cell without styles keeps the default one.
    if (!cell->styles.isEmpty())
        cell->style = cell->styles.first();
    return true;
}

bool ReportTemplateReader::readHistory(QDataStream &in, HistoryCellDefinition *area) const
{
    in >> area->areaTag >> area->groupNumber >> area->firstRow >> area->firstColumn >> area->blockRows
       >> area->blockColumns;
    readByte(in, &area->orientation);
    in >> area->refreshInterval;
    readByte(in, &area->statistics);
    readByte(in, &area->pagingButtons);
    in >> area->sortTagId;
    readByte(in, &area->ascending);
    in >> area->timeColumnTagId;
    readByte(in, &area->rangeKind);
    in >> area->minutes;
    readByte(in, &area->rangeSubKind);
    readByte(in, &area->hour);
    in >> area->monthTagId >> area->monthValue >> area->startTagId >> area->endTagId >> area->keptText;
    // The trailer sits before the column list. If its presence were misjudged, the column count
    // would be read from the wrong bytes.
    if (hasHistoryTrailer(m_version)) {
        area->hasTrailer = true;
        in >> area->trailerBytes[0] >> area->trailerBytes[1] >> area->trailerText;
    }
    if (!ok(in))
        return false;
    return readList(in, &area->columns, kColumnBytes, [](QDataStream &s, HistoryColumn *c) {
        qint32 tag = 0;
        quint16 position = 0;
        quint8 aggregate = 0;
        s >> tag >> position >> aggregate;
        c->tagId = tag;
        c->position = position;
        c->aggregate = aggregate;
        return ok(s);
    });
}
