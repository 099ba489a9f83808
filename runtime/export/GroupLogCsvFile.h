#ifndef GROUPLOGCSVFILE_H
#define GROUPLOGCSVFILE_H

#include "CsvFormat.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class CsvOutputFile;
class QSqlQuery;
struct ExportJob;

// The group-log blocks that follow a data log's rows: per group of the
// record a blank line, the group's name, the column line and its rows.
class GroupLogCsvFile
{
public:
    GroupLogCsvFile() = delete;

    struct Group
    {
        int id = 0;
        QString name;
        QString tagNames; // as the project stores them, joined by " ,"
    };

    // The groups of a data-log record from the project's `grouprecord`.
    static QList<Group> groupsOf(const ExportJob &job, int recordId);
    static QString table(int groupId) { return QStringLiteral("GroupLog_%1").arg(groupId); }
    // The three lines that begin a block.
    static void writeBlockHead(CsvOutputFile &file, const Group &group);
    // Every column of a group row, column 1 as a date-time field when it
    // reads as one; `dateTime` is that field (empty when it does not read).
    static void appendGroupRow(QString &line, const QSqlQuery &query, int columns, const QString &dateTime);

    // The blocks of one record within `bounds`. A missing group table fails
    // the record after the block's first three lines.
    // The rows of one group table through QSqlQuery; the blocks of a SQLite
    // connection are read by SqliteCsvRows, line for line the same.
    static bool writeQueriedRows(const ExportJob &job, const QSqlDatabase &db, const QString &table,
                                 CsvOutputFile &file, const ExportTimeBounds &bounds, int &rows);
    static bool writeGroupBlocks(const ExportJob &job, const QSqlDatabase &db, CsvOutputFile &file, int recordId,
                                 const ExportTimeBounds &bounds);
};

#endif
