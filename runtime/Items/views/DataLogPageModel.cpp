/*
 * Holds one page of query results as a flat list of strings and serves it to a table view. The
 * load reads rows into a spare buffer first and swaps it in only when at least one row has
 * arrived, so the view never sees a half-read page. Cell (row, column) sits at row * kColumns +
 * column throughout, and the last row's time and row count can be read back for paging.
 */
#include "DataLogPageModel.h"

#include <QSqlQuery>

namespace {

const char *const kColumnNames[DataLogPageModel::kColumns] = { "RowCount", "TagName", "Value",
                                                               "Validity", "DateTime", "ValId" };

} // namespace

DataLogPageModel::DataLogPageModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    for (int column = 0; column < kColumns; ++column)
        m_headers[column] = QLatin1String(kColumnNames[column]);
}

bool DataLogPageModel::load(QSqlQuery &query)
{
    int rows = 0;
    while (query.next()) {
        // After a swap the buffer still holds the page shown before, so it grows only past that
        // size: with 20 old rows in it (120 strings), a new page of 20 rows needs no resize.
        if (m_loading.size() < (rows + 1) * kColumns)
            m_loading.resize((rows + 1) * kColumns);
        for (int column = 0; column < kColumns; ++column)
            m_loading[rows * kColumns + column] = query.value(column).toString();
        ++rows;
    }
    if (rows == 0)
        return false;
    m_loading.resize(rows * kColumns);
    if (rows == m_rows) {
        m_cells.swap(m_loading);
        emit dataChanged(index(0, 0), index(rows - 1, kColumns - 1), { Qt::DisplayRole });
        return true;
    }
    // A changed row count has to be framed by a reset, and m_rows must change together with
    // m_cells, because data() checks its row against m_rows before indexing.
    beginResetModel();
    m_cells.swap(m_loading);
    m_rows = rows;
    endResetModel();
    return true;
}

int DataLogPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataLogPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DataLogPageModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows || index.column() >= kColumns)
        return QVariant();
    return m_cells.at(index.row() * kColumns + index.column());
}

QVariant DataLogPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataLogPageModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0
        || section >= kColumns)
        return false;
    const QString text = value.toString();
    if (m_headers[section] != text) {
        m_headers[section] = text;
        emit headerDataChanged(orientation, section, section);
    }
    return true;
}

QString DataLogPageModel::lastDateTime() const
{
    return m_rows > 0 ? m_cells.at((m_rows - 1) * kColumns + kDateTimeColumn) : QString();
}

qint64 DataLogPageModel::lastRowCount() const
{
    return m_rows > 0 ? m_cells.at((m_rows - 1) * kColumns + kRowCountColumn).toLongLong() : 0;
}
