/*
 * Turns the "logs" part of a description into a resource with the data and alarm logs and a table
 * of log groups in the project database. The write call fills the database first, through
 * writeGroups, which opens a connection of its own, stores one row per group and closes it again.
 * Only then are the two log lists read, turned into bytes and joined into one bundle entry. A
 * database failure therefore ends the call before the bundle is touched.
 */
#include "LogConfigWriter.h"

#include "LogConfigFile.h"
#include "ResourceBundle.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Serves data logs and alarm logs alike. Missing keys fall back to 0 or an empty text, except mode
// (2) and the three flags (true), so a flag must be written as false to switch it off.
QVector<LogConfig> readLogs(const QJsonArray &list)
{
    QVector<LogConfig> logs;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        LogConfig c;
        c.id = o.value(QLatin1String("id")).toInt();
        c.name = o.value(QLatin1String("name")).toString();
        c.maxRows = o.value(QLatin1String("maxRows")).toInt();
        // Going through QVariant accepts both 0 and "0"; toString on the JSON value itself would
        // turn a number into an empty text.
        c.location = o.value(QLatin1String("location")).toVariant().toString();
        // The cast keeps the low eight bits, so 258 would be stored as 2.
        c.mode = quint8(o.value(QLatin1String("mode")).toInt(2));
        c.reserved = o.value(QLatin1String("reserved")).toInt();
        c.warnPercent = o.value(QLatin1String("warnPercent")).toInt();
        c.enabled = o.value(QLatin1String("enabled")).toBool(true);
        c.keep = o.value(QLatin1String("keep")).toBool(true);
        c.storeText = o.value(QLatin1String("storeText")).toBool(true);
        logs.append(c);
    }
    return logs;
}

QList<int> readTagIds(const QJsonValue &value)
{
    QList<int> ids;
    for (const QJsonValue &v : value.toArray())
        ids.append(v.toInt());
    return ids;
}

} // namespace

// Group 2 with tags 5 and 6 gives CREATE TABLE 'GroupLog_2' (Id INTEGER PRIMARY KEY,DateTime TEXT
// ,tag_5 TEXT,tag_6 TEXT). The statement is only returned as text here, and writeGroups stores it
// without running it.
QString LogConfigWriter::defaultGroupStatement(int groupId, const QList<int> &tagIds)
{
    // "DateTime TEXT  ," (two blanks) starts the tag columns: the report
    // areas find the column names of a group's titles after it.
    QString sql = QStringLiteral("CREATE TABLE 'GroupLog_%1' (Id INTEGER PRIMARY KEY,DateTime TEXT").arg(groupId);
    QStringList columns;
    for (int id : tagIds)
        columns.append(QStringLiteral("tag_%1 TEXT").arg(id));
    // Without tags the comma must stay out too, or the statement would end in ",)" and be invalid
    // SQL.
    if (!columns.isEmpty())
        sql += QStringLiteral("  ,") + columns.join(QLatin1Char(','));
    return sql + QLatin1Char(')');
}

// A 32-bit count comes first, then one 32-bit id per tag: the tags 5 and 6 take 12 bytes, holding
// 2, 5, 6. An empty list still yields the four bytes of a zero count.
QByteArray LogConfigWriter::tagIdBlob(const QList<int> &tagIds)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(tagIds.size());
    for (int id : tagIds)
        out << qint32(id);
    return blob;
}

bool LogConfigWriter::writeGroups(const QJsonArray &groups, const QString &projectFolder, QString *error)
{
    // addDatabase replaces a connection that already has the same name, so a fresh UUID keeps this
    // one apart from others in the process.
    const QString name = QStringLiteral("LogConfigWriter-") + QUuid::createUuid().toString();
    bool ok = true;
    {
        // The handle and the query live in this inner block so that both are destroyed before
        // removeDatabase runs below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(DatabaseName)));
        ok = db.open();
        QSqlQuery query(db);
        ok = ok
            && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS GroupRecord (GroupId INTEGER, RecordId INTEGER, "
                                         "SqlCreate TEXT, LogType INTEGER, LogCycle INTEGER, TagIds BLOB, GroupName TEXT, TagName TEXT)"));
        for (const QJsonValue &v : groups) {
            // Stopping at the first failure leaves the query's last error belonging to the
            // statement that failed.
            if (!ok)
                break;
            const QJsonObject o = v.toObject();
            const int groupId = o.value(QLatin1String("groupId")).toInt();
            const QList<int> tagIds = readTagIds(o.value(QLatin1String("tagIds")));
            // The key's presence decides, not its content: an empty "sqlCreate" is stored as empty
            // and does not bring the default back.
            const QString sql = o.contains(QLatin1String("sqlCreate")) ? o.value(QLatin1String("sqlCreate")).toString()
                                                                       : defaultGroupStatement(groupId, tagIds);
            // The placeholders are positional, so the order of the addBindValue calls below must
            // follow this column list exactly.
            query.prepare(QStringLiteral("INSERT INTO GroupRecord (GroupId, RecordId, SqlCreate, LogType, LogCycle, "
                                         "TagIds, GroupName, TagName) VALUES (?,?,?,?,?,?,?,?)"));
            query.addBindValue(groupId);
            query.addBindValue(o.value(QLatin1String("recordId")).toInt());
            query.addBindValue(sql);
            query.addBindValue(o.value(QLatin1String("logType")).toInt(1));
            query.addBindValue(o.value(QLatin1String("logCycle")).toInt(1000));
            query.addBindValue(tagIdBlob(tagIds));
            // the titles the exports write above a group's block and its columns
            query.addBindValue(o.value(QLatin1String("groupName")).toString());
            QStringList tagNames;
            for (const QJsonValue &tagName : o.value(QLatin1String("tagNames")).toArray())
                tagNames.append(tagName.toString());
            // "Level" and "Flow" become "Level ,Flow", with the blank before the comma.
            query.addBindValue(tagNames.join(QLatin1String(" ,")));
            ok = query.exec();
        }
        if (!ok && error)
            *error = QStringLiteral("cannot write GroupRecord: %1").arg(query.lastError().text());
        db.close();
    }
    // Qt wants no open query or database object on a connection when it is removed; the block
    // above has just released them.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool LogConfigWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
                            QString *error)
{
    const QJsonObject logs = description.value(QLatin1String("logs")).toObject();
    // Every project has its database (the supervisor starts no runtime
    // without one), with the group table empty when there are no groups.
    const QJsonArray groups = logs.value(QLatin1String("groups")).toArray();
    if (!writeGroups(groups, projectFolder, error))
        return failWith(error, error ? *error : QString());
    // A description without "logs" still gets its database and empty group table, but no log.dat.
    if (!description.contains(QLatin1String("logs")))
        return true;
    const QByteArray data = LogConfigFile::writeDataLogs(readLogs(logs.value(QLatin1String("dataLogs")).toArray()));
    const QByteArray alarm = LogConfigFile::writeAlarmLogs(readLogs(logs.value(QLatin1String("alarmLogs")).toArray()));
    bundle.add(QStringLiteral("log.dat"), LogConfigFile::join(data, alarm));
    return true;
}
