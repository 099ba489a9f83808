#ifndef RECORDTABLEVIEW_H
#define RECORDTABLEVIEW_H

#include "QSSTableView.h"

// The data-log view's table: row numbers in a fixed-height vertical header,
// a double click offers the row's time as a new start.
class RecordTableView : public QSSTableView
{
    Q_OBJECT

public:
    static constexpr int kDateTimeColumn = 4;
    static constexpr int kRowHeight = 36;

    explicit RecordTableView(QWidget *parent = nullptr);

signals:
    void updateTime(const QString &dateTime);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#endif
