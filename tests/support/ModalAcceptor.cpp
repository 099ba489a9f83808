/*
 * Looks every 20 ms for an open dialog, notes its title, labels and buttons, then closes it. The
 * timer also fires in the nested event loop of exec(), which is how it reaches a dialog that
 * blocks its caller.
 */
#include "ModalAcceptor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>

ModalAcceptor::ModalAcceptor(Answer answer)
    : m_answer(answer)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAcceptor::poll);
    m_timer.start();
}

void ModalAcceptor::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    auto *dialog = qobject_cast<QDialog *>(modal);
    // Without a modal widget the cast gives null too; a modal widget that is not a QDialog stays
    // open.
    if (!dialog || !dialog->isVisible())
        return;
    Seen seen;
    seen.title = dialog->windowTitle();
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            seen.texts.append(label->text());
    }
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        seen.buttons.append(button->text());
    m_seen.append(seen);
    if (m_answer == Accept)
        dialog->accept();
    else
        dialog->reject();
}
