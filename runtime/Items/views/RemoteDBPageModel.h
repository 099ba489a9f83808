#ifndef REMOTEDBPAGEMODEL_H
#define REMOTEDBPAGEMODEL_H

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of one page of the remote-database view, as the link's thread
// read them: shown as they are, the column names as headers.
class RemoteDBPageModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RemoteDBPageModel(QObject *parent = nullptr);

    void setPage(const QStringList &columns, QVector<QVector<QVariant>> rows);
    void clear();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
};

#endif
