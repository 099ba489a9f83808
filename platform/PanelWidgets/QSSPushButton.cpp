/*
 * Forwards each set of arguments to the matching QPushButton constructor; an "&" in the text marks
 * a shortcut key.
 */
#include "QSSPushButton.h"

QSSPushButton::QSSPushButton(QWidget *parent)
    : QPushButton(parent)
{
}

QSSPushButton::QSSPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

QSSPushButton::QSSPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
}
