/*
 * Stores the reports of the description in the project's SQLite database. For each report,
 * writeReport fills a ReportTemplate from cells, spans and history areas, inserts its serialized
 * form into ReportList, then adds one ReportCell row per entry of "nodes". Tag references pass
 * through tagOf, which turns names into ids and absent references into -1. All rows share one
 * transaction, opened in ReportTableWriter::write, so a failure in any report leaves none of them
 * stored.
 */
#include "ReportTableWriter.h"

#include "JsonValues.h"
#include "LogConfigWriter.h"
#include "ReportTemplateWriter.h"
#include "StreamVersion.h"
#include "TagIdResolver.h"

#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using JsonValues::intOf;
using JsonValues::textOf;

namespace reporttables {

// IF NOT EXISTS lets the statements run on a database that already has these tables; their rows
// stay as they are.
const char *const kReportSchema[] = {
    "CREATE TABLE IF NOT EXISTS ReportList(Id INTEGER, StreamData BLOB)",
    "CREATE TABLE IF NOT EXISTS ReportCell(ReportId INTEGER, Label TEXT, NodeData BLOB)",
    "CREATE TABLE IF NOT EXISTS HistoryCell(ReportId INTEGER, Label TEXT, NodeData BLOB)",
};

ShortVersionInfo versionOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return ShortVersionInfo::make(0, 9, 0, 5);
    return ShortVersionInfo::make(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt());
}

QList<qint32> intsOf(const QJsonValue &value)
{
    QList<qint32> list;
    // An element that is not a number becomes 0 instead of being dropped, so the list keeps its
    // length and the callers' size checks still count positions.
    for (const QJsonValue &v : value.toArray())
        list.append(v.toInt());
    return list;
}

quint32 colourOf(const QJsonObject &o, const char *key, quint32 fallback)
{
    const QString text = textOf(o, key);
    // The result is laid out as 0xAARRGGBB. "#ff0000" has no alpha part and counts as opaque,
    // giving 0xFFFF0000; "#80ff0000" gives 0x80FF0000.
    return text.isEmpty() ? fallback : QColor(text).rgba();
}

bool tagOf(const TagIdResolver &resolver, const QJsonValue &value, int *tagId, QString *error)
{
    // A missing or null reference is valid and means no tag, so it yields -1 without asking the
    // resolver.
    if (value.isUndefined() || value.isNull()) {
        *tagId = -1;
        return true;
    }
    // Numbers are taken as ids without a check that the description has such a tag.
    if (value.isDouble()) {
        *tagId = value.toInt();
        return true;
    }
    return resolver.resolve(value, "report tag", tagId, error);
}

bool cellOf(const TagIdResolver &resolver, const QJsonObject &o, ReportCellDefinition *c, QString *error)
{
    c->row = intOf(o, "row");
    c->column = intOf(o, "column");
    // The type defaults to 1 when the key is missing, as does the calculation kind below. The
    // casts keep eight bits, so values have to lie within 0 to 255.
    c->cellType = quint8(o.value(QLatin1String("type")).toInt(1));
    c->inputEnabled = quint8(intOf(o, "input"));
    c->writeEnabled = quint8(intOf(o, "write"));
    if (!tagOf(resolver, o.value(QLatin1String("tag")), &c->tagId, error))
        return false;
    // Presence of the key is the switch, not its value: "decimals": 0 turns fixed decimals on with
    // no places, while leaving the key out turns them off.
    c->decimalsEnabled = o.contains(QLatin1String("decimals"));
    c->decimals = quint8(intOf(o, "decimals"));
    c->dateTimeFormat = quint8(intOf(o, "dateTimeFormat"));
    // One of the two texts is enough to turn the on/off display on; the other then comes from
    // textOf for a missing key.
    c->onOffEnabled = o.contains(QLatin1String("onText")) || o.contains(QLatin1String("offText"));
    c->onText = textOf(o, "onText");
    c->offText = textOf(o, "offText");
    c->calculationKind = quint8(o.value(QLatin1String("calculation")).toInt(1));
    c->fixedFunction = quint8(intOf(o, "function"));
    const QList<qint32> range = intsOf(o.value(QLatin1String("range")));
    // The order is start row, start column, end row, end column: [1, 2, 3, 2] covers rows 1 to 3
    // of column 2. A list of any other length leaves the definition's initial range untouched.
    if (range.size() == 4) {
        c->startRow = quint16(range.at(0));
        c->startColumn = quint16(range.at(1));
        c->endRow = quint16(range.at(2));
        c->endColumn = quint16(range.at(3));
    }
    c->expression = textOf(o, "expression");
    c->customExpression = textOf(o, "custom");
    const QJsonObject s = o.value(QLatin1String("style")).toObject();
    CellStyle style;
    style.family = s.value(QLatin1String("family")).toString(QStringLiteral("Droid Sans Fallback"));
    style.pixelSize = s.value(QLatin1String("pixelSize")).toInt(16);
    style.bold = intOf(s, "bold");
    style.alignment = s.value(QLatin1String("alignment")).toInt(int(Qt::AlignCenter));
    // The text colour is stored with its alpha byte cleared, so the default 0xFF000000 becomes 0.
    // The background below keeps its alpha, which lets a cell be translucent.
    style.textColour = colourOf(s, "textColour", 0xFF000000u) & 0x00FFFFFFu;
    style.backColour = colourOf(s, "backColour", 0xFFFFFFFFu);
    // The same style is stored twice, as the map's "default" entry and as the cell's own style; a
    // change to one has to be made before both copies are taken.
    c->styles.insert(QStringLiteral("default"), style);
    c->style = style;
    return true;
}

