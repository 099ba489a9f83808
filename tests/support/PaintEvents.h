#ifndef PAINTEVENTS_H
#define PAINTEVENTS_H

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// Counts a widget's paint events and unites their regions: what a repaint
// asked of the widget, not what it drew.
class PaintEvents : public QObject
{
public:
    explicit PaintEvents(QWidget *widget) { widget->installEventFilter(this); }

    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

#endif
