/*
 * Covers the panel with a modal view that only shows its scene and takes the input itself. The
 * four input handlers all lead to wake(), which accepts the event, sends the message and hides the
 * view. The scene is set from outside.
 */
#include "SaverView.h"

#include "TcpClient.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

SaverView::SaverView(QWidget *mainWindow)
    : QGraphicsView(mainWindow)
{
    // A window of its own (the compositor lays a full-screen toplevel over
    // the panel), modal so that nothing under it takes input.
    setWindowFlags(mainWindow->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::TextAntialiasing, false);
    setInteractive(false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCursor(Qt::BlankCursor);
    // Without tracking, Qt reports moves only while a button is held. The viewport is the widget
    // under the pointer, so it needs tracking as well.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void SaverView::mousePressEvent(QMouseEvent *event) { wake(event); }
void SaverView::mouseMoveEvent(QMouseEvent *event) { wake(event); }
void SaverView::keyPressEvent(QKeyEvent *event) { wake(event); }
void SaverView::wheelEvent(QWheelEvent *event) { wake(event); }

void SaverView::wake(QEvent *event)
{
    event->accept();
    // Input that still arrives after the hide sends no second message.
    if (!isVisible())
        return;
    TcpClient::instance()->sendMessage(QStringLiteral("deleteSaver"), QByteArray());
    hide();
}
