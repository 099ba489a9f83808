/*
 * Both constructors pass their arguments to QCheckBox and add nothing.
 */
#include "QSSCheckBox.h"

QSSCheckBox::QSSCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
}

QSSCheckBox::QSSCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
}
