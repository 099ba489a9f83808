#ifndef REMOTEDBPAGE_H
#define REMOTEDBPAGE_H

#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A question of the remote-database view to the link's thread: one page of
// the rows of a table whose DateTime lies from `start` to `end` (both
// included), and, with `withCount`, how many rows that range holds. The
// link answers every request with a RemoteDBPageAnswer of the same id.
struct RemoteDBPageRequest
{
    quint64 id = 0;
    QString table;
    QDateTime start;
    QDateTime end;
    int page = 0;
    int rowsPerPage = 100;
    bool newestFirst = false;
    bool withCount = true;
};

struct RemoteDBPageAnswer
{
    quint64 id = 0;
    // False when the link is down, the table is not one the server lists or
    // a statement failed: the view then shows nothing.
    bool ok = false;
    int rowCount = -1;          // with a count request
    QStringList columns;
    QVector<QVector<QVariant>> rows;
};

Q_DECLARE_METATYPE(RemoteDBPageRequest)
Q_DECLARE_METATYPE(RemoteDBPageAnswer)

#endif
