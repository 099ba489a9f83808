#include "CalendarDialog.h"

#include "Calendar.h"
#include "HMIMetaInfo.h"
#include "QSSPushButton.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

CalendarDialog::CalendarDialog(bool showDate, bool showTime, QWidget *parent)
    : QMenu(parent)
    , m_calendar(new Calendar(showDate, showTime, this))
    , m_ok(new QSSPushButton(this))
    , m_cancel(new QSSPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 11);
    layout->addWidget(m_calendar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QSSPushButton *button : { m_ok, m_cancel }) {
        button->setMinimumSize(75, 32);
        buttons->addWidget(button);
    }
    m_ok->setAutoDefault(true);
    layout->addLayout(buttons);
    QFont dialogFont = parent ? parent->font() : font();
    dialogFont.setPixelSize(std::max(1, int(18 * HMIMetaInfo::wScaleFactor())));
    setFont(dialogFont);
    setStyleSheet(QStringLiteral("CalendarDialog { background: #a8b0bc;} "));
    const int type = HMIMetaInfo::deviceType();
    const QSize floor = (type == 4 || type == 16) ? QSize(100, 100) : QSize(395, 240);
    setMinimumSize(floor.expandedTo(minimumSizeHint()));
    connect(m_ok, &QPushButton::clicked, this, &CalendarDialog::slot_buttonOk);
    connect(m_cancel, &QPushButton::clicked, this, &CalendarDialog::slot_buttonCancel);
    retranslate();
}

void CalendarDialog::retranslate()
{
    m_ok->setText(QCoreApplication::translate("QObject", "OK"));
    m_cancel->setText(QCoreApplication::translate("QObject", "Cancel"));
}

void CalendarDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMenu::changeEvent(event);
}

void CalendarDialog::slot_buttonOk()
{
    emit dateTimeChanged(m_calendar->dateTime());
    hide();
}

void CalendarDialog::slot_buttonCancel()
{
    hide();
}

void CalendarDialog::showAt(const QPoint &topLeft)
{
    // A pop-up is placed inside the panel before it is shown: once mapped,
    // a Wayland client's pop-up keeps its place whatever it is moved to. A
    // menu settles its size as it is shown; when that size asks for another
    // place, the pop-up is shown anew there.
    ensurePolished();
    move(placed(topLeft, size().expandedTo(sizeHint())));
    show();
    const QPoint settled = placed(topLeft, geometry().size());
    if (settled != geometry().topLeft()) {
        hide();
        move(settled);
        show();
    }
}

QPoint CalendarDialog::placed(const QPoint &topLeft, const QSize &size) const
{
    const QRect area = placementArea(topLeft);
    if (area.isEmpty())
        return topLeft;
    QPoint pos(std::max(topLeft.x(), area.left()), std::max(topLeft.y(), area.top()));
    if (pos.x() + size.width() - 1 > area.right())
        pos.setX(std::max(area.left(), area.right() - size.width() + 1));
    if (pos.y() + size.height() - 1 > area.bottom())
        pos.setY(std::max(area.top(), area.bottom() - size.height() + 1));
    return pos;
}

// The panel's window bounds the pop-up, as it bounds the keypads: where the
// window is smaller than the screen (a desktop, a wide X screen) a pop-up
// bounded by the screen alone would hang past the panel's edge.
QRect CalendarDialog::placementArea(const QPoint &topLeft) const
{
    QScreen *screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect();
    const QWidget *panel = parentWidget() ? parentWidget()->window() : nullptr;
    if (!panel || !panel->isVisible())
        return area;
    const QRect window(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    return area.intersects(window) ? area & window : window;
}

// Presses inside belong to the picker, not to the menu's action handling.
void CalendarDialog::mousePressEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos())) {
        event->accept();
        return;
    }
    QMenu::mousePressEvent(event);
}

void CalendarDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos())) {
        event->accept();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

void CalendarDialog::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
