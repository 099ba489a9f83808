/*
 * Serves a list of strings as the rows of a flat Qt model and tells attached views of each removal
 * and insertion.
 */
#include "CustomStringListModel.h"

CustomStringListModel::CustomStringListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int CustomStringListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_strings.size();
}

QVariant CustomStringListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_strings.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_strings.at(index.row());
}

void CustomStringListModel::setStringList(const QStringList &strings)
{
    // Skipped when empty: the range would run from 0 to -1, which beginRemoveRows does not accept.
    if (!m_strings.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_strings.size() - 1);
        m_strings.clear();
        endRemoveRows();
    }
    for (const QString &text : strings)
        append(text);
}

void CustomStringListModel::append(const QString &text)
{
    // The new row's number is the old size: with three strings present, the fourth becomes row 3.
    beginInsertRows(QModelIndex(), m_strings.size(), m_strings.size());
    m_strings.append(text);
    endInsertRows();
}
