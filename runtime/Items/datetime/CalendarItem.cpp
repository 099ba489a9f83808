/*
 * Shows a number between its neighbours on five buttons and changes it by tap or wheel. Both
 * inputs end in setValue, which stores the number, rewrites the five texts and emits valueChanged
 * unless told to be quiet. The button texts double as data, since a tap is read back from the
 * label. setRange goes through setValue too, so a new range redraws the column and emits the
 * signal.
 */
#include "CalendarItem.h"

#include "HMIMetaInfo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kPickerButtonSide = 40;
constexpr int kPickerMiddleRow = 2;

QString pickerColumnStyleSheet()
{
    const QString tabs(7, QLatin1Char('\t'));
    // The arg() calls bind to the first literal alone. The pressed rule stands after the hover
    // rule because a pressed button under the pointer matches both, and the later one wins.
    return QStringLiteral("QPushButton {border: 0px;background: #ffffff;color: #2d2d2d;width: %1px;height: %2px;}")
               .arg(kPickerButtonSide)
               .arg(kPickerButtonSide)
           + tabs + QStringLiteral("QPushButton:hover {background: #dcedfe;}") + tabs
           + QStringLiteral("QPushButton:pressed {background: #cfdce8;}") + tabs
           + QStringLiteral("QPushButton:disabled { color: #f5f5f5; }");
}

QFont pickerFont(int pixels, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    if (bold)
        font.setWeight(75);
    return font;
}

bool isSmallPickerPanel()
{
    const int type = HMIMetaInfo::deviceType();
    return type == 4 || type == 16;
}

} // namespace

CalendarItem::CalendarItem(QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel(this))
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_title);
    const bool small = isSmallPickerPanel();
    const int outer = small ? 12 : 16;
    const int inner = small ? 14 : 18;
    const int middle = small ? 16 : 20;
    m_title->setFont(pickerFont(outer));
    for (int row = 0; row < 5; ++row) {
        m_buttons[row] = new QPushButton(this);
        // Text shrinks with the distance from the middle: 16, 18, 20, 18, 16 pixels from top to
        // bottom on a larger panel.
        const int distance = qAbs(row - kPickerMiddleRow);
        m_buttons[row]->setFont(distance == 0 ? pickerFont(middle, true) : pickerFont(distance == 1 ? inner : outer));
        if (small)
            m_buttons[row]->setMaximumWidth(35);
        layout->addWidget(m_buttons[row]);
        if (row != kPickerMiddleRow)
            m_group->addButton(m_buttons[row]);
    }
    setStyleSheet(pickerColumnStyleSheet());
    // The middle button is not in the group, so tapping the current value does nothing.
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &CalendarItem::slot_buttonClicked);
}

// Shifts by a single span, so the value may lie no more than one span outside the range. Minutes 0
// to 59 have a span of 60: 61 becomes 1, and -2 becomes 58.
int CalendarItem::wrapped(int value) const
{
    const int span = m_maximum - m_minimum + 1;
    if (value > m_maximum)
        return value - span;
    if (value < m_minimum)
        return value + span;
    return value;
}

void CalendarItem::setValue(int value, bool quiet)
{
    m_value = value;
    m_buttons[kPickerMiddleRow]->setText(QString::number(value));
    const int offsets[4] = { -2, -1, 1, 2 };
    const int rows[4] = { 0, 1, 3, 4 };
    for (int i = 0; i < 4; ++i) {
        m_neighbours[i] = wrapped(value + offsets[i]);
        m_buttons[rows[i]]->setText(QString::number(m_neighbours[i]));
    }
    if (!quiet)
        emit valueChanged(value);
}

void CalendarItem::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value > maximum ? maximum : m_value);
}

void CalendarItem::setTitle(const QString &title)
{
    m_title->setText(title);
}

QStringList CalendarItem::shownNumbers() const
{
    QStringList numbers;
    for (const QPushButton *button : m_buttons)
        numbers.append(button->text());
    return numbers;
}

void CalendarItem::slot_buttonClicked(QAbstractButton *button)
{
    bool ok = false;
    const int number = button->text().toInt(&ok);
    if (ok)
        setValue(number);
}

void CalendarItem::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch is 120, and 120 / 8 / 15 makes one step. Turning up lowers the value,
    // towards the numbers shown above it; a smaller delta gives 0 steps and sets the same value
    // again.
    const int steps = event->angleDelta().y() / 8 / 15;
    setValue(wrapped(m_value - steps));
    event->accept();
}
