/*
 * Builds small SQLite group logs with known contents by piping one SQL script into the sqlite3
 * command line program, which therefore has to be installed. A list of values, such as one made by
 * counting(), becomes records a minute apart plus an index row, and the caller gets the path of
 * the new file or an empty string on failure.
 */
#ifndef GROUPLOGFIXTURE_H
#define GROUPLOGFIXTURE_H

#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QString>

namespace historyfixture {

// A group log written by the sqlite3 program: record i (1-based) has value
// `values[i-1]`, count i % 3, name "AB" (odd) or "CD" (even), batch 1, and
// is stamped `first` + i minutes.
inline QString writeLog(const QString &folder, const QList<double> &values,
                 const QDateTime &first = QDateTime(QDate(2024, 1, 1), QTime(0, 0)))
{
    // Counts on for the whole process, so repeated calls with one folder get separate files
    // instead of a CREATE TABLE on an existing log.
    static int written = 0;
    const QString path = folder + QStringLiteral("/group%1.db").arg(++written);
    QString sql = QStringLiteral(
        "CREATE TABLE GroupLog_3 (Id INTEGER PRIMARY KEY AUTOINCREMENT, DateTime TEXT, Tag_9 REAL, "
        "Tag_5 INTEGER, Tag_7 TEXT, Tag_4 INTEGER);\n"
        "CREATE TABLE GroupLogCurIndex (Id INTEGER PRIMARY KEY AUTOINCREMENT, TabName TEXT, RowCount INTEGER, "
        "CurrentRow INTEGER);\n");
    for (int i = 1; i <= values.size(); ++i)
        sql += QStringLiteral("INSERT INTO GroupLog_3 (DateTime,Tag_9,Tag_5,Tag_7,Tag_4) values ('%1',%2,%3,'%4',1);\n")
                   .arg(first.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                   .arg(values.at(i - 1))
                   .arg(i % 3)
                   .arg(i % 2 ? QStringLiteral("AB") : QStringLiteral("CD"));
    sql += QStringLiteral("INSERT INTO GroupLogCurIndex (TabName,RowCount,CurrentRow) values ('GroupLog_3',%1,%2);\n")
               .arg(values.size())
               .arg(values.size() + 1);
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), { path });
    cli.write(sql.toUtf8());
    // The end of its input makes sqlite3 finish; left open, the wait below would run into its
    // timeout.
    cli.closeWriteChannel();
    if (!cli.waitForFinished(10000) || cli.exitCode() != 0)
        return QString();
    return path;
}

inline QList<double> counting(int records)
{
    QList<double> values;
    for (int i = 1; i <= records; ++i)
        values.append(i);
    return values;
}

} // namespace historyfixture

#endif
