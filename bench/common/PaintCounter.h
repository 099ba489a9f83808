#ifndef BENCH_PAINTCOUNTER_H
#define BENCH_PAINTCOUNTER_H

#include <QEvent>
#include <QWidget>

// Counts the paints of the widget it filters (a view's viewport).
class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

#endif
