#include "GuiCallRoad.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace {

QEvent::Type callEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// One posted call: the cell and the ticket it was posted under. The event is
// made in the calling thread and read in the GUI thread after Qt's queue,
// which the race checker does not see, handed it over: the ticket's release
// publishes the event's own fields to its serving, while what Qt and the
// application's event filters read of it before (its type) is a hand-over
// inside QCoreApplication::postEvent, under Qt's post-queue lock (the
// ThreadSanitizer run's preloaded shim shows it that hand-over). The cell's
// own data never passes here.
class GuiCallEvent : public QEvent
{
public:
    GuiCallEvent(std::shared_ptr<GuiCallCell> cell, quint32 ticket)
        : QEvent(callEventType())
        , m_cell(std::move(cell))
    {
        m_ticket.store(ticket, std::memory_order_release);
    }
    // Also when the event goes unserved (its receiver went first).
    ~GuiCallEvent() override { m_ticket.load(std::memory_order_acquire); }

    void serve()
    {
        const quint32 ticket = m_ticket.load(std::memory_order_acquire);
        m_cell->serve(ticket);
    }

private:
    const std::shared_ptr<GuiCallCell> m_cell;
    std::atomic<quint32> m_ticket { 0 };
};

void postGuiCallEvent(QObject *receiver, std::shared_ptr<GuiCallCell> cell, quint32 ticket)
{
    QCoreApplication::postEvent(receiver, new GuiCallEvent(std::move(cell), ticket));
}

} // namespace

GuiCallRoad::GuiCallRoad(QObject *parent)
    : QObject(parent)
{
}

GuiCallCell::Outcome GuiCallRoad::call(const std::shared_ptr<GuiCallCell> &cell, int ms)
{
    if (QThread::currentThread() == thread()) {
        cell->runHere();
        return GuiCallCell::Outcome::Ran;
    }
    if (m_closed.load())
        return GuiCallCell::Outcome::NotRun;
    postGuiCallEvent(this, cell, cell->post());
    return cell->wait(m_closed, ms);
}

bool GuiCallRoad::event(QEvent *event)
{
    if (event->type() != callEventType())
        return QObject::event(event);
    static_cast<GuiCallEvent *>(event)->serve();
    return true;
}
