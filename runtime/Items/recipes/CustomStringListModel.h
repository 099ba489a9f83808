/*
 * Declares a flat list model over one string list: it can be refilled as a whole or extended at
 * the end, and it offers views no editing of its own.
 */
#ifndef CUSTOMSTRINGLISTMODEL_H
#define CUSTOMSTRINGLISTMODEL_H

#include <QtCore/QAbstractListModel>
#include <QtCore/QStringList>

// The texts of the data-record list dialog.
class CustomStringListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit CustomStringListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setStringList(const QStringList &strings);
    void append(const QString &text);

private:
    QStringList m_strings;
};

#endif
