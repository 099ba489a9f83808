#ifndef REPORTTESTSUPPORT_H
#define REPORTTESTSUPPORT_H

#include "ReportTagAccess.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>

// Tags of a report test: values and data types set by the test, writes recorded.
class FakeReportTags : public ReportTagAccess
{
public:
    QVariant value(int tagId) const override
    {
        QMutexLocker lock(&mutex);
        return values.value(tagId);
    }
    int dataType(int tagId) const override
    {
        QMutexLocker lock(&mutex);
        return tagId > 0 ? types.value(tagId, 0) : 0;
    }
    void write(int tagId, const QVariant &value) override
    {
        QMutexLocker lock(&mutex);
        writes.append({ tagId, value });
    }
    void set(int tagId, const QVariant &value, int type)
    {
        QMutexLocker lock(&mutex);
        values.insert(tagId, value);
        types.insert(tagId, type);
    }

    mutable QMutex mutex;
    QHash<int, QVariant> values;
    QHash<int, int> types;
    QList<QPair<int, QVariant>> writes;
};

// A grid of `rows` x `columns` plain cells, 50 x 20 report pixels each.
inline ReportTemplate gridTemplate(int rows, int columns)
{
    ReportTemplate t;
    t.gridColour = QStringLiteral("000000");
    t.rowCount = rows;
    t.columnCount = columns;
    for (int r = 0; r < rows; ++r)
        t.rowHeights.append(20);
    for (int c = 0; c < columns; ++c)
        t.columnWidths.append(50);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            ReportCellDefinition cell;
            cell.row = r;
            cell.column = c;
            t.cells.append(cell);
        }
    }
    return t;
}

#include "StreamVersion.h"

#include <QDataStream>

// The stored form of a template (data version 0.8.7.4: no optional history
// fields; cells without styles), compressed as the project keeps it.
inline QByteArray storedTemplate(const ReportTemplate &t)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << QVariant(qlonglong(ShortVersionInfo::make(0, 8, 7, 4).toULongLong()));
    out << t.caption << t.gridColour << t.rowCount << t.columnCount << qint32(0) << qint32(0) << t.cellFlag
        << qint32(1);
    out << qint32(t.rowHeights.size());
    for (qint32 h : t.rowHeights)
        out << h;
    out << qint32(t.columnWidths.size());
    for (qint32 w : t.columnWidths)
        out << w;
    out << qint32(t.cells.size());
    for (const ReportCellDefinition &c : t.cells) {
        out << c.row << c.column << c.displayText << c.cellType << c.inputEnabled << c.writeEnabled << c.tagId
            << c.decimalsEnabled << c.decimals << c.dateTimeFormat << c.onOffEnabled << c.onText << c.offText
            << c.calculationKind << c.fixedFunction << c.startRow << c.startColumn << c.endRow << c.endColumn
            << c.expression << c.customExpression << qint32(0);
    }
    out << qint32(t.spans.size());
    for (const CellSpan &s : t.spans)
        out << s.row << s.column << s.rowSpan << s.columnSpan;
    out << qint32(t.history.size());
    for (const HistoryCellDefinition &h : t.history) {
        out << h.areaTag << h.groupNumber << h.firstRow << h.firstColumn << h.blockRows << h.blockColumns
            << h.orientation << h.refreshInterval << h.statistics << h.pagingButtons << h.sortTagId << h.ascending
            << h.timeColumnTagId << h.rangeKind << h.minutes << h.rangeSubKind << h.hour << h.monthTagId
            << h.monthValue << h.startTagId << h.endTagId << h.keptText << qint32(0);
    }
    return qCompress(data);
}

#endif
