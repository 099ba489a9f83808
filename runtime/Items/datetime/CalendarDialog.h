#ifndef CALENDARDIALOG_H
#define CALENDARDIALOG_H

#include <QDateTime>
#include <QMenu>
#include <QPointer>

class Calendar;
class QSSPushButton;

// The date-time pop-up: a picker row with "OK" and "Cancel". A press inside
// keeps it open, one outside closes it (a menu's behaviour). Shared pop-ups
// remember which editor opened them last (the owner): only the owner takes
// the picked moment.
class CalendarDialog : public QMenu
{
    Q_OBJECT

public:
    CalendarDialog(bool showDate, bool showTime, QWidget *parent = nullptr);

    Calendar *calendar() const { return m_calendar; }
    QObject *owner() const { return m_owner.data(); }
    void setOwner(QObject *owner) { m_owner = owner; }
    QSSPushButton *okButton() const { return m_ok; }
    QSSPushButton *cancelButton() const { return m_cancel; }
    // Shows the pop-up with its top-left corner at `topLeft` (global), moved
    // as little as needed to lie wholly on the screen and inside the window
    // of its parent (the panel's main window).
    void showAt(const QPoint &topLeft);

signals:
    void dateTimeChanged(const QDateTime &dateTime);

public slots:
    void slot_buttonOk();
    void slot_buttonCancel();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void retranslate();
    QRect placementArea(const QPoint &topLeft) const;
    // Where a pop-up of `size` anchored at `topLeft` lies inside the area.
    QPoint placed(const QPoint &topLeft, const QSize &size) const;

    QPointer<QObject> m_owner;
    Calendar *m_calendar;
    QSSPushButton *m_ok;
    QSSPushButton *m_cancel;
};

#endif
