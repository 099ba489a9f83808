#ifndef EXPRESSIONCELLITEM_H
#define EXPRESSIONCELLITEM_H

#include "ReportCellItemBasic.h"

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
    QString singleNodeText(QScriptEngine &engine, const ReportNode &node) const;
    static QString evaluated(QScriptEngine &engine, const QString &script);

    QList<ReportNode> m_nodes;
};

#endif
