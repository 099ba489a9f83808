#ifndef BENCH_PAINTWATCH_H
#define BENCH_PAINTWATCH_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSize>
#include <QWidget>

// Runs events until a widget has been painted once: the end of a GUI bench's
// timed step (a screen shown, a popup opened, a value drawn).
class PaintWatch : public QObject
{
public:
    static constexpr qint64 kPaintLimitMs = 10000;

    explicit PaintWatch(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    // False when no paint came within the time limit; with a valid `size`
    // only a paint at that size counts (a window still growing to it does not).
    bool waitForPaint(const QSize &size = QSize())
    {
        m_size = size;
        m_painted = false;
        QElapsedTimer waited;
        waited.start();
        while (!m_painted && waited.elapsed() < kPaintLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && (!m_size.isValid() || m_widget->size() == m_size))
            m_painted = true;   // the paint itself runs within this same processEvents
        return false;
    }

private:
    QWidget *m_widget;
    QSize m_size;
    bool m_painted = false;
};

#endif
