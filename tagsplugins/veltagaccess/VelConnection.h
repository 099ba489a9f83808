#ifndef VELCONNECTION_H
#define VELCONNECTION_H

#include "EipStackTypes.h"
#include "ScannerSession.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

// One connection of the tag-access library: a scanner session driven in the caller's
// thread (no thread of its own), the types the controller gave for the names seen, and
// grouped reads and writes by name.
class VelConnection
{
public:
    struct NameInfo
    {
        bool resolved = false;
        quint8 status = 0;   // the controller's status when refused
        quint16 type = 0;
        int size = 0;        // bytes of the value (a STRING: its characters so far)
    };

    VelConnection(const QByteArray &host, quint16 port, int timeoutMs);

    // 0, or the library code of the failure.
    int connect();
    void disconnect();

    // Learns the types of names not seen yet (one grouped read).
    int resolve(const QVector<QByteArray> &names);
    NameInfo info(const QByteArray &name) const { return m_names.value(name); }
    // How many names from `first` one message holds.
    int capacity(const QVector<QByteArray> &names, int first) const;
    // One grouped read of the names: a reply each.
    int read(const QVector<QByteArray> &names, QVector<EtIPDataTableResponse> *replies);
    // One grouped write; VelNoAccess when the controller refused one of them.
    int write(const QVector<QByteArray> &names, const QVector<QByteArray> &values);

private:
    int run(const ScannerSession::Job &job, QVector<EtIPDataTableResponse> *replies);
    // Drives the session until `event` (or a failure); the failure's code.
    int drive(int event, int timeoutMs);
    EtIPDataTableRequest readRequest(const QByteArray &name) const;
    static int codeOf(int event);

    ScannerSession m_session;
    int m_timeoutMs;
    QHash<QByteArray, NameInfo> m_names;
};

#endif // VELCONNECTION_H
