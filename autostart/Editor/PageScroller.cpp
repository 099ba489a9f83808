#include "PageScroller.h"

#include <QEvent>

PageScroller::PageScroller(QWidget *page, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The page's own ground shows through, not the viewport's.
    viewport()->setAutoFillBackground(false);
    const bool shown = !page->isHidden();
    setVisible(shown);
    setWidget(page);   // shows the page and fills its ground
    page->setAutoFillBackground(false);
    page->installEventFilter(this);
    page->setVisible(shown);
}

bool PageScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget()) {
        // A page shown or hidden while this holder is hidden gets no show
        // or hide event of its own, only these.
        if (event->type() == QEvent::ShowToParent)
            show();
        else if (event->type() == QEvent::HideToParent)
            hide();
    }
    return QScrollArea::eventFilter(watched, event);
}
