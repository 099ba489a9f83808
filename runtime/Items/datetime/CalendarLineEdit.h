#ifndef CALENDARLINEEDIT_H
#define CALENDARLINEEDIT_H

#include "QSSLineEdit.h"

#include <QDateTime>

class CalendarDialog;
class QToolButton;

// A read-only date-time box with a clock button: a tap anywhere on it opens
// the date-time pop-up that all such boxes share, just below it; "OK" there
// sets the box's date-time, shown as "yyyy-MM-dd hh:mm:ss".
class CalendarLineEdit : public QSSLineEdit
{
    Q_OBJECT

public:
    static constexpr const char *kFormat = "yyyy-MM-dd hh:mm:ss";

    explicit CalendarLineEdit(QWidget *parent = nullptr);

    void setDateTime(const QDateTime &dateTime);
    QDateTime dateTime() const { return m_dateTime; }
    QToolButton *calendarButton() const { return m_button; }
    // The least width that shows the whole date-time beside the button in
    // the box's font (a narrower box scrolls the year out of sight).
    int wholeTextWidth() const;

    // The pop-up all boxes share (null before the first box).
    static CalendarDialog *sharedDialog();
    // Deletes the shared pop-up (the main window's destructor).
    static void releaseSharedObjects();
    // Passes a language change on to the shared pop-up.
    static void retranslateCalendar();

signals:
    void alarmFilterTimeChanged();

public slots:
    void slot_btnClicked();
    void slot_dateTimeChanged(const QDateTime &dateTime);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPoint screenAnchor() const;

    QDateTime m_dateTime;
    QToolButton *m_button;
    bool m_sheetSet = false;
};

#endif
