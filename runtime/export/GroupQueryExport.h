#ifndef GROUPQUERYEXPORT_H
#define GROUPQUERYEXPORT_H

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct ExportJob;

// The query export of the group logs: per data-log record one file with the
// record's rows and, per group, the group rows whose tag column equals the
// query value (or lies within one unit of its last decimal), optionally
// within a time range, one row of every n, and restricted to the columns and
// table of a report's last history query. Files without a group row found
// are removed. Every value from outside reaches SQL bound.
class GroupQueryExport
{
public:
    struct Query
    {
        int tagId = -1;
        int sampleInterval = -1;
        QString value;
        QString start;
        QString end;
        QString reportSql;
        QString reportHeader;
    };

    GroupQueryExport() = delete;

    static bool exportDataLogsByQuery(const ExportJob &job, const QSqlDatabase &db, int location, const Query &query);
    // Characters after the first "."; 0 without one.
    static int decimalPlaces(const QString &value);
    // The query of group table `table` and its bound values; false leaves the
    // group out (a report query on another table or without its "##").
    static bool groupQuery(const Query &query, const QString &table, QString *sql, QVariantList *values);
};

#endif
