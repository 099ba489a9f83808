/*
 * Draws a number with a small title at its right on a push button. Both texts are child labels
 * laid over the button, so they can differ in font and place; the getters read the labels back,
 * and no separate value is stored.
 */
#include "CalendarButton.h"

#include "HMIMetaInfo.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace Supervisor {

namespace {

QFont calendarBoldFont(float pixels)
{
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    // Qt wants a pixel size above 0, and a small scale could truncate to 0: 16 at a scale of 0.05
    // is 0.8, which becomes 0 and is raised to 1.
    font.setPixelSize(qMax(1, int(pixels)));
    return font;
}

} // namespace

CalendarButton::CalendarButton(const QString &title, QWidget *parent)
    : QPushButton(parent)
    , m_valueLabel(new QLabel(this))
    , m_titleLabel(new QLabel(title, this))
{
    const float s = HMIMetaInfo::wScaleFactor();
    for (QLabel *label : { m_valueLabel, m_titleLabel }) {
        label->setStyleSheet(QStringLiteral(" QLabel {background: transparent; color: #5292e2;} "));
        label->setAlignment(Qt::AlignCenter);
        // Taps go to the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_valueLabel->setFont(calendarBoldFont(42 * s));
    m_titleLabel->setFont(calendarBoldFont(16 * s));
    // In a style sheet's type selector the "::" of a namespaced class is written "--".
    setStyleSheet(QStringLiteral(" Supervisor--CalendarButton { background: #ffffff; border-radius: 4px;}"));
    setFocusPolicy(Qt::NoFocus);
    setValue(0);
}

void CalendarButton::setValue(int value)
{
    m_valueLabel->setText(QString::number(value));
}

void CalendarButton::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

QString CalendarButton::valueText() const
{
    return m_valueLabel->text();
}

QString CalendarButton::titleText() const
{
    return m_titleLabel->text();
}

void CalendarButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    const float s = HMIMetaInfo::wScaleFactor();
    // At scale 1 and a width of 150 the value takes 10 to 120 and the title the last 30, so they
    // meet without overlapping.
    m_valueLabel->setGeometry(int(10 * s), 0, width() - int(40 * s), height());
    m_titleLabel->setGeometry(width() - int(30 * s), 0, int(30 * s), height());
}

} // namespace Supervisor
