/*
 * Forwards the parent to QFrame; without a parent the creator must delete the frame.
 */
#include "QSSFrame.h"

QSSFrame::QSSFrame(QWidget *parent)
    : QFrame(parent)
{
}
