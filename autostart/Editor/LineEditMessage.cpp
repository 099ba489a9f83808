/*
 * Runs the MessageDlg frame as a modal question with a password-echo field, which is shown just
 * for the length of getText().
 */
#include "LineEditMessage.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

LineEditMessage::LineEditMessage(QWidget *parent, Qt::WindowFlags flags)
    : MessageDlg(parent, flags), m_input(new QLineEdit(this))
{
    m_input->setEchoMode(QLineEdit::Password);
    m_input->hide();
    makeInputRow()->addWidget(m_input);
}

bool LineEditMessage::getText(const QString &message, QString &text, int maxLength)
{
    m_input->clear();
    m_input->setMaxLength(maxLength);
    m_input->show();
    setMessage(message, Question);
    m_input->setFocus();
    const bool yes = exec() == QDialog::Accepted;
    m_input->hide();
    // The entry is copied before the field is cleared, and a refusal leaves the caller's text
    // untouched.
    if (yes)
        text = m_input->text();
    // The entry does not outlive its use.
    m_input->clear();
    return yes;
}
