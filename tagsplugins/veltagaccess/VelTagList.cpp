/*
 * Reads a fixed set of names in one request and keeps the results so that callers can hold plain
 * pointers to them. Byte arrays own the data and parallel vectors point into it, so both are
 * rebuilt together and earlier pointers end there. The connection is borrowed and must outlive the
 * list's reads.
 */
#include "VelTagList.h"

#include "VelConnection.h"

VelTagList::VelTagList(VelConnection *connection, const QVector<QByteArray> &names, int cycleMs)
    : m_connection(connection)
    , m_names(names)
    , m_cycleMs(cycleMs)
{
}

void VelTagList::setRefused(const QVector<QByteArray> &names)
{
    m_refused = names;
    m_refusedNames.clear();
    for (const QByteArray &name : qAsConst(m_refused))
        m_refusedNames.append(name.constData());
}

int VelTagList::read()
{
    QVector<EtIPDataTableResponse> replies;
    const int code = m_connection->read(m_names, &replies);
    // Leaving before anything is cleared keeps the previous values and refusals after a failed
    // read.
    if (code != VelOk)
        return code;
    m_bytes.clear();
    m_values.clear();
    QVector<QByteArray> refused;
    for (int i = 0; i < replies.size(); ++i) {
        const EtIPDataTableResponse &r = replies.at(i);
        m_bytes.append(valueBytes(r));
        if (r.generalStatus != 0)
            refused.append(m_names.at(i));
    }
    // Pointers are taken in a second pass, once m_bytes has stopped growing.
    for (int i = 0; i < replies.size(); ++i) {
        VelTagValue v;
        v.status = replies.at(i).generalStatus;
        v.type = replies.at(i).cipType;
        v.length = m_bytes.at(i).size();
        v.data = m_bytes.at(i).isEmpty() ? nullptr : m_bytes.at(i).constData();
        m_values.append(v);
    }
    setRefused(refused);
    return VelOk;
}

QByteArray VelTagList::valueBytes(const EtIPDataTableResponse &reply)
{
    if (reply.generalStatus != 0)
        return QByteArray();
    // These types lose their two leading bytes: 03 00 41 42 43 becomes 41 42 43, length 3.
    const bool text = reply.cipType == 0xD0 || reply.cipType == 0xD5 || reply.cipType == 0xD9;
    return text ? reply.value.mid(2) : reply.value;
}
