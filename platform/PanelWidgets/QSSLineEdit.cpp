/*
 * Adds no settings of its own; QLineEdit's defaults, such as normal echo, stay.
 */
#include "QSSLineEdit.h"

QSSLineEdit::QSSLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}
