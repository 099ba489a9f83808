#ifndef SQLITESHELL_H
#define SQLITESHELL_H

#include <QProcess>
#include <QString>
#include <QStringList>

// What the sqlite3 shell prints for `statement` on the database file `db`:
// the tables as another process sees them, waiting up to 5 s for a writer's
// lock. Trimmed; "<sqlite3 timed out>" when the shell does not end.
inline QString sqliteQuery(const QString &db, const QString &statement)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                { QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), db, statement });
    shell.closeWriteChannel();
    if (!shell.waitForFinished(15000)) {
        shell.kill();
        shell.waitForFinished(1000);
        return QStringLiteral("<sqlite3 timed out>");
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

#endif
