#ifndef TAGMONITORTABLEMODEL_H
#define TAGMONITORTABLEMODEL_H

#include "TagMonitorRow.h"

#include <QStandardItemModel>

class QTableView;

// The rows a tag monitor shows: description, address and the picture of the
// monitor's current status, drawn to the size of its cell.
class TagMonitorTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit TagMonitorTableModel(QTableView *view, QObject *parent = nullptr);

    QList<TagMonitorRow> rows() const { return m_rows; }
    void setRows(const QList<TagMonitorRow> &rows);
    // The status index whose pictures the rows show.
    int currentStatus() const { return m_status; }
    void setCurrentStatus(int status) { m_status = status; }
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The rows live in m_rows, not in standard items: indexes are made for them.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The picture a row shows now (null for none).
    QPixmap statusPicture(int row, const QSize &size) const;

private:
    QTableView *m_view;
    QList<TagMonitorRow> m_rows;
    int m_status = 0;
};

#endif
