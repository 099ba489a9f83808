#ifndef SERVICECONNECTIONS_H
#define SERVICECONNECTIONS_H

#include "OldConnectCfg.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class PRO_RuntimeServer;
class RuntimeUDRegistry;

// The project's connections as the service knows them: reads the connection
// file into the device registry (and the panel's own slaves into the register
// server), keeps the records of the older format, and answers the connection
// queries for every project data version.
//
// Filled once by load() on the GUI thread; only read afterwards.
class ServiceConnections
{
public:
    using AlarmSink = std::function<void(int alarmId, const QString &connectName, const QString &content)>;

    static constexpr int DisabledConnectionAlarm = 100022;
    static constexpr int NoDriverType = 0xFFFF;

    ServiceConnections(RuntimeUDRegistry &registry, PRO_RuntimeServer *server);
    Q_DISABLE_COPY(ServiceConnections)

    // Reads `path` (normally ":/connect.dat") and creates what it holds.
    // False when the file is missing or was cut short; what was read before
    // the damage stays.
    bool load(const QString &path);
    // Project data version of the file (0, 1 or 2); -1 before a file was read.
    int dataVersion() const { return m_version; }

    QList<int> connectionsOfPort(int port) const;
    int connectionPort(int id) const;
    int connectionIdByName(const QString &name) const;
    UD::OldConnectCfg connectionInfo(int id) const;
    int connectionDriverType(int id) const;
    // Older-format records whose connection is disabled, in file order.
    QVector<UD::OldConnectCfg> disabledRecords() const;
    // Raises the disabled-connection alarm once per disabled older record.
    void raiseDisabledAlarms(const AlarmSink &sink) const;

private:
    void keepOldRecords(const QVector<UD::OldConnectCfg> &records);
    bool isOldVersion() const { return m_version == 0 || m_version == 1; }

    RuntimeUDRegistry &m_registry;
    PRO_RuntimeServer *m_server;
    int m_version = -1;
    QHash<int, UD::OldConnectCfg> m_enabled;
    QHash<int, UD::OldConnectCfg> m_disabled;
    QVector<int> m_fileOrder;   // ids of the older records as read
};

#endif
