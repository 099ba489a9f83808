#include "CalendarLineEdit.h"

#include "RuntimePictures.h"

#include <QCalendarWidget>
#include <QIcon>
#include <QStyle>
#include <QToolButton>

CalendarLineEdit::CalendarLineEdit(QWidget *parent)
    : QSSLineEdit(parent)
    , m_button(new QToolButton(this))
{
    initRuntimePictures();
    m_button->setText(QStringLiteral("..."));
    m_button->setIcon(runtimeIcon(QStringLiteral(":/images/item_timer.png")));
    m_button->setCursor(Qt::ArrowCursor);
    setTextMargins(0, 0, 28, 0);
    connect(m_button, &QToolButton::clicked, this, &CalendarLineEdit::showCalendar);
    connect(this, &QLineEdit::editingFinished, this, &CalendarLineEdit::takeTypedText);
}

void CalendarLineEdit::setDateTime(const QDateTime &dateTime)
{
    m_dateTime = dateTime;
    setText(dateTime.toString(QLatin1String(kFormat)));
    emit alarmFilterTimeChanged();
}

void CalendarLineEdit::takeTypedText()
{
    const QDateTime typed = QDateTime::fromString(text(), QLatin1String(kFormat));
    if (typed.isValid() && typed != m_dateTime)
        setDateTime(typed);
    else if (!typed.isValid())
        setText(m_dateTime.toString(QLatin1String(kFormat)));
}

void CalendarLineEdit::showCalendar()
{
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setSelectedDate(m_dateTime.date());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate &date) {
        calendar->close();
        setDateTime(QDateTime(date, m_dateTime.time()));
    });
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

bool CalendarLineEdit::event(QEvent *event)
{
    // Not in the constructor: a style sheet set there is matched at once against
    // the owner's properties, and an owner that makes its fields in its member
    // initialisers has not made the rest of its members yet.
    if (event->type() == QEvent::Polish && m_button->styleSheet().isEmpty())
        m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    return QSSLineEdit::event(event);
}

void CalendarLineEdit::resizeEvent(QResizeEvent *event)
{
    QSSLineEdit::resizeEvent(event);
    m_button->setGeometry(width() - height(), 0, height(), height());
}
