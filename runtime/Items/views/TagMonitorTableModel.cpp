/*
 * Serves rows from a plain list through the QStandardItemModel interface, whose own storage is
 * left with the three columns and the header texts. The picture for column 2 is drawn on demand
 * from m_status and the view's current cell size, so a change of status has to be followed by
 * refresh() to become visible.
 */
#include "TagMonitorTableModel.h"

#include "AbstractItem.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

TagMonitorTableModel::TagMonitorTableModel(QTableView *view, QObject *parent)
    : QStandardItemModel(0, 3, parent)
    , m_view(view)
{
}

void TagMonitorTableModel::setRows(const QList<TagMonitorRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void TagMonitorTableModel::refresh()
{
    // setCurrentStatus() emits nothing; the empty reset is what makes the view ask for the
    // pictures again.
    beginResetModel();
    endResetModel();
}

int TagMonitorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QModelIndex TagMonitorTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TagMonitorTableModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QPixmap TagMonitorTableModel::statusPicture(int row, const QSize &size) const
{
    // A row with fewer statuses than m_status asks for has no picture, so rows may differ in
    // length.
    if (row < 0 || row >= m_rows.size() || m_status < 0 || m_status >= m_rows.at(row).statuses.size())
        return QPixmap();
    const QString name = m_rows.at(row).statuses.at(m_status).picture;
    if (name.isEmpty() || size.isEmpty())
        return QPixmap();
    // A name with a slash is loaded as a path; another name goes to setupPixmap with the cell
    // size.
    const QPixmap source = name.contains(QLatin1Char('/')) ? QPixmap(name) : AbstractItem::setupPixmap(name, size);
    QPixmap picture(size);
    // A source that fails to load still returns this transparent pixmap, not a null one.
    picture.fill(Qt::transparent);
    if (!source.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap(picture.rect(), source, source.rect());
    }
    return picture;
}

QVariant TagMonitorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::DisplayRole) {
        const TagMonitorRow &row = m_rows.at(index.row());
        switch (index.column()) {
        case 0: return row.description;
        case 1: return row.address;
        case 2: {
            // Without a view the size is 0 x 0, which statusPicture() answers with a null pixmap.
            const QSize size(m_view ? m_view->columnWidth(2) : 0, m_view ? m_view->rowHeight(index.row()) : 0);
            const QPixmap picture = statusPicture(index.row(), size);
            return picture.isNull() ? QVariant() : QVariant(picture);
        }
        default: break;
        }
    }
    return QStandardItemModel::data(index, role);
}

QVariant TagMonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return int(Qt::AlignCenter);
    return QStandardItemModel::headerData(section, orientation, role);
}