bool historyOf(const TagIdResolver &resolver, const QJsonObject &o, HistoryCellDefinition *h, QString *error)
{
    h->groupNumber = quint16(intOf(o, "group"));
    const QList<qint32> area = intsOf(o.value(QLatin1String("area")));
    // Unlike a cell's range, the last two numbers are sizes: [1, 0, 8, 4] starts at row 1, column
    // 0 and spans blocks of 8 rows and 4 columns.
    if (area.size() == 4) {
        h->firstRow = quint16(area.at(0));
        h->firstColumn = quint16(area.at(1));
        h->blockRows = quint16(area.at(2));
        h->blockColumns = quint16(area.at(3));
    }
    h->orientation = quint8(intOf(o, "orientation"));
    h->refreshInterval = quint16(intOf(o, "refresh"));
    h->statistics = quint8(intOf(o, "statistics"));
    h->pagingButtons = quint8(intOf(o, "buttons"));
    h->rangeKind = quint8(intOf(o, "rangeKind"));
    h->rangeSubKind = quint8(intOf(o, "rangeSubKind"));
    h->ascending = quint8(intOf(o, "ascending"));
    h->hour = quint8(intOf(o, "hour"));
    h->minutes = o.value(QLatin1String("minutes")).toInt(60);
    h->monthValue = o.value(QLatin1String("month")).toInt(1);
    // Tags by name or id; -1 (the default) is none.
    const struct { const char *key; qint32 *target; } tagKeys[] = {
        { "sortTag", &h->sortTagId }, { "timeTag", &h->timeColumnTagId }, { "monthTag", &h->monthTagId },
        { "startTag", &h->startTagId }, { "endTag", &h->endTagId },
    };
    for (const auto &key : tagKeys) {
        const QJsonValue value = o.value(QLatin1String(key.key));
        // A missing key skips tagOf and keeps the definition's initial value, whereas an explicit
        // null is passed on and stores -1.
        if (!value.isUndefined() && !tagOf(resolver, value, key.target, error))
            return false;
    }
    for (const QJsonValue &value : o.value(QLatin1String("columns")).toArray()) {
        // A column is the triple tag, position, aggregate. Missing trailing elements read as 0,
        // and a missing tag as -1, because QJsonArray::at gives an undefined value past the end.
        const QJsonArray column = value.toArray();
        HistoryColumn c;
        if (!tagOf(resolver, column.at(0), &c.tagId, error))
            return false;
        c.position = quint16(column.at(1).toInt());
        c.aggregate = quint8(column.at(2).toInt());
        h->columns.append(c);
    }
    return true;
}

