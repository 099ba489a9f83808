#ifndef TRANSFERLOOK_H
#define TRANSFERLOOK_H

#include <QtCore/QSize>

class QFrame;
class QKeyEvent;
class QPushButton;
class QWidget;

// What the controller-transfer windows share: the white rounded frame, the
// scaled sizes and buttons, Escape closing none of them, and their place on
// the panel's screen (above the settings panel, centred).
namespace TransferLook {

// The rounded background; the owner keeps it at its own size.
QFrame *addBackground(QWidget *owner);
QSize scaled(int width, int height);
void styleButton(QPushButton *button);
// Half the screen's width.
int halfScreenWidth();
// A window of its own on the panel's screen (the supervisor's scene, when
// there is one), once.
void placeOnPanel(QWidget *window);
// Moves the window to the centre of the panel's screen.
void centre(QWidget *window);
bool isEscape(const QKeyEvent *event);

} // namespace TransferLook

#endif
