#ifndef TRANSFERPROGRESSBAR_H
#define TRANSFERPROGRESSBAR_H

#include "PanelWidgetsGlobal.h"

#include <QtWidgets/QWidget>

class QProgressBar;

// The progress of a transfer to or from a controller: a frameless bar half
// the panel's screen wide, centred where it shows; it stays a moment after
// the end so the last value shows, and Escape does not close it. Without a
// parent it is a window of its own (a program puts it on its screen), with
// one it lies over that parent.
class PANELWIDGETS_EXPORT TransferProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHideMs = 1000;

    explicit TransferProgressBar(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int value() const;
    int maximum() const;
    // Shows it unless it shows already, above its siblings.
    void showBar();
    QProgressBar *bar() const { return m_bar; }

    // Half the width of the panel's screen (of the display when smaller).
    static int halfScreenWidth();

public slots:
    void setValue(int value);
    // Hides it after `ms`.
    void hideLater(int ms = kHideMs);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(class QKeyEvent *event) override;

private:
    QSize room() const;
    void centre();

    QProgressBar *m_bar;
};

#endif
