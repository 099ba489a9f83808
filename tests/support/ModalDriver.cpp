#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>

ModalDriver::ModalDriver()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

void ModalDriver::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog == m_last || m_actions.isEmpty())
        return;
    m_last = dialog;
    ++m_handled;
    // Run from the event loop, not from this timer's slot: an action that
    // opens a box of its own waits in a nested loop, where the timer must
    // fire again for the box.
    const Action action = m_actions.takeFirst();
    QPointer<QDialog> target(dialog);
    QMetaObject::invokeMethod(
        this,
        [action, target] {
            if (target)
                action(target);
        },
        Qt::QueuedConnection);
}
