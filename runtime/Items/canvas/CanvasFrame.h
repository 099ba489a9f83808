#ifndef CANVASFRAME_H
#define CANVASFRAME_H

#include <QImage>
#include <QMutex>
#include <QSize>

#include <functional>

class Draw2D;

// What a canvas item and its drawing context share across their threads:
// the published frame and its fresh flag, whom to tell of a new frame, and
// which of the two ends still lives. Each end holds it; it goes with the
// last. The context lives in its script thread, the item in the GUI
// thread: neither deletes the other directly.
class CanvasFrame
{
public:
    explicit CanvasFrame(const QSize &size);
    CanvasFrame(const CanvasFrame &) = delete;
    CanvasFrame &operator=(const CanvasFrame &) = delete;

    // The picture size fixed when the item first handed out its context.
    QSize size() const { return m_size; }

    // Context side. Publishes `picture`; true when no frame was waiting, in
    // which case the item has been told (queued to its thread).
    bool publish(const QImage &picture);
    // Frames published so far (tests tell a new frame from the last one).
    quint64 publishedCount() const;
    // The context drawing here: null when the item is gone or none yet.
    Draw2D *context() const;
    // Makes `context` this frame's; gives the context already there, or
    // null when the item is gone (then `context` is not taken).
    Draw2D *attach(Draw2D *context);
    // Told by the context's destructor.
    void contextGone(Draw2D *context);

    // Item side. Sets whom to tell of a new frame (called under the lock of
    // this frame, so it must only post).
    void setNotify(std::function<void()> notify);
    // True with the frame when one was published since the last take.
    bool takeFresh(QImage *picture);
    // Told by the item's destructor: the context is deleted in its own
    // thread, after what it is doing now.
    void itemGone();

private:
    const QSize m_size;
    mutable QMutex m_lock;
    bool m_fresh = false;
    bool m_itemGone = false;
    quint64 m_publishedCount = 0;
    QImage m_published;
    std::function<void()> m_notify;
    Draw2D *m_context = nullptr;
};

#endif
