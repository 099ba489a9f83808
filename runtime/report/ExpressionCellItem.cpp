/*
 * Computes a report cell from a list of literal, tag and cell nodes. setNodes() comes first and
 * resolves the references into m_nodeIds, which runs parallel to m_nodes. compute() then shows a
 * single node directly, or joins several into one script with the current values written in and
 * lets the script engine evaluate it. registerDependencies() enters the cell under the tags and
 * cells it reads.
 */
#include "ExpressionCellItem.h"

#include "ReportManage.h"
#include "ReportTagAccess.h"

#include <QScriptContext>
#include <QScriptEngine>

#include <cmath>

namespace {

// A tag value as a number, as its text would read; a value held as a number
// is taken as it stands, with no trip through its text.
bool numberOf(const QVariant &value, double *number)
{
    // The cast is needed because type() returns QVariant's own enum while the cases are QMetaType
    // values.
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *number = value.toDouble();
        if (std::isfinite(*number))
            return true;
        break;
    default: break;
    }
    bool isNumber = false;
    *number = value.toString().toDouble(&isNumber);
    return isNumber;
}

bool heldAsNumber(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

} // namespace

QScriptValue ExpressionCellItem::evaluated(QScriptEngine &engine, const QString &script)
{
    // A context per evaluation keeps one cell's variables from the next.
    engine.pushContext();
    // When the script throws, evaluate() returns the thrown value, so the error's text ends up in
    // the cell. The exception is cleared below so that it does not linger in the shared engine.
    const QScriptValue result = engine.evaluate(script);
    engine.popContext();
    if (engine.hasUncaughtException())
        engine.clearExceptions();
    return result;
}

bool ExpressionCellItem::showResult(const QScriptValue &result)
{
    // A finite number goes as the number; anything else, "-Infinity"
    // included, as the engine's text.
    if (result.isNumber()) {
        const double number = result.toNumber();
        if (std::isfinite(number))
            return setCellNumber(number, 0);
    }
    return setCellText(result.toString(), 0, false);
}

// Without a calculation there is no need for a number: a text tag or text cell is shown as it
// stands, where compute() would blank the cell or put in 0.
bool ExpressionCellItem::showSingleNode(QScriptEngine &engine, int index)
{
    const ReportNode &node = m_nodes.at(index);
    switch (node.type) {
    case ReportNode::Tag: {
        const QVariant value = manager()->tagAccess()->value(m_nodeIds.at(index));
        return heldAsNumber(value) ? setCellNumber(value.toDouble(), 0) : setCellText(value.toString(), 0, false);
    }
    case ReportNode::Cell: return setCellText(manager()->cellTextByLabel(node.text), 0, false);
    default: return showResult(evaluated(engine, node.text));
    }
}

bool ExpressionCellItem::compute(QScriptEngine &engine)
{
    if (!manager())
        return false;
    if (m_nodes.size() == 1)
        return showSingleNode(engine, 0);
    // A tag holding 12.5 followed by the literal "*2" becomes the script "12.5*2", which shows 25.
    QString script;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ReportNode &node = m_nodes.at(i);
        if (node.type == ReportNode::Literal) {
            script += node.text;
        } else if (node.type == ReportNode::Tag) {
            double value = 0.0;
            // One tag without a numeric value empties the whole cell, and no script is run.
            if (!numberOf(manager()->tagAccess()->value(m_nodeIds.at(i)), &value))
                return setCellText(QString(), -1, false);
            // Six significant digits go into the script, so 1234567 is written as 1.23457e+06.
            script += QString::number(value, 'g', 6);
        } else if (node.type == ReportNode::Cell) {
            const int key = m_nodeIds.at(i);
            double value = 0.0;
            // Undoes the packing of setNodes(): 131075 gives row 2 and column 3. A reference that
            // did not parse has key -1 and, like a cell without a number, counts as 0.
            const bool isNumber
                = key >= 0 && manager()->cellNumber(key >> 16, key & 0xFFFF, &value);
            script += isNumber ? QString::number(value, 'g', 6) : QStringLiteral("0");
        }
    }
    // The script engine's "-Infinity" is shown as it stands: a negative
    // overflow is no positive one.
    return showResult(evaluated(engine, script));
}

void ExpressionCellItem::setNodes(const QList<ReportNode> &nodes)
{
    m_nodes = nodes;
    // Tag ids and cell places read once, not at every computation.
    m_nodeIds.clear();
    for (const ReportNode &node : nodes) {
        int id = -1;
        if (node.type == ReportNode::Tag) {
            id = node.text.toInt();
        } else if (node.type == ReportNode::Cell) {
            const QStringList parts = node.text.split(QLatin1Char('x'));
            const int row = parts.size() < 2 ? -1 : parts.at(0).trimmed().toInt();
            const int column = parts.size() < 2 ? -1 : parts.at(1).trimmed().toInt();
            // The row stops at 0x7FFF so that the shifted value stays a non-negative int and -1
            // remains free to mean "no place". "2x3" packs to 2 * 65536 + 3 = 131075.
            if (row >= 0 && row <= 0x7FFF && column >= 0 && column <= 0xFFFF)
                id = (row << 16) | column;
        }
        // Appended for literals too, as -1, because compute() uses the same index for both lists.
        m_nodeIds.append(id);
    }
}

void ExpressionCellItem::registerDependencies(ReportTagDependents &tags, ReportCellDependents &cells)
{
    for (const ReportNode &node : qAsConst(m_nodes)) {
        if (node.type == ReportNode::Tag) {
            const int tagId = node.text.toInt();
            // An expression may name the same tag twice; the check keeps this cell registered once
            // per tag, and the cell branch does likewise.
            if (tagId > 0 && !tags.contains(tagId, this))
                tags.insert(tagId, this);
        } else if (node.type == ReportNode::Cell) {
            const QStringList parts = node.text.split(QLatin1Char('x'));
            if (parts.size() < 2)
                continue;
            const quint32 key = keyOf(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt());
            if (!cells.contains(key, this))
                cells.insert(key, this);
        }
    }
}
