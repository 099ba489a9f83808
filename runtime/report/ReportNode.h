#ifndef REPORTNODE_H
#define REPORTNODE_H

#include <QByteArray>
#include <QList>
#include <QString>

// One node of a cell's expression or a history cell's condition, as stored
// in the project's ReportCell / HistoryCell NodeData.
struct ReportNode
{
    enum Type { Literal = 1, Tag = 2, Cell = 3 };
    qint8 type = 0;
    QString text;

    // A qint32 count, then (qint8 type, QString text) per node; a cut or
    // damaged list gives the nodes read whole.
    static QList<ReportNode> readList(const QByteArray &data);
};

#endif
