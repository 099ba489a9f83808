#ifndef FILTERDIALOG_H
#define FILTERDIALOG_H

#include "QSSDialog.h"

class AlarmLogModel;
class CalendarLineEdit;
class QSSLabel;
class QSSPushButton;

// The date-time window of an alarm view that shows an alarm log: checks each
// edit (start before end, end not in the future, at most 60 days) and hands
// the window, or its removal, to the history model.
class FilterDialog : public QSSDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxDays = 60;

    FilterDialog(AlarmLogModel *model, QWidget *parent = nullptr);
    ~FilterDialog() override;

    virtual void languageChange();

    CalendarLineEdit *startField() const { return m_startField; }
    CalendarLineEdit *endField() const { return m_endField; }
    QSSPushButton *openButton() const { return m_openButton; }
    QSSPushButton *closeFilterButton() const { return m_closeButton; }

public slots:
    void slot_filterChanged();
    void slot_checkTime();

private:
    QSSLabel *m_startLabel;
    QSSLabel *m_endLabel;
    CalendarLineEdit *m_startField;
    CalendarLineEdit *m_endField;
    QSSPushButton *m_openButton;
    QSSPushButton *m_closeButton;
    AlarmLogModel *m_filterModel;
    QString m_lastStart;
    QString m_lastEnd;
};

#endif
