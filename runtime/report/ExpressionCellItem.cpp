#include "ExpressionCellItem.h"

#include "ReportManage.h"
#include "ReportTagAccess.h"

#include <QScriptContext>
#include <QScriptEngine>

QString ExpressionCellItem::evaluated(QScriptEngine &engine, const QString &script)
{
    // A context per evaluation keeps one cell's variables from the next.
    engine.pushContext();
    const QString result = engine.evaluate(script).toString();
    engine.popContext();
    if (engine.hasUncaughtException())
        engine.clearExceptions();
    return result;
}

QString ExpressionCellItem::singleNodeText(QScriptEngine &engine, const ReportNode &node) const
{
    switch (node.type) {
    case ReportNode::Tag: return manager()->tagAccess()->value(node.text.toInt()).toString();
    case ReportNode::Cell: return manager()->cellTextByLabel(node.text);
    default: return evaluated(engine, node.text);
    }
}

bool ExpressionCellItem::compute(QScriptEngine &engine)
{
    if (!manager())
        return false;
    if (m_nodes.size() == 1)
        return setCellText(singleNodeText(engine, m_nodes.first()), 0, false);
    QString script;
    for (const ReportNode &node : qAsConst(m_nodes)) {
        if (node.type == ReportNode::Literal) {
            script += node.text;
        } else if (node.type == ReportNode::Tag) {
            bool isNumber = false;
            const double value = manager()->tagAccess()->value(node.text.toInt()).toString().toDouble(&isNumber);
            if (!isNumber)
                return setCellText(QString(), -1, false);
            script += QString::number(value, 'g', 6);
        } else if (node.type == ReportNode::Cell) {
            bool isNumber = false;
            const double value = manager()->cellTextByLabel(node.text).toDouble(&isNumber);
            script += isNumber ? QString::number(value, 'g', 6) : QStringLiteral("0");
        }
    }
    // The script engine's "-Infinity" is shown as it stands: a negative
    // overflow is no positive one.
    return setCellText(evaluated(engine, script), 0, false);
}

void ExpressionCellItem::setNodes(const QList<ReportNode> &nodes)
{
    m_nodes = nodes;
}

void ExpressionCellItem::registerDependencies(ReportTagDependents &tags, ReportCellDependents &cells)
{
    for (const ReportNode &node : qAsConst(m_nodes)) {
        if (node.type == ReportNode::Tag) {
            const int tagId = node.text.toInt();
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
