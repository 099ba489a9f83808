#ifndef OPERATIONRECORDVIEW_H
#define OPERATIONRECORDVIEW_H

#include "QSSWidget.h"

// Not built yet: the operation-record view. An empty widget, so that screens holding it
// load whole.
class OperationRecordView : public QSSWidget
{
    Q_OBJECT

public:
    explicit OperationRecordView(QWidget *parent = nullptr)
        : QSSWidget(parent)
    {
    }

    // Poll hooks of the periodic ticks: never due until the view is built.
    bool isUpdateEnabled() const { return false; }
    void updateTable() {}
};

#endif
