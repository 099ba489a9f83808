#ifndef DATARECORDNAMECOMBOBOXMODEL_H
#define DATARECORDNAMECOMBOBOXMODEL_H

#include "DataRecordName.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QVector>

class RecipeView;

// The data records of the recipe a view shows, in the order they were
// appended; the selector and the list of the view share it. A record's text
// is its stored display name, else its translated name with tag references
// resolved, else its name.
class DataRecordNameComboBoxModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit DataRecordNameComboBoxModel(RecipeView *view, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void addDataRecord(int id, const QString &displayName, const QString &name, bool notify);
    void appendNewDataRecord(const QString &name, bool notify);
    void clearDataRecords(bool reset);
    // Replaces all records inside one model reset.
    void resetDataRecords(const QVector<DataRecordName> &records);
    QString displayName(int row) const;
    int count() const { return m_records.size(); }
    int dataRecordId(int row) const;
    // The row of a record id or of an exact text; -1 when none.
    int rowOfId(int id) const;
    int rowOfText(const QString &text) const;

private:
    RecipeView *m_view;
    QVector<DataRecordName> m_records;
};

#endif
