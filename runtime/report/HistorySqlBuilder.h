#ifndef HISTORYSQLBUILDER_H
#define HISTORYSQLBUILDER_H

#include "ReportNode.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class ReportManage;

// One statement and the values bound to its placeholders, in order.
struct HistorySql
{
    QString text;
    QVariantList values;

    bool isEmpty() const { return text.isEmpty(); }
    void append(const QString &piece) { text += piece; }
    void bind(const QString &piece, const QVariant &value)
    {
        text += piece;
        values.append(value);
    }
};

// The parameters of a history query as a history area keeps them.
struct HistoryQueryParameters
{
    QString condition;
    QString start;
    QString end; // already one second past the end given
    int samplingStep = -1;
    int conditionTagId = -1;
};

// The statements of one history area over its group log. Only numbers the
// project defines (tag ids, group, sizes) are written into the text; tag
// values, cell texts, condition texts and times are bound.
class HistorySqlBuilder
{
public:
    static const QString kStampFormat; // "yyyy-MM-dd hh:mm:ss.zzz"

    HistorySqlBuilder(const HistoryCellDefinition &definition, const QList<ReportNode> &nodes,
                      const ReportManage *manager);

    QString tableName() const { return QStringLiteral("GroupLog_%1").arg(m_definition.groupNumber); }
    bool isStatistics() const { return m_definition.statistics == 1; }
    int pageSize() const;

    // False for a range kind the area does not know: such an area selects nothing.
    bool timeRange(const QDateTime &now, QString *start, QString *end) const;
    bool whereClause(HistorySql *sql, const QDateTime &now) const;
    QString columnList() const;
    QString orderClause() const;

    // Empty when the area selects nothing.
    HistorySql pageSql(int currentRow, int mode, const QDateTime &now) const;
    HistorySql querySql(const HistoryQueryParameters &query, int rowCount, const QDateTime &now) const;
    HistorySql extremesSql(const QDateTime &now) const;
    HistorySql specialSql(const QList<HistoryColumn> &first, const QList<HistoryColumn> &last,
                          const QList<HistoryColumn> &difference, const QString &newest,
                          const QString &oldest) const;
    // The statement handed to the query export, "##" standing for its condition.
    QString templateSql(const QMap<int, QString> &titles, QString *header) const;

private:
    void conditionClause(HistorySql *sql) const;
    bool queryCondition(HistorySql *sql, const HistoryQueryParameters &query) const;
    int monthNumber() const;

    HistoryCellDefinition m_definition;
    QList<ReportNode> m_nodes;
    const ReportManage *m_manager;
};

#endif
