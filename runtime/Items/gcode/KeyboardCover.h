#ifndef KEYBOARDCOVER_H
#define KEYBOARDCOVER_H

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the shown soft keyboard covers a widget. The keyboard is the input
// context's panel ("BaseInputPanel"): a widget on the screen's scene, in the
// widget's window or a window of its own, placed by the input context beside
// the caret as far as the screen allows. Looked for once a keyboard was
// asked for, and watched until it hides; changed() tells every move, resize
// and hide.
class KeyboardCover : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardCover(QWidget *widget);

    // Finds the keyboard shown now (none: nothing covers the widget).
    void look();
    // The part of the widget it covers, in the widget's coordinates; empty
    // when no keyboard shows or it lies elsewhere.
    QRect covered() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect keyboardRect() const;

    QWidget *m_widget;
    QPointer<QWidget> m_keyboard;
};

#endif
