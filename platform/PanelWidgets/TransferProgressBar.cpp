/*
 * Wraps one QProgressBar in a frameless widget and keeps it in the middle of the space it lies in.
 * A caller sets range and value, calls showBar() and ends with hideLater(); the bar is hidden, not
 * deleted, so it can be shown again. Placing runs through centre(), which takes the space from
 * room() and is called both by showBar() and by the show event.
 */
#include "TransferProgressBar.h"

#include "HMIMetaInfo.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QProgressBar>

TransferProgressBar::TransferProgressBar(QWidget *parent)
    : QWidget(parent, parent ? Qt::FramelessWindowHint : Qt::Window | Qt::FramelessWindowHint)
    , m_bar(new QProgressBar(this))
{
    m_bar->setRange(0, 100);
    m_bar->setValue(40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    resize(halfScreenWidth(), sizeHint().height());
}

int TransferProgressBar::halfScreenWidth()
{
    const QScreen *screen = QApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : HMIMetaInfo::screenSize().width();
    // A display 1024 wide with a panel screen 800 wide gives min(1024, 800) / 2 = 400; with no
    // primary screen the panel's own width is halved.
    return qMin(width, HMIMetaInfo::screenSize().width()) / 2;
}

void TransferProgressBar::setRange(int minimum, int maximum)
{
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
    // Put into a scene it may show already, before its place there was known.
    centre();
    if (!isVisible())
        show();
    raise();
}

void TransferProgressBar::hideLater(int ms)
{
    // The timer is bound to this widget, so deleting the bar first drops the pending call.
    QTimer::singleShot(ms, this, &QWidget::hide);
}

// Where it is centred: its parent; the scene it was put into (a screen that
// may be turned); else the panel's screen.
QSize TransferProgressBar::room() const
{
    if (parentWidget())
        return parentWidget()->size();
    if (const QGraphicsProxyWidget *proxy = graphicsProxyWidget()) {
        if (proxy->scene())
            return proxy->scene()->sceneRect().size().toSize();
    }
    return HMIMetaInfo::screenSize();
}

void TransferProgressBar::centre()
{
    const QSize area = room();
    // In a room of 800 x 480, a bar of 400 x 20 goes to (200, 230).
    move((area.width() - width()) / 2, (area.height() - height()) / 2);
}

void TransferProgressBar::showEvent(QShowEvent *event)
{
    // Covers a plain show() too, and a room that changed size while the bar was hidden.
    centre();
    QWidget::showEvent(event);
}

void TransferProgressBar::keyPressEvent(QKeyEvent *event)
{
    // The event stays accepted, so Escape does not travel on to a parent dialog that would close
    // on it.
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}
