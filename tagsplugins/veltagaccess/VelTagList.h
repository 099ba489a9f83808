#ifndef VELTAGLIST_H
#define VELTAGLIST_H

#include "EipStackTypes.h"
#include "VelTagAccess.h"

#include <QByteArray>
#include <QVector>

class VelConnection;

// A tag list of the tag-access library: its names on one connection, the values of its
// last read and the names the controller refused.
class VelTagList
{
public:
    VelTagList(VelConnection *connection, const QVector<QByteArray> &names, int cycleMs);

    VelConnection *connection() const { return m_connection; }
    const QVector<QByteArray> &names() const { return m_names; }
    // The cycle the list was defined for (the list is read when asked, not by itself).
    int cycleMs() const { return m_cycleMs; }
    // One grouped read of the names.
    int read();
    const QVector<VelTagValue> &values() const { return m_values; }
    // Names refused at the last definition or read.
    void setRefused(const QVector<QByteArray> &names);
    const QVector<const char *> &refused() const { return m_refusedNames; }
    // The bytes a reply gives the list: a string's text without its length word, none
    // for a refused name.
    static QByteArray valueBytes(const EtIPDataTableResponse &reply);

private:
    VelConnection *m_connection;
    QVector<QByteArray> m_names;
    int m_cycleMs;
    QVector<QByteArray> m_bytes;
    QVector<VelTagValue> m_values;
    QVector<QByteArray> m_refused;
    QVector<const char *> m_refusedNames;
};

#endif // VELTAGLIST_H
