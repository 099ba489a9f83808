#ifndef GUICALLROAD_H
#define GUICALLROAD_H

#include "GuiCallCell.h"

#include <QObject>

#include <atomic>
#include <memory>

// Carries calls from other threads into the thread it lives in (the GUI
// thread) and waits for them: each call is one small event posted to this
// object, naming a cell its caller keeps (GuiCallCell), so a call costs one
// allocation and two thread switches, as a blocking queued call does,
// without the queued call's functor, argument copies and semaphore made
// every time.
class GuiCallRoad : public QObject
{
public:
    explicit GuiCallRoad(QObject *parent = nullptr);

    // From another thread: posts the cell's call and waits up to `ms` for it
    // (NotRun once closed). From this object's thread: runs it at once.
    GuiCallCell::Outcome call(const std::shared_ptr<GuiCallCell> &cell, int ms);
    // Callers waiting return, later calls are refused: the host is going.
    void close() { m_closed.store(true); }
    bool isClosed() const { return m_closed.load(); }

protected:
    bool event(QEvent *event) override;

private:
    std::atomic<bool> m_closed { false };
};

#endif
