/*
 * Both constructors pass their arguments to QPushButton and add nothing.
 */
#include "QSSButton.h"

QSSButton::QSSButton(QWidget *parent)
    : QPushButton(parent)
{
}

QSSButton::QSSButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}
