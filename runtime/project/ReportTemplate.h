#ifndef REPORTTEMPLATE_H
#define REPORTTEMPLATE_H

#include "ShortVersionInfo.h"

#include <QList>
#include <QMap>
#include <QString>

// The records of one report template, the compressed stream stored in
// ReportList.StreamData. ReportTemplateReader fills them; the report view,
// its manager and cells read them.

// One cell's text style.
struct CellStyle
{
    QString family;
    qint32 pixelSize = 0;
    qint32 bold = 0;
    qint32 italic = 0;
    qint32 underline = 0;
    qint32 alignment = 0;
    quint32 textColour = 0;   // RGB
    quint32 backColour = 0;   // ARGB, the top byte is the alpha
};

struct ReportCellDefinition
{
    qint32 row = 0;
    qint32 column = 0;
    QString displayText;
    quint8 cellType = 1;        // 2: a plain cell drawn with the fallback font
    quint8 inputEnabled = 0;    // the operator may edit the cell
    quint8 writeEnabled = 0;    // an edit goes to the cell's tag
    qint32 tagId = -1;
    quint8 decimalsEnabled = 0;
    quint8 decimals = 0;
    quint8 dateTimeFormat = 0;
    quint8 onOffEnabled = 0;
    QString onText;
    QString offText;
    quint8 calculationKind = 1; // 2 fixed, 3 custom, else an expression when one is given
    quint8 fixedFunction = 0;   // 0 sum, 1 average, 2 maximum, 3 minimum
    quint16 startRow = 1;       // 1-based, inclusive
    quint16 startColumn = 1;
    quint16 endRow = 1;
    quint16 endColumn = 1;
    QString expression;
    QString customExpression;
    CellStyle style;
    QMap<QString, CellStyle> styles; // by language name; "default" is the fallback

    quint32 key() const { return (quint32(row) << 16) | (quint32(column) & 0xFFFF); }
};

struct HistoryColumn
{
    qint32 tagId = 0;     // -1 the date-time column, 0 an empty column
    quint16 position = 0; // the grid column
    quint8 aggregate = 0;
};

// A block of cells that shows the rows of one group log, page by page.
struct HistoryCellDefinition
{
    qint32 areaTag = 0;
    quint16 groupNumber = 0;
    quint16 firstRow = 0;
    quint16 firstColumn = 0;
    quint16 blockRows = 0;
    quint16 blockColumns = 0;
    quint8 orientation = 0;     // 1: pages left and right
    quint16 refreshInterval = 0; // seconds, 0 none
    quint8 statistics = 0;      // 1: ignores pause requests and history queries
    quint8 pagingButtons = 0;
    qint32 sortTagId = -1;
    quint8 ascending = 0;
    qint32 timeColumnTagId = -1;
    quint8 rangeKind = 0;       // 0 all, 1 last minutes, 2 calendar period, 3 between two tags
    qint32 minutes = 60;
    quint8 rangeSubKind = 0;    // the calendar period code
    quint8 hour = 0;
    qint32 monthTagId = -1;
    qint32 monthValue = 1;
    qint32 startTagId = -1;
    qint32 endTagId = -1;
    QString keptText;
    bool hasTrailer = false;
    quint8 trailerBytes[2] = { 0, 0 };
    QString trailerText;
    QList<HistoryColumn> columns;
};

struct CellSpan
{
    qint32 row = 0;
    qint32 column = 0;
    qint32 rowSpan = 0;
    qint32 columnSpan = 0;
};

struct ReportTemplate
{
    int reportId = -1; // the id it was read for, not stored
    ShortVersionInfo dataVersion;
    QString caption;
    QString gridColour;
    qint32 rowCount = 0;
    qint32 columnCount = 0;
    qint32 spare1 = 0;
    qint32 spare2 = 0;
    qint8 cellFlag = 0; // non-zero: cells choose their style by language
    qint32 spare3 = 1;
    QList<qint32> rowHeights;
    QList<qint32> columnWidths;
    QList<ReportCellDefinition> cells;
    QList<CellSpan> spans;
    QList<HistoryCellDefinition> history;
};

#endif
