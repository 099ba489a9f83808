/*
 * Emits sgnl_showPopup ahead of the base class popup, so directly connected slots run first.
 */
#include "RecordComboBox.h"

RecordComboBox::RecordComboBox(QWidget *parent)
    : QSSComboBox(parent)
{
}

void RecordComboBox::showPopup()
{
    emit sgnl_showPopup();
    QSSComboBox::showPopup();
}
