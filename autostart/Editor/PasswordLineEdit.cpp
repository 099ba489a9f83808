/*
 * A line edit without a context menu that can be limited to a number of digits; in password mode
 * it handles key presses in normal echo mode.
 */
#include "PasswordLineEdit.h"

#include <QtGui/QRegularExpressionValidator>

PasswordLineEdit::PasswordLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void PasswordLineEdit::setDigitsOnly(int maxLength)
{
    setMaxLength(maxLength);
    setEchoMode(QLineEdit::Password);
    // Merely a hint to an on-screen keyboard; the validator below does the rejecting.
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
}

void PasswordLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (echoMode() != QLineEdit::Password) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    setEchoMode(QLineEdit::Normal);
    QLineEdit::keyPressEvent(event);
    setEchoMode(QLineEdit::Password);
}
