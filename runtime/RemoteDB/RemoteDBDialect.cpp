/*
 * Builds the statement texts and connection values for one of two database kinds, fixed at
 * construction, and runs none of them. Names go through isValidIdentifier and escapeIdentifier,
 * and an empty result passes upwards: one refused name makes the whole statement empty, so a
 * caller has to test for that before preparing it. Values stay as placeholders, so the order of
 * the question marks is the contract with whoever binds them.
 */
#include "RemoteDBDialect.h"

#include "RemoteDBWriteItem.h"

namespace remotedbdialect {

constexpr int kMaxIdentifierLength = 64;

// Quotes, brackets, dots, blanks and percent signs are refused, so a quoted name needs no escaping
// inside and cannot be taken for a placeholder of arg. Letters and digits of any script count, not
// only ASCII.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('-');
}

} // namespace remotedbdialect

using namespace remotedbdialect;

RemoteDBDialect::RemoteDBDialect(int databaseType)
    : m_kind(databaseType == MySql ? MySql : SqlServer)
{
}

QString RemoteDBDialect::driverName() const
{
    return m_kind == MySql ? QStringLiteral("QMYSQL") : QStringLiteral("QODBC");
}

QString RemoteDBDialect::clockFunction() const
{
    return m_kind == MySql ? QStringLiteral("now()") : QStringLiteral("getdate()");
}

bool RemoteDBDialect::isValidIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxIdentifierLength)
        return false;
    for (const QChar c : name) {
        if (!isIdentifierChar(c))
            return false;
    }
    return true;
}

QString RemoteDBDialect::escapeIdentifier(const QString &name) const
{
    if (!isValidIdentifier(name))
        return QString();
    return m_kind == MySql ? QLatin1Char('`') + name + QLatin1Char('`') : QLatin1Char('[') + name + QLatin1Char(']');
}

// On SQL Server plant and log give [plant].[dbo].[log]: the schema is fixed to dbo.
QString RemoteDBDialect::qualifiedTable(const QString &database, const QString &table) const
{
    const QString db = escapeIdentifier(database);
    const QString t = escapeIdentifier(table);
    if (db.isEmpty() || t.isEmpty())
        return QString();
    return m_kind == MySql ? db + QLatin1Char('.') + t : db + QStringLiteral(".[dbo].") + t;
}

QString RemoteDBDialect::columnType(int tagDataType)
{
    if (tagDataType >= 1 && tagDataType <= 5)
        return QStringLiteral("int");
    switch (tagDataType) {
    case 6:
        return QStringLiteral("bigint");
    case 7:
    case 8:
    case 15:
    case 16:
        return QStringLiteral("real");
    case 11:
        return QStringLiteral("datetime");
    default:
        return QStringLiteral("varchar");
    }
}

// The comma leads because the definition is appended straight after the DateTime column. On SQL
// Server a text tag named Note with length 0 gives ,[Note] [varchar] (1) NULL.
QString RemoteDBDialect::columnDefinition(const RemoteDBWriteItem &item) const
{
    const QString name = escapeIdentifier(item.columnName);
    if (name.isEmpty())
        return QString();
    const QString type = columnType(item.tagDataType);
    const bool varchar = type == QLatin1String("varchar");
    // varchar(0) would refuse every value but the empty one.
    const int length = qMax(1, item.tagLength);
    if (m_kind == MySql) {
        return varchar ? QStringLiteral(",%1 %2(%3)").arg(name, type).arg(length)
                       : QStringLiteral(",%1 %2 NULL").arg(name, type);
    }
    return varchar ? QStringLiteral(",%1 [%2] (%3) NULL").arg(name, type).arg(length)
                   : QStringLiteral(",%1 [%2] NULL").arg(name, type);
}

QString RemoteDBDialect::createTableStatement(const QString &database, const QString &table,
                                              const QList<RemoteDBWriteItem> &items) const
{
    const QString qualified = qualifiedTable(database, table);
    if (qualified.isEmpty())
        return QString();
    QString columns;
    for (const RemoteDBWriteItem &item : items) {
        const QString definition = columnDefinition(item);
        // One refused name drops the whole table: a table short of a column would not fit the
        // insert, which names every item.
        if (definition.isEmpty())
            return QString();
        columns += definition;
    }
    if (m_kind == MySql) {
        return QStringLiteral("CREATE TABLE if Not Exists %1( `Id` int unsigned Primary Key Auto_Increment,"
                              "`DateTime` DateTime NULL %2)")
            .arg(qualified, columns);
    }
    return QStringLiteral("CREATE TABLE %1( [Id] [int] IDENTITY(1,1) NOT NULL,[DateTime] [datetime] NULL %2)")
        .arg(qualified, columns);
}

