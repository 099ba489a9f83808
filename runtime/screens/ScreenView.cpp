#include "ScreenView.h"

#include <QScrollBar>

ScreenView::ScreenView(QWidget *parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view must not follow its scroll bars.
    horizontalScrollBar()->disconnect();
    verticalScrollBar()->disconnect();
    setRenderHint(QPainter::Antialiasing, false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFrameShape(QFrame::NoFrame);
}
