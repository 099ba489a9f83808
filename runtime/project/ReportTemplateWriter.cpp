/*
 * Turns a report template into one compressed byte block. The fields go out in a fixed order with
 * no names or tags, so position alone carries the meaning, and the reading side has to take them
 * in the same sequence with the same integer widths. Every list is preceded by its count as a
 * qint32. The data version leads because it decides the shape of the history records at the end.
 */
#include "ReportTemplateWriter.h"

#include "ReportTemplateReader.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QVariant>

namespace {

void writeCell(QDataStream &out, const ReportCellDefinition &c)
{
    out << c.row << c.column << c.displayText << c.cellType << c.inputEnabled << c.writeEnabled << c.tagId
        << c.decimalsEnabled << c.decimals << c.dateTimeFormat << c.onOffEnabled << c.onText << c.offText
        << c.calculationKind << c.fixedFunction << c.startRow << c.startColumn << c.endRow << c.endColumn
        << c.expression << c.customExpression << qint32(c.styles.size());
    for (auto it = c.styles.cbegin(); it != c.styles.cend(); ++it) {
        const CellStyle &s = it.value();
        out << it.key() << s.family << s.pixelSize << s.bold << s.italic << s.underline << s.alignment
            << qint32(s.textColour) << qint32(s.backColour);
    }
}

void writeHistory(QDataStream &out, const HistoryCellDefinition &h, bool trailer)
{
    out << h.areaTag << h.groupNumber << h.firstRow << h.firstColumn << h.blockRows << h.blockColumns
        << h.orientation << h.refreshInterval << h.statistics << h.pagingButtons << h.sortTagId << h.ascending
        << h.timeColumnTagId << h.rangeKind << h.minutes << h.rangeSubKind << h.hour << h.monthTagId
        << h.monthValue << h.startTagId << h.endTagId << h.keptText;
    // The trailer sits between keptText and the column count, so if the two sides disagreed about
    // it, its bytes would be taken for that count.
    if (trailer)
        out << h.trailerBytes[0] << h.trailerBytes[1] << h.trailerText;
    out << qint32(h.columns.size());
    for (const HistoryColumn &c : h.columns)
        out << c.tagId << c.position << c.aggregate;
}

} // namespace

QByteArray ReportTemplateWriter::write(const ReportTemplate &t)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Has to come before the first value, since the stream version governs how Qt encodes types
    // such as QVariant.
    setProjectStreamVersion(out);
    out << QVariant(qlonglong(t.dataVersion.toULongLong()));
    out << t.caption << t.gridColour << t.rowCount << t.columnCount << t.spare1 << t.spare2 << t.cellFlag << t.spare3;
    out << qint32(t.rowHeights.size());
    for (qint32 h : t.rowHeights)
        out << h;
    out << qint32(t.columnWidths.size());
    for (qint32 w : t.columnWidths)
        out << w;
    out << qint32(t.cells.size());
    for (const ReportCellDefinition &c : t.cells)
        writeCell(out, c);
    out << qint32(t.spans.size());
    for (const CellSpan &s : t.spans)
        out << s.row << s.column << s.rowSpan << s.columnSpan;
    // The reader's own test is asked, so both sides settle the trailer alike; one answer serves
    // every record, as the version belongs to the whole template.
    const bool trailer = ReportTemplateReader::hasHistoryTrailer(t.dataVersion);
    out << qint32(t.history.size());
    for (const HistoryCellDefinition &h : t.history)
        writeHistory(out, h, trailer);
    return qCompress(data);
}
