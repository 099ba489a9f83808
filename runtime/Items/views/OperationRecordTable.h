#ifndef OPERATIONRECORDTABLE_H
#define OPERATIONRECORDTABLE_H

#include "QSSTableView.h"

// The table of the operation-record view: single row selection, nothing
// editable; the description of the selected row scrolls when it is wider
// than its column (three characters per 250 ms tick).
class OperationRecordTable : public QSSTableView
{
    Q_OBJECT

public:
    static constexpr int kDescriptionColumn = 4;
    static constexpr int kScrollStep = 3;

    explicit OperationRecordTable(QWidget *parent = nullptr);

    int scrollOffset() const { return m_offset; }
    int scrolledRow() const { return m_row; }
    // The delegate reports the length of the text it measured in the scrolled row.
    void setMeasuredLength(int length) { m_textLength = length; }

public slots:
    void slot_tableTimeOut();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_offset = -1;
    int m_textLength = -1;
    int m_row = -1;
};

#endif
