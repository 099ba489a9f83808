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
    if (code != VelOk)
        return code;
    m_bytes.clear();
    m_values.clear();
    QVector<QByteArray> refused;
    for (int i = 0; i < replies.size(); ++i) {
        const EtIPDataTableResponse &r = replies.at(i);
        // A string's value is its text, without the length word.
        const bool text = r.cipType == 0xD0 || r.cipType == 0xD5 || r.cipType == 0xD9;
        m_bytes.append(r.generalStatus == 0 ? (text ? r.value.mid(2) : r.value) : QByteArray());
        if (r.generalStatus != 0)
            refused.append(m_names.at(i));
    }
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
