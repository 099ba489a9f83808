#ifndef EXPRESSIONCELLITEM_H
#define EXPRESSIONCELLITEM_H

#include "ReportCellItemBasic.h"

#include <QScriptValue>
#include <QVector>

// A cell computed from tags, other cells and literal script text by the
// update thread's script engine, each evaluation in a context of its own.
class ExpressionCellItem : public ReportCellItemBasic
{
public:
    using ReportCellItemBasic::ReportCellItemBasic;

    bool compute(QScriptEngine &engine) override;
    void setNodes(const QList<ReportNode> &nodes) override;
    void registerDependencies(ReportTagDependents &tags, ReportCellDependents &cells) override;

private:
    bool showSingleNode(QScriptEngine &engine, int index);
    bool showResult(const QScriptValue &result);
    static QScriptValue evaluated(QScriptEngine &engine, const QString &script);

    QList<ReportNode> m_nodes;
    QVector<int> m_nodeIds; // per node: its tag id, its cell's (row << 16 | column), else -1
};

#endif
