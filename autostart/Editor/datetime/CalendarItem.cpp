/*
 * Each change of the value, by touch, by mouse wheel or from code, ends in setWheelValue, which
 * stores it, rewrites the five texts and emits sig_value. A neighbour keeps no number of its own:
 * its text is its value, read back when it is clicked. The range starts as 0 to 0, so the owner
 * sets it before the wheel has anything to turn through.
 */
#include "CalendarItem.h"

#include "CalendarAssistButton.h"
#include "CalendarButton.h"
#include "HMIMetaInfo.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>

namespace Supervisor {

namespace {

// Style sheets name a class of a namespace with "--" for "::".
const char kCalendarNeighbourStyle[] =
    " Supervisor--CalendarAssistButton {background: transparent;color: #424242; border: 0px;  } ";
const char kCalendarMiddleStyle[] =
    " Supervisor--CalendarButton {background: #ffffff;border: 1px solid #5292e2; border-radius: 4px;} ";

} // namespace

CalendarItem::CalendarItem(const QString &title, QWidget *parent)
    : QFrame(parent)
    , m_minus2(new CalendarAssistButton(this))
    , m_minus1(new CalendarAssistButton(this))
    , m_middle(new CalendarButton(title, this))
    , m_plus1(new CalendarAssistButton(this))
    , m_plus2(new CalendarAssistButton(this))
{
    const float s = HMIMetaInfo::wScaleFactor();
    auto *group = new QButtonGroup(this);
    for (CalendarAssistButton *button : { m_minus2, m_minus1, m_plus1, m_plus2 }) {
        button->setStyles(QLatin1String(kCalendarNeighbourStyle), QLatin1String(kCalendarNeighbourStyle));
        QFont font = QApplication::font();
        const bool outer = button == m_minus2 || button == m_plus2;
        // QFont refuses a pixel size of zero or less, which a small scale factor could yield.
        font.setPixelSize(qMax(1, int((outer ? 22 : 32) * s)));
        button->setFont(font);
        group->addButton(button);
    }
    m_middle->setStyleSheet(QLatin1String(kCalendarMiddleStyle));
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &CalendarItem::slot_buttonClicked);
}

CalendarAssistButton *CalendarItem::neighbour(int offset) const
{
    switch (offset) {
    case -2:
        return m_minus2;
    case -1:
        return m_minus1;
    case 1:
        return m_plus1;
    case 2:
        return m_plus2;
    default:
        return nullptr;
    }
}

// Shifts by one range length, maximum - minimum + 1, and only once. With 1 to 12, 13 gives 13 + 1
// - 12 - 1 = 1 and -1 gives -1 + 12 - 1 + 1 = 11.
int CalendarItem::wrapped(int value) const
{
    if (value > m_maximum)
        return value + m_minimum - m_maximum - 1;
    if (value < m_minimum)
        return value + m_maximum - m_minimum + 1;
    return value;
}

// The value is taken as given, neither wrapped nor clamped, so callers pass one that lies in the
// range. sig_value goes out even when the value stays the same.
void CalendarItem::setWheelValue(int value)
{
    m_value = value;
    m_middle->setValue(value);
    m_minus2->setText(QString::number(wrapped(value - 2)));
    m_minus1->setText(QString::number(wrapped(value - 1)));
    m_plus1->setText(QString::number(wrapped(value + 1)));
    m_plus2->setText(QString::number(wrapped(value + 2)));
    // The neighbours' widths follow their texts.
    if (isVisible())
        resizeEvent(nullptr);
    emit sig_value(m_value);
}

void CalendarItem::setWheelRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setWheelValue(qMin(m_value, maximum));
}

void CalendarItem::setTitle(const QString &title)
{
    m_middle->setTitle(title);
}

// A text that is no number leaves the wheel as it is.
void CalendarItem::slot_buttonClicked(QAbstractButton *button)
{
    bool ok = false;
    const int value = button->text().toInt(&ok);
    if (ok)
        setWheelValue(value);
}

void CalendarItem::wheelEvent(QWheelEvent *event)
{
    // Rolling up (away from the user) goes to the smaller values.
    setWheelValue(wrapped(m_value - event->angleDelta().y() / 120));
    event->accept();
}

// setWheelValue calls this with null to place the buttons again after a change of text, so only a
// real event reaches the base class. Before scaling, the rows of 50, 60, 60, 60 and 50 stack up to
// 280.
void CalendarItem::resizeEvent(QResizeEvent *event)
{
    if (event)
        QFrame::resizeEvent(event);
    const float s = HMIMetaInfo::wScaleFactor();
    const float t = HMIMetaInfo::hScaleFactor();
    const int w = width();
    const auto place = [&](CalendarAssistButton *button, int y, int h) {
        const int bw = button->fontMetrics().horizontalAdvance(button->text()) + int(20 * s);
        button->setGeometry((w - int(20 * s) - bw) / 2, y, bw, h);
    };
    place(m_minus2, 0, int(50 * t));
    place(m_minus1, int(50 * t), int(60 * t));
    m_middle->setGeometry(0, int(110 * t), w, int(60 * t));
    place(m_plus1, int(170 * t), int(60 * t));
    place(m_plus2, int(230 * t), int(50 * t));
}

} // namespace Supervisor
