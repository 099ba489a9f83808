#ifndef PASSIVENOTICE_H
#define PASSIVENOTICE_H

#include "PanelWidgetsGlobal.h"

#include <QLabel>

class QTimer;

// A short word laid over the lower left corner of its parent (a save that
// went through): the operator reads it and works on. It is a child widget,
// not a window of its own, so no display server can lay it over the whole
// screen; every press goes through it to what lies beneath, and it goes by
// itself.
class PANELWIDGETS_EXPORT PassiveNotice : public QLabel
{
    Q_OBJECT

public:
    static constexpr int DefaultShowMs = 5000;

    explicit PassiveNotice(QWidget *parent);

    // Shows `text` for `showMs` milliseconds; a new notice replaces the one
    // still shown and starts its own time.
    void showNotice(const QString &text, int showMs = DefaultShowMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_hideTimer;
};

#endif
