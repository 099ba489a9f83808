#ifndef BENCH_DATALOGRING_H
#define BENCH_DATALOGRING_H

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// What the data-log export benches share: a wrapped ring of 1,000,000 rows
// (the write position at row 400,000, so the oldest rows are
// 400,001..1,000,000) with one group block of 100,000 rows, the statements
// that make it as the data-log thread keeps it, the reference's query of the
// same rows in ring order ("sqlite3 -csv"), and the lines of a written file.
namespace DataLogRing {

constexpr int RingRows = 1000000;
constexpr int WritePosition = 400000;
constexpr int GroupRows = 100000;
constexpr int Rows = RingRows + GroupRows;
// The export file's own lines: 10 header lines, the rows, 3 lines of block head.
constexpr long ExportLines = 10 + Rows + 3;

inline QStringList statements()
{
    return {
        QStringLiteral("CREATE TABLE DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,LineCount INTEGER,"
                       "MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"),
        QStringLiteral("CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,Value TEXT,"
                       "Validity INTEGER,DateTime TEXT,ValId INTEGER)"),
        QStringLiteral("CREATE TABLE GroupLog_2 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL, Tag_1 REAL)"),
        QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%2,0,0)").arg(RingRows).arg(WritePosition),
        // The ring's slots 1..400,000 hold the newest rows, 400,001.. the oldest.
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
                       "INSERT INTO dataLog_1 SELECT x, CASE x & 1 WHEN 0 THEN 'hr 0' ELSE 'hr 1' END, "
                       "CAST(x - x / 1000 * 1000 AS TEXT) || '.5', 1, strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', "
                       "(CASE WHEN x > %2 THEN x - %2 - 1 ELSE x + %1 - %2 - 1 END) || ' seconds'), x FROM n")
            .arg(RingRows)
            .arg(WritePosition),
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<%1) "
                       "INSERT INTO GroupLog_2 SELECT x, strftime('%Y-%m-%d %H:%M:%S', '2024-05-01', (x * 10) || ' seconds'), "
                       "x - x / 1000 * 1000, x - x / 1000 * 1000 + 0.25 FROM n")
            .arg(GroupRows),
    };
}

// The project's group record of the block: group 2 of "hr 0" and "hr 1".
inline QStringList projectStatements()
{
    return { QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT, RecordId INTEGER,"
                            " SqlCreate TEXT)"),
             QStringLiteral("INSERT INTO grouprecord VALUES(2,'Both','hr 0 ,hr 1',1,'')") };
}

// The reference's query: the rows in ring order, then the block.
inline QString ringOrderQuery()
{
    return QStringLiteral("select * from dataLog_1 where RowCount>%1 and RowCount<=%2;"
                          "select * from dataLog_1 where RowCount>0 and RowCount<=%1;"
                          "select * from GroupLog_2;")
        .arg(WritePosition)
        .arg(RingRows);
}

// The lines of a file; -1 when it does not open.
inline long countLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long lines = 0;
    std::vector<char> buffer(1 << 20);
    qint64 got = 0;
    while ((got = file.read(buffer.data(), qint64(buffer.size()))) > 0)
        lines += std::count(buffer.data(), buffer.data() + got, '\n');
    return lines;
}

} // namespace DataLogRing

#endif
