#ifndef REPORTTESTSUPPORT_H
#define REPORTTESTSUPPORT_H

#include "ReportTagAccess.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>

// Tags of a report test: values and data types set by the test, writes
// recorded, the group log a file of the test's own.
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
    void writeStatus(int tagId, const QVariant &value) override
    {
        QMutexLocker lock(&mutex);
        statusWrites.append({ tagId, value });
    }
    QString groupLogFile(int) const override
    {
        QMutexLocker lock(&mutex);
        return logFile;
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
    QList<QPair<int, QVariant>> statusWrites;
    QString logFile;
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

#include "ReportTemplateWriter.h"

// The stored form of a template at data version 0.8.7.4 (no optional history fields).
inline QByteArray storedTemplate(ReportTemplate t)
{
    t.dataVersion = ShortVersionInfo::make(0, 8, 7, 4);
    return ReportTemplateWriter::write(t);
}

#endif
