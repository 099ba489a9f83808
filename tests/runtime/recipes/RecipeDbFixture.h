#ifndef RECIPEDBFIXTURE_H
#define RECIPEDBFIXTURE_H

#include "SqliteShell.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

// A runtime.db with the recipe tables as the PC tool creates them, written
// by the sqlite3 shell, and opened as the default connection (the one the
// runtime's recipe code uses).
class RecipeDbFixture
{
public:
    static QString schema()
    {
        return QStringLiteral(
            "CREATE TABLE RecipeList(Id INTEGER, Name TEXT, SynchronizeOffline INTEGER, "
            "SynchronizeConnection INTEGER, DisplayName TEXT, StorageLocation INTEGER, Path TEXT, Version TEXT);"
            "CREATE TABLE Elements(RecipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, TagId INTEGER, "
            "TagType INTEGER, ArrayCount INTEGER, DefaultValue, Decimal INTEGER, Infotext TEXT, TagLength INTEGER);"
            "CREATE TABLE DataRecords(recipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, Data BLOB, "
            "UpdateDisplayName INTEGER);");
    }

    // Creates the database with the schema (unless `withTables` is false)
    // and the given statements, then opens it.
    bool create(const QString &statements, bool withTables = true)
    {
        close();
        m_path = m_dir.filePath(QStringLiteral("runtime%1.db").arg(++m_serial));
        const QString sql = (withTables ? schema() : QString()) + statements;
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), m_path });
        shell.write(sql.toUtf8());
        shell.closeWriteChannel();
        if (!shell.waitForFinished(15000) || shell.exitCode() != 0) {
            qWarning("sqlite3: %s", shell.readAllStandardError().constData());
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_path);
        return db.open();
    }

    void close()
    {
        if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
            QSqlDatabase::database().close();
            QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        }
    }

    ~RecipeDbFixture() { close(); }

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    QString query(const QString &statement) const { return sqliteQuery(m_path, statement); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_serial = 0;
};

#endif
