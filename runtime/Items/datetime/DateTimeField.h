#ifndef DATETIMEFIELD_H
#define DATETIMEFIELD_H

#include "LineEditItem.h"

#include <QDateTime>
#include <QPointer>

class CalendarDialog;

// The date and time field: the panel's running clock (stepped by the main
// window's 100 ms tick in whole seconds, catching up at once when more than
// 5 s behind), or a date-time tag's moment that the operator types or picks
// on the touch pop-up. The date, the locale's short day name and the time
// are each shown on request; a write always sends "yyyy-MM-dd hh:mm:ss".
class DateTimeField : public LineEditItem
{
    Q_OBJECT
    Q_PROPERTY(EditMode editMode READ editMode WRITE setEditMode)
    Q_PROPERTY(bool isSystemTimeAvailable READ isSystemTimeAvailable WRITE setSystemTimeAvailable)
    Q_PROPERTY(bool displayDate READ displayDate WRITE setDisplayDate)
    Q_PROPERTY(bool displayTime READ displayTime WRITE setDisplayTime)
    Q_PROPERTY(bool displayDay READ displayDay WRITE setDisplayDay)

public:
    enum EditMode { InOutput = 0, Output = 1 };
    Q_ENUM(EditMode)

    explicit DateTimeField(QGraphicsItem *parent = nullptr);
    ~DateTimeField() override;

    EditMode editMode() const { return m_editMode; }
    void setEditMode(EditMode mode);
    bool isSystemTimeAvailable() const { return m_systemTime; }
    void setSystemTimeAvailable(bool on);
    bool displayDate() const { return m_displayDate; }
    void setDisplayDate(bool on);
    bool displayTime() const { return m_displayTime; }
    void setDisplayTime(bool on);
    bool displayDay() const { return m_displayDay; }
    void setDisplayDay(bool on);

    QString format() const { return m_format; }
    QDateTime shownDateTime() const { return m_dateTime; }
    // The pop-up (null until the first tag value, and after a format change).
    CalendarDialog *popup() const;

    // Whether the clock has moved a second on at `now` (the 100 ms tick).
    bool needUpdate(const QDateTime &now);

    void commitText(const QString &text) override;
    QString displayText() const override { return m_shownText; }

    // The locale of the day names ("en_US" at start; the language's name after a change).
    static void setLocaleName(const QString &name);
    static QString localeName();

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_timeout();
    void slot_textEdited();
    void slot_textChanged(const QDateTime &dateTime);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    // A field of the system clock shows and sets no tag.
    int entryTag() const override { return m_systemTime || m_editMode == Output ? -1 : tagId(); }
    OfflineLook offlineLook() const override { return m_systemTime ? OfflineLook::None : OfflineLook::Marked; }

private:
    void setClock(const QDateTime &shown, qint64 ms);
    void applyEditMode();
    void updateFormat();
    QString dateTimeText();
    void restoreShownText();
    // The typed text as a moment: false (nothing changed) when malformed or not a real date or time.
    bool parseEntry(const QString &text, QDateTime *moment) const;
    QPoint popupPosition() const;

    EditMode m_editMode = InOutput;
    bool m_systemTime = true;
    bool m_displayDate = true;
    bool m_displayTime = true;
    bool m_displayDay = false;
    QString m_shownText;
    QString m_format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QDateTime m_dateTime;
    // The clock's shown moment in milliseconds, valid while m_clockDateTime
    // is still the shown one (a tag or the constructor may set another).
    QDateTime m_clockDateTime;
    qint64 m_clockMs = 0;
    QPointer<CalendarDialog> m_popup;
};

#endif