QString RemoteDBDialect::tableExistsStatement() const
{
    return m_kind == MySql ? QString() : QStringLiteral("select 1 from sysobjects where id=object_id(?)");
}

QString RemoteDBDialect::tableObjectName(const QString &database, const QString &table) const
{
    return qualifiedTable(database, table);
}

QString RemoteDBDialect::insertStatement(const QString &database, const QString &table,
                                         const QList<RemoteDBWriteItem> &items) const
{
    const QString qualified = qualifiedTable(database, table);
    if (qualified.isEmpty() || items.isEmpty())
        return QString();
    // For items a and b on SQL Server the columns are [DateTime],[a],[b] and the values
    // COALESCE(?, getdate()),?,?. Bind 0 is therefore the time and item i is bind i + 1; a NULL
    // time takes the server's clock.
    QString columns = escapeIdentifier(QStringLiteral("DateTime"));
    QString values = QStringLiteral("COALESCE(?, %1)").arg(clockFunction());
    for (const RemoteDBWriteItem &item : items) {
        const QString name = escapeIdentifier(item.columnName);
        if (name.isEmpty())
            return QString();
        columns += QLatin1Char(',') + name;
        values += QStringLiteral(",?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) values( %3 )").arg(qualified, columns, values);
}

QString RemoteDBDialect::sessionAliveStatement() const
{
    return m_kind == MySql ? QStringLiteral("select count(*) from information_schema.processlist where id = ?")
                           : QStringLiteral("select count(*) from sys.dm_exec_sessions where session_id = ?");
}

QString RemoteDBDialect::rowWithIdStatement(const QString &database, const QString &table) const
{
    const QString qualified = qualifiedTable(database, table);
    if (qualified.isEmpty())
        return QString();
    return QStringLiteral("select count(*) from %1 where %2 = ?").arg(qualified, escapeIdentifier(QStringLiteral("Id")));
}

QString RemoteDBDialect::countStatement(const QString &table) const
{
    // The table is named without its database, so it is looked up in the one the connection is
    // open on. Both ends of the time range are included.
    const QString t = escapeIdentifier(table);
    const QString time = escapeIdentifier(QStringLiteral("DateTime"));
    if (t.isEmpty())
        return QString();
    return QStringLiteral("select COUNT(*) from %1 where %2 >= ? and %2 <= ?").arg(t, time);
}

QString RemoteDBDialect::pageStatement(const QString &table, bool newestFirst) const
{
    const QString t = escapeIdentifier(table);
    const QString time = escapeIdentifier(QStringLiteral("DateTime"));
    if (t.isEmpty())
        return QString();
    const QString order = newestFirst ? QStringLiteral("desc") : QStringLiteral("asc");
    // SQL Server accepts OFFSET and FETCH only after an ORDER BY, so the order clause belongs to
    // the paging as well.
    const QString range = QStringLiteral("select * from %1 where %2 >= ? and %2 <= ? order by %2 %3").arg(t, time, order);
    return m_kind == MySql ? range + QStringLiteral(" limit ? offset ?")
                           : range + QStringLiteral(" OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
}

QList<int> RemoteDBDialect::pageBinds(int page, int rowsPerPage) const
{
    // Pages count from 0: page 2 of 50 rows starts at offset 100, bound as 50, 100 for MySQL and
    // 100, 50 for SQL Server.
    const int offset = page * rowsPerPage;
    return m_kind == MySql ? QList<int>{ rowsPerPage, offset } : QList<int>{ offset, rowsPerPage };
}

QString RemoteDBDialect::odbcValue(const QString &value)
{
    // The value a}b becomes {a}}b}: inside the braces a closing brace would end the value, and
    // doubled it stands for itself.
    QString quoted = value;
    quoted.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString RemoteDBDialect::odbcConnectionString(const QString &host, const QString &port, const QString &database,
                                              const QString &user, const QString &password) const
{
    // The four values are filled in by one arg call, so a password holding %1 or %2 is not filled
    // in a second time. Host and port share one braced value, as in {dbhost,1433}.
    return QStringLiteral("DRIVER={SQL SERVER};SERVER=%1;DATABASE=%2;UID=%3;PWD=%4")
        .arg(odbcValue(host + QLatin1Char(',') + port), odbcValue(database), odbcValue(user), odbcValue(password));
}
