#ifndef REMOTEDBDIALECT_H
#define REMOTEDBDIALECT_H

#include <QList>
#include <QString>

struct RemoteDBWriteItem;

// What differs between the two kinds of remote database: MySQL (through
// QMYSQL) and SQL Server (through QODBC). Every statement text is made here.
//
// Names (database, table, column) reach a statement only checked and quoted:
// letters, digits, "_", "$" and "-", at most 64 characters; anything else is
// refused (an empty result). Values never reach a statement text: they are
// bound ("?"), the row's time too, as COALESCE(?, <server clock>); the link
// binds every row's own time.
class RemoteDBDialect
{
public:
    enum Kind { SqlServer = 0, MySql = 1 };

    // Database type 1 is MySQL, every other value SQL Server.
    explicit RemoteDBDialect(int databaseType);

    Kind kind() const { return m_kind; }
    QString driverName() const;
    QString clockFunction() const;

    static bool isValidIdentifier(const QString &name);
    // The name quoted for this database; empty when the name is refused.
    QString escapeIdentifier(const QString &name) const;
    // The table within its database; empty when a name is refused.
    QString qualifiedTable(const QString &database, const QString &table) const;

    // The column type of a tag data type code.
    static QString columnType(int tagDataType);
    // ",<column definition>" as the CREATE statement lists it; empty when refused.
    QString columnDefinition(const RemoteDBWriteItem &item) const;
    // The table with Id, DateTime and the items' columns; empty when a name is refused.
    QString createTableStatement(const QString &database, const QString &table,
                                 const QList<RemoteDBWriteItem> &items) const;
    // SQL Server: one row when the table exists; binds "<database>.dbo.<table>".
    // Empty for MySQL, whose CREATE statement checks by itself.
    QString tableExistsStatement() const;
    QString tableObjectName(const QString &database, const QString &table) const;
    // The prepared insert of one row: binds the time, then each item's
    // value; empty when a name is refused.
    QString insertStatement(const QString &database, const QString &table,
                            const QList<RemoteDBWriteItem> &items) const;

    // Whether a commit cut off went through: the count of the server's
    // sessions of an id (binds the id), and of a table's rows of an Id
    // (binds the Id); empty when a name is refused.
    QString sessionAliveStatement() const;
    QString rowWithIdStatement(const QString &database, const QString &table) const;

    // The remote view's statements on a table whose name the server listed:
    // the count binds start and end; the page binds start, end, then the
    // limit and offset (MySQL) or the offset and count (SQL Server), as
    // pageBinds gives them.
    QString countStatement(const QString &table) const;
    QString pageStatement(const QString &table, bool newestFirst) const;
    // The two numbers the page statement binds after start and end, in order.
    QList<int> pageBinds(int page, int rowsPerPage) const;

    // An ODBC connection-string value in braces ("}" doubled), so that ";",
    // "=" or braces in a password cannot add keys.
    static QString odbcValue(const QString &value);
    QString odbcConnectionString(const QString &host, const QString &port, const QString &database,
                                 const QString &user, const QString &password) const;

private:
    Kind m_kind;
};

#endif
