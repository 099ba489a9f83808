#ifndef LOGSCHEMA_H
#define LOGSCHEMA_H

#include "LogConfig.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class LogRegistry;
class LogStorage;

// Reads the project's log configuration into the registry and creates or
// adapts the log tables to it.
class LogSchema
{
public:
    LogSchema(LogRegistry &registry, LogStorage &storage);
    Q_DISABLE_COPY(LogSchema)

    void initDataLog(const QByteArray &bytes);
    void initAlarmLog(const QByteArray &bytes);
    void initGroupLog();

    static QString dataTable(int id) { return QStringLiteral("dataLog_%1").arg(id); }
    static QString alarmTable(int id) { return QStringLiteral("alarmLog_%1").arg(id); }
    static QString groupTable(int id) { return QStringLiteral("GroupLog_%1").arg(id); }
    static bool createDataTable(QSqlDatabase &db, int id);
    static bool createAlarmTable(QSqlDatabase &db, int id);
    static bool createGroupIndexTable(QSqlDatabase &db);
    // Adds the rows' UTC key (RecordTime) to a data or alarm table written
    // without it, and a data table's index on it.
    static bool ensureTimeKey(QSqlDatabase &db, const QString &table, bool alarm);
    // The project database on the calling thread (the default connection on its own thread).
    static QSqlDatabase projectDatabase();
    // A statement from the project that creates exactly the named table.
    static bool isCreateStatementOf(const QString &sql, const QString &table);

    void resetFirstInit() { m_firstData = m_firstAlarm = true; }

private:
    void initLog(const LogConfig &c, bool alarm);
    static QString keyIndexStatement(const QString &table);
    void initGroup(QSqlDatabase &db, int groupId, const QString &sqlCreate);

    LogRegistry &m_registry;
    LogStorage &m_storage;
    bool m_firstData = true;
    bool m_firstAlarm = true;
};

#endif
