#ifndef LOGFIXTURE_H
#define LOGFIXTURE_H

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Log databases built by the sqlite3 program with the panel's own table
// layout, and exported files read back by Python's csv module: the writers
// are checked against tools that share none of their code.
namespace LogFixture {

// Runs `script` through "sqlite3 <db>"; the output (errors included).
inline QString sqlite(const QString &db, const QString &script)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), db });
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(30000))
        return QStringLiteral("<sqlite3 timed out>");
    return QString::fromUtf8(shell.readAll()).trimmed();
}

inline QString logSchema()
{
    return QStringLiteral(
        "CREATE TABLE if not exists DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,LineCount INTEGER,"
        "MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER);\n"
        "CREATE TABLE if not exists AlarmLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,LineCount INTEGER,"
        "MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER);\n");
}

inline QString dataTable(int id)
{
    return QStringLiteral("CREATE TABLE 'dataLog_%1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                          "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER);\n")
        .arg(id);
}

inline QString alarmTable(int id)
{
    return QStringLiteral("CREATE TABLE alarmLog_%1 (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,Text TEXT,"
                          "Number INTEGER,Time TEXT,Date TEXT,State INTEGER,Category INTEGER,ClassId INTEGER,"
                          "GroupId INTEGER,ConnectName TEXT,GradeId INTEGER);\n")
        .arg(id);
}

inline QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The rows of a CSV file as Python's csv module reads it with `encoding`.
inline QList<QStringList> readCsv(const QString &file, const QString &encoding = QStringLiteral("utf-8"))
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import csv, json, sys\n"
                                  "with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:\n"
                                  "    print(json.dumps(list(csv.reader(f))))\n"),
                   file, encoding });
    QList<QStringList> rows;
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << "python csv:" << python.readAllStandardError();
        return rows;
    }
    const QJsonArray array = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const QJsonValue &row : array) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields.append(field.toString());
        rows.append(fields);
    }
    return rows;
}

} // namespace LogFixture

#endif
