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
};

#endif
