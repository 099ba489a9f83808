/*
 * Even after show() the bar stays off the screen, and it carries no percentage text.
 */
#include "QSSProgressBar.h"

QSSProgressBar::QSSProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    setAttribute(Qt::WA_DontShowOnScreen, true);
}
