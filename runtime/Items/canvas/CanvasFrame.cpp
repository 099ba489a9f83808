/*
 * Passes pictures from a drawing context to its item under one mutex, holding only the latest. It
 * also tracks which end is alive, so that neither uses a pointer to the other after it has gone.
 */
#include "CanvasFrame.h"

#include "Draw2D.h"

CanvasFrame::CanvasFrame(const QSize &size)
    : m_size(size)
{
}

bool CanvasFrame::publish(const QImage &picture)
{
    QMutexLocker guard(&m_lock);
    const bool wasFresh = m_fresh;
    m_fresh = true;
    m_published = picture;
    ++m_publishedCount;
    // Only the first frame after a take notifies. A second one published before the item paints
    // just replaces the picture, so notices do not pile up.
    if (!wasFresh && m_notify)
        m_notify();
    return !wasFresh;
}

quint64 CanvasFrame::publishedCount() const
{
    QMutexLocker guard(&m_lock);
    return m_publishedCount;
}

Draw2D *CanvasFrame::context() const
{
    QMutexLocker guard(&m_lock);
    return m_context;
}

Draw2D *CanvasFrame::attach(Draw2D *context)
{
    QMutexLocker guard(&m_lock);
    if (m_itemGone)
        return nullptr;
    if (!m_context)
        m_context = context;
    return m_context;
}

void CanvasFrame::contextGone(Draw2D *context)
{
    QMutexLocker guard(&m_lock);
    // A context that attach turned away also ends up here without clearing the one in use.
    if (m_context == context)
        m_context = nullptr;
}

void CanvasFrame::setNotify(std::function<void()> notify)
{
    QMutexLocker guard(&m_lock);
    m_notify = std::move(notify);
}

bool CanvasFrame::takeFresh(QImage *picture)
{
    QMutexLocker guard(&m_lock);
    if (!m_fresh)
        return false;
    m_fresh = false;
    *picture = m_published;
    return true;
}

void CanvasFrame::itemGone()
{
    QMutexLocker guard(&m_lock);
    m_itemGone = true;
    // Dropped under the lock, so no later publish can call into the item.
    m_notify = nullptr;
    // Posted under the lock: the context cannot finish its destructor
    // meanwhile, and a destructor that runs first takes the event with it.
    if (Draw2D *context = m_context)
        QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::QueuedConnection);
    m_context = nullptr;
}
