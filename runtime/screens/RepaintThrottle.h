#ifndef REPAINTTHROTTLE_H
#define REPAINTTHROTTLE_H

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

class QWidget;

// Paces the repaints of one widget. The first request after a quiet frame is
// passed on at once, so a lone change (a press, one tag) shows without delay;
// requests within the following frame period are gathered into one repaint at
// its end. A frame with no request ends the pacing. Requests that follow an
// operator's input closely (inputArrived) are the input's own feedback, a
// pressed look or a keyboard opening: they are passed on at once with what is
// gathered, never held for the end of the frame.
class RepaintThrottle : public QObject
{
    Q_OBJECT

public:
    // 40 ms, 25 frames a second: smooth enough for flow marks, GIFs and a knob
    // turned by hand, and well past what an operator reads off a value. Faster
    // tag changes are merged, not queued, so a panel whose tags change a
    // hundred times a second paints 25 times, not a hundred.
    static constexpr int DefaultPeriodMs = 40;
    // How long after an input its consequences count as its feedback: what a
    // tap sets off (focus, a shown panel, a popup) reaches the scene within a
    // few event-loop passes.
    static constexpr int FeedbackMs = 100;

    explicit RepaintThrottle(QWidget *target, int periodMs = DefaultPeriodMs, QObject *parent = nullptr);

    void request(const QRegion &region);
    // An operator's press, release or key reached the target's owner.
    void inputArrived() { m_input.start(); }
    // Drops what is gathered (the whole widget is being repainted anyway).
    void discard();
    bool isPacing() const { return m_frame.isActive(); }

private:
    void frameEnded();
    bool isFeedback() const { return m_input.isValid() && m_input.elapsed() < FeedbackMs; }

    QPointer<QWidget> m_target;
    QTimer m_frame;
    QRegion m_pending;
    QElapsedTimer m_input;
};

#endif
