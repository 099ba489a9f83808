/*
 * Wraps a QProgressBar in a frameless window of its own that centres itself whenever it is shown
 * and ignores Escape.
 */
#include "TransferProgressBar.h"

#include "PlcWaits.h"
#include "TransferLook.h"

#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QProgressBar>

TransferProgressBar::TransferProgressBar(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_bar(new QProgressBar(this))
{
    m_bar->setValue(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    resize(TransferLook::halfScreenWidth(), sizeHint().height());
    TransferLook::placeOnPanel(this);
}

void TransferProgressBar::setRange(int minimum, int maximum)
{
    // The range belongs before the value, as QProgressBar ignores a value outside its range.
    m_bar->setRange(minimum, maximum);
}

void TransferProgressBar::setValue(int value)
{
    m_bar->setValue(value);
}

int TransferProgressBar::value() const
{
    return m_bar->value();
}

int TransferProgressBar::maximum() const
{
    return m_bar->maximum();
}

void TransferProgressBar::showBar()
{
    if (!isVisible())
        show();
    raise();
}

void TransferProgressBar::hideLater()
{
    // Returns at once and leaves the hiding to the event loop. With this window as the timer's
    // context, nothing fires once the window is destroyed.
    QTimer::singleShot(PlcWaits::ms(PlcWaits::BarHide), this, &QWidget::hide);
}

void TransferProgressBar::showEvent(QShowEvent *event)
{
    TransferLook::centre(this);
    QWidget::showEvent(event);
}

void TransferProgressBar::keyPressEvent(QKeyEvent *event)
{
    if (TransferLook::isEscape(event))
        return;
    QWidget::keyPressEvent(event);
}
