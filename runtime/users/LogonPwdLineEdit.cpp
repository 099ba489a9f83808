/*
 * Sets up a password entry of at most 40 letters and digits, and emits its click signal before the
 * base class handles the mouse press, so that directly connected slots run first.
 */
#include "LogonPwdLineEdit.h"

#include <QRegularExpressionValidator>

LogonPwdLineEdit::LogonPwdLineEdit(QWidget *parent)
    : QSSLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setMaxLength(40);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]+$")), this));
    setMinimumHeight(32);
    // Letters and digits, hidden: the full keyboard, whoever logs on.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

void LogonPwdLineEdit::mousePressEvent(QMouseEvent *event)
{
    emit sig_lineEditClicked();
    QSSLineEdit::mousePressEvent(event);
}
