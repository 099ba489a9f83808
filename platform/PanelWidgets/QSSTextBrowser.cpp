/*
 * Keeps QTextBrowser's defaults: read-only, with links followed inside the browser.
 */
#include "QSSTextBrowser.h"

QSSTextBrowser::QSSTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
}
