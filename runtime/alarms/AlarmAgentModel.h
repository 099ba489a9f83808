#ifndef ALARMAGENTMODEL_H
#define ALARMAGENTMODEL_H

#include <QStandardItemModel>

// The filtered copy of a live model's rows, painted while a grade or group
// filter is set; it answers as the live model does.
class AlarmAgentModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit AlarmAgentModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

#endif