bool nodeDataOf(const TagIdResolver &resolver, const QJsonArray &nodes, QByteArray *data, QString *error)
{
    QDataStream out(data, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The count comes first, then a type byte and a string per node. With "Counter" having id 7,
    // [[2, "Counter"], [1, "*2"]] is streamed as 2, then 2 "7", then 1 "*2".
    out << qint32(nodes.size());
    for (const QJsonValue &value : nodes) {
        const QJsonArray node = value.toArray();
        const int type = node.at(0).toInt();
        QString text = node.at(1).toVariant().toString();
        // Type 2 is a tag reference, and its id is stored as decimal text so that each node keeps
        // the same byte-plus-string layout.
        if (type == 2) {
            int tagId = -1;
            if (!tagOf(resolver, node.at(1), &tagId, error))
                return false;
            text = QString::number(tagId);
        }
        out << qint8(type) << text;
    }
    return true;
}

bool writeReport(QSqlDatabase &db, const TagIdResolver &resolver, const QJsonObject &o, QString *error)
{
    ReportTemplate t;
    const int id = intOf(o, "id");
    t.dataVersion = versionOf(textOf(o, "version"));
    t.gridColour = o.value(QLatin1String("gridColour")).toString(QStringLiteral("000000"));
    t.rowHeights = intsOf(o.value(QLatin1String("rowHeights")));
    t.columnWidths = intsOf(o.value(QLatin1String("columnWidths")));
    // The grid size follows from the two lists, so a report needs one height per row and one width
    // per column; there is no separate count to keep in step.
    t.rowCount = t.rowHeights.size();
    t.columnCount = t.columnWidths.size();
    for (const QJsonValue &value : o.value(QLatin1String("cells")).toArray()) {
        ReportCellDefinition cell;
        if (!cellOf(resolver, value.toObject(), &cell, error))
            return false;
        t.cells.append(cell);
    }
    for (const QJsonValue &value : o.value(QLatin1String("spans")).toArray()) {
        const QList<qint32> s = intsOf(value);
        // A span without exactly four numbers is left out and does not fail the report.
        if (s.size() == 4)
            t.spans.append({ s.at(0), s.at(1), s.at(2), s.at(3) });
    }
    for (const QJsonValue &value : o.value(QLatin1String("history")).toArray()) {
        HistoryCellDefinition area;
        if (!historyOf(resolver, value.toObject(), &area, error))
            return false;
        t.history.append(area);
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO ReportList(Id,StreamData) VALUES(?,?)"));
    query.addBindValue(id);
    // The template is complete at this point: cells, spans and history areas added to t after this
    // call would not reach the stored stream.
    query.addBindValue(ReportTemplateWriter::write(t));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    const QJsonObject nodes = o.value(QLatin1String("nodes")).toObject();
    // The key is stored as the Label unchanged, for instance "3 x 1"; it is not compared with the
    // cells above.
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        QByteArray data;
        if (!nodeDataOf(resolver, it.value().toArray(), &data, error))
            return false;
        QSqlQuery cell(db);
        cell.prepare(QStringLiteral("INSERT INTO ReportCell(ReportId,Label,NodeData) VALUES(?,?,?)"));
        cell.addBindValue(id);
        cell.addBindValue(it.key());
        cell.addBindValue(data);
        if (!cell.exec()) {
            *error = cell.lastError().text();
            return false;
        }
    }
    return true;
}

bool writeReportTables(QSqlDatabase &db, const QJsonObject &description, QString *error)
{
    for (const char *statement : kReportSchema) {
        QSqlQuery query(db);
        if (!query.exec(QLatin1String(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }
    // One resolver built from the whole description serves all reports, so each of them can refer
    // to any of its tags.
    const TagIdResolver resolver(description);
    for (const QJsonValue &value : description.value(QLatin1String("reports")).toArray()) {
        if (!writeReport(db, resolver, value.toObject(), error))
            return false;
    }
    return true;
}

} // namespace reporttables

bool ReportTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                              QString *error)
{
    // Without the key the database is not even opened. An empty "reports" array does go on, and
    // creates the tables without rows.
    if (!description.contains(QLatin1String("reports")))
        return true;
    // The UUID gives each call its own connection name; addDatabase would replace an existing
    // connection of the same name.
    const QString name = QStringLiteral("ReportTableWriter-") + QUuid::createUuid().toString();
    QString failure;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(LogConfigWriter::DatabaseName)));
        // Without the commit at the end of the chain, closing the connection rolls back the
        // created tables and the inserted rows.
        ok = db.open() && db.transaction() && reporttables::writeReportTables(db, description, &failure) && db.commit();
        if (!db.isOpen())
            failure = db.lastError().text();
        db.close();
    }
    // db has to go out of scope first, since Qt warns and breaks remaining handles when a
    // connection in use is removed.
    QSqlDatabase::removeDatabase(name);
    return ok || failWith(error, QStringLiteral("cannot write the reports: %1").arg(failure));
}
