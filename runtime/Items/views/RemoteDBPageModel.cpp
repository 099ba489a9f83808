/*
 * Holds one page of rows and column names in memory and serves them to a view read-only. setPage
 * replaces both together inside a model reset, and clear is the same step with empty lists.
 */
#include "RemoteDBPageModel.h"

#include <QDateTime>

RemoteDBPageModel::RemoteDBPageModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RemoteDBPageModel::setPage(const QStringList &columns, QVector<QVector<QVariant>> rows)
{
    beginResetModel();
    m_columns = columns;
    m_rows = std::move(rows);
    endResetModel();
}

void RemoteDBPageModel::clear()
{
    setPage(QStringList(), {});
}

int RemoteDBPageModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent counts zero rows.
    return parent.isValid() ? 0 : m_rows.size();
}

int RemoteDBPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant RemoteDBPageModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const QVector<QVariant> &row = m_rows.at(index.row());
    // A row may be shorter than the header list; its absent cells stay blank.
    if (index.column() >= row.size())
        return QVariant();
    const QVariant &value = row.at(index.column());
    // Times as the panel writes them everywhere else.
    if (value.type() == QVariant::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value;
}

QVariant RemoteDBPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class answers the rest, such as row numbers counted from 1 for the vertical header.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_columns.at(section);
}
