#ifndef DATALOGPAGEMODEL_H
#define DATALOGPAGEMODEL_H

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class QSqlQuery;

// One page of a data log's rows as the data-log view shows them: the six
// stored columns of each row held as text, so painting formats nothing. A
// page that replaces one of the same size only changes values (no reset, the
// view keeps its sections and widths).
class DataLogPageModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumns = 6;
    static constexpr int kRowCountColumn = 0;
    static constexpr int kDateTimeColumn = 4;

    explicit DataLogPageModel(QObject *parent = nullptr);

    // Reads every row of an executed query into the model; false (the model
    // unchanged) when the query holds no row.
    bool load(QSqlQuery &query);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The last row's stored date-time and row count: where the next page starts.
    QString lastDateTime() const;
    qint64 lastRowCount() const;

private:
    QVector<QString> m_cells;   // row-major, kColumns a row
    QVector<QString> m_loading; // the next page, swapped in
    QString m_headers[kColumns];
    int m_rows = 0;
};

#endif
