/*
 * Gives the transfer windows a common frame, scaling and position. Sizes go through the panel's
 * scale factors, and a window is embedded in the panel's scene when one exists.
 */
#include "TransferLook.h"

#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "TransferProgressBar.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QPushButton>

namespace TransferLook {

QFrame *addBackground(QWidget *owner)
{
    auto *frame = new QFrame(owner);
    frame->setStyleSheet(QStringLiteral(
        "QFrame { border : 1px solid #9b9b9b; border-radius: 4px; background-color :#ffffff; }"));
    frame->lower();
    return frame;
}

QSize scaled(int width, int height)
{
    // The fraction is cut off, not rounded: 310 at a factor of 0.75 is 232.5 and becomes 232.
    return QSize(int(width * HMIMetaInfo::wScaleFactor()), int(height * HMIMetaInfo::hScaleFactor()));
}

void styleButton(QPushButton *button)
{
    button->setMinimumSize(scaled(100, 40));
}

int halfScreenWidth()
{
    return TransferProgressBar::halfScreenWidth();
}

void placeOnPanel(QWidget *window)
{
    // The property is set even when there is no panel screen, so a later call does nothing for
    // that window.
    if (!window || window->property("panelPlaced").toBool())
        return;
    window->setProperty("panelPlaced", true);
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        if (QGraphicsProxyWidget *proxy = screen->embed(window))
            proxy->setZValue(PanelScreen::kSupervisorLayer + 2);
    }
}

void centre(QWidget *window)
{
    QSize room = HMIMetaInfo::screenSize();
    // The scene's logical size takes precedence. In a room 800 wide, a window of 300 lands at x =
    // 250.
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen())
        room = screen->logicalSize();
    window->move((room.width() - window->width()) / 2, (room.height() - window->height()) / 2);
}

bool isEscape(const QKeyEvent *event)
{
    return event && event->key() == Qt::Key_Escape;
}

} // namespace TransferLook
