/*
 * The constructor passes its parent to QComboBox and adds nothing.
 */
#include "QSSComboBox.h"

QSSComboBox::QSSComboBox(QWidget *parent)
    : QComboBox(parent)
{
}
