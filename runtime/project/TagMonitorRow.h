#ifndef TAGMONITORROW_H
#define TAGMONITORROW_H

#include <QByteArray>
#include <QList>
#include <QString>

// One row of a tag monitor: its texts and the pictures of its two states
// (index 0 "off", 1 "on"), and the "tagMonitorData" bytes they are kept in.
struct TagMonitorStatus
{
    qint8 state = 0;
    QString picture;
};

struct TagMonitorRow
{
    QString description;
    QString address;
    QList<TagMonitorStatus> statuses;

    // False (no rows, a debug line) unless every row reads whole with its
    // two statuses and nothing is left over.
    static bool read(const QByteArray &bytes, QList<TagMonitorRow> *rows);
    static QByteArray write(const QList<TagMonitorRow> &rows);
};

#endif
