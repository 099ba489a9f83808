#ifndef SCREENFIT_H
#define SCREENFIT_H

#include "PanelWidgetsGlobal.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Keeps every window a panel program shows (a dialog, a message box, a
// picker, a list) on the panel's screen: one that would hang past an edge
// is moved inside before it is mapped, and one larger than the screen is
// made as small as its contents allow. A Wayland client's pop-up cannot move
// once mapped, so the place is settled at its show event.
class PANELWIDGETS_EXPORT ScreenFit : public QObject
{
    Q_OBJECT

public:
    // Watches the application's windows from now on, bounded by `panel`'s
    // window; the watch ends with the panel.
    static void install(QWidget *panel);

    // Where a window of `window`'s size and place lies inside `area`: as
    // small as `area` allows (never below `minimum`), then moved inside, its
    // top-left corner kept in `area` when it cannot fit.
    static QRect fitted(const QRect &window, const QRect &area, const QSize &minimum = QSize());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenFit(QWidget *panel);

    QPointer<QWidget> m_panel;
};

#endif
