#ifndef MESSAGEFRAME_H
#define MESSAGEFRAME_H

#include <QtCore/QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The drawing the message boxes share (the dialog and the plain-widget box):
// the rounded frame, the centred text, the Yes/No/OK row and the button modes.
struct MessageFrame
{
    QFrame *background;
    QLabel *text;
    QPushButton *yes;
    QPushButton *no;
    QPushButton *ok;

    // Lays the parts out on `box`; button texts are translated in `context`.
    static MessageFrame build(QWidget *box, const QString &context);
    // Mode 0 Yes and No, 1 OK, 2 none; any other keeps the buttons.
    static void apply(const MessageFrame &frame, const QString &context, const QString &text, int mode);
};

#endif
