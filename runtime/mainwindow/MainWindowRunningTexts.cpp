#include "MainWindow.h"

#include "TextField.h"

void MainWindow::tickRunningTexts()
{
    // A step repaints, and a repaint may load a screen that adds texts to
    // the list: walk a copy. Texts live as long as their screens, which
    // only the main window's teardown deletes.
    const QList<TextField *> texts = m_polled.scrollingTexts;
    for (TextField *text : texts) {
        if (text->isScrollActive())
            text->slot_timeout();
    }
}
