#include "ReportNode.h"

#include "StreamVersion.h"

#include <QDataStream>

QList<ReportNode> ReportNode::readList(const QByteArray &data)
{
    QList<ReportNode> nodes;
    QDataStream in(data);
    setProjectStreamVersion(in);
    qint32 count = 0;
    in >> count;
    // Each node takes at least five bytes: a damaged count reads no further.
    if (in.status() != QDataStream::Ok || count < 0 || qint64(count) * 5 > data.size())
        return nodes;
    for (qint32 i = 0; i < count; ++i) {
        ReportNode node;
        in >> node.type >> node.text;
        if (in.status() != QDataStream::Ok)
            break;
        nodes.append(node);
    }
    return nodes;
}
