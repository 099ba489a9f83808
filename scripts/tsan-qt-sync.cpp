// Preloaded by scripts/tsan.sh into every process of a ThreadSanitizer run.
//
// Qt's libraries are not built with ThreadSanitizer: a QMutex, QReadWriteLock
// or QSemaphore hands data from one thread to the next inside libQt5Core
// (atomics and futexes it cannot see), so every access guarded only by one of
// them looked like a race. These definitions take the place of Qt's exported
// lock operations (a preloaded library comes before libQt5Core in the lookup
// order), call Qt's own through dlsym(RTLD_NEXT) and tell ThreadSanitizer
// about the hand-over: a release before each unlock, an acquire after each
// successful lock, on the lock's address. Nothing else changes: the locks
// still block, wake and time out as Qt makes them. Calls Qt makes inside its
// own library stay invisible (they are bound within libQt5Core); Qt's
// internals are covered by scripts/tsan.supp.
//
// A QThread runs detached (Qt never joins it) and says it has finished inside
// Qt, so what the thread did was not ordered before what follows a successful
// wait(). Qt's true end of a thread comes after finished(): the deferred
// deletions, the thread-local clean-up and the event dispatcher's deletion,
// then the wake-up of the QThread's "done" condition. That wake-up's pthread
// calls are made inside libQt5Core, whose C library calls scripts/tsan.supp
// ignores (called_from_lib), so it orders nothing either. Each thread started
// through QThread::start() therefore marks its own end: a thread-local object,
// made as the thread starts, is destroyed after Qt's last step in that thread
// (C++ thread-local destructors run once the thread's function returned) and
// records the end under a lock of this library; a successful wait() takes that
// lock once the end is recorded (a short, bounded wait: wait() returns as Qt
// wakes the done condition, just before the thread-local clean-up). Lock and
// unlock calls made here are seen. isFinished() is no such point: it is true
// already while Qt still ends the thread.
//
// An event posted to another thread is made in the posting thread and read in
// the receiving one after Qt's post queue (a lock inside libQt5Core) handed it
// over. QCoreApplication::postEvent() calls from our code come here: a release
// on the event's address before Qt queues it; a queued call through
// QMetaObject::invokeMethod() (its event made inside Qt) releases on its
// receiver's address. Qt delivers every event through notifyInternal2(), which
// runs the callbacks registered for QInternal::EventNotifyCallback first: the
// one registered here acquires the event's and the receiver's addresses in the
// receiving thread, before the receiver, an event filter or notify() reads it.
// A queued signal is posted inside Qt: Qt's signal-spy hook, called in the
// emitting thread before Qt posts the call, releases on the sender's address,
// and its delivery (a meta-call event naming its sender) acquires it. A task
// handed to a QThreadPool as a function is wrapped: a release before Qt
// queues it, an acquire in the pool's thread before it runs (Qt Gui's own
// image scaling tasks included: it reaches the pool through Qt Core's
// exported call), and its end is seen by waitForDone(). deleteLater() stays
// invisible.
//
// Built without instrumentation; the ThreadSanitizer entry points are weak, so
// processes without ThreadSanitizer (python, socat, node) run unchanged.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
// The sender of a queued call's event and Qt's signal-spy hook.
#include <QtCore/private/qobject_p.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

extern "C" {
void __tsan_acquire(void* addr) __attribute__((weak));
void __tsan_release(void* addr) __attribute__((weak));
}

namespace {

void acquired(const void* lock)
{
    if (__tsan_acquire)
        __tsan_acquire(const_cast<void*>(lock));
}

void releasing(const void* lock)
{
    if (__tsan_release)
        __tsan_release(const_cast<void*>(lock));
}

// Qt's own definition of a mangled name: without it nothing can run, so the
// process stops at once with the name rather than jumping to null.
template <typename Fn>
Fn next(const char* mangled)
{
    void* const fn = dlsym(RTLD_NEXT, mangled);
    if (fn == nullptr) {
        std::fprintf(stderr, "tsan-qt-sync: %s not found: %s\n", mangled, dlerror());
        std::abort();
    }
    return reinterpret_cast<Fn>(fn);
}

// Runs of each QThread started here: how many began and how many reached
// their thread's last step. A run's end is recorded under `lock`, and a
// waiter reads it under `lock`: the pthread mutex calls are this library's,
// seen by ThreadSanitizer, so they order all the run did before the waiter.
struct Runs
{
    unsigned started = 0;
    unsigned ended = 0;
    QMetaObject::Connection beginning;
};

std::mutex lock;
std::condition_variable endRecorded;
std::unordered_map<const QThread*, Runs> runs;

// Made in the thread as it starts; its destructor runs after Qt ended the
// thread (deferred deletions, thread-local storage, event dispatcher).
class RunTail
{
public:
    void follow(const QThread* thread, unsigned run)
    {
        m_thread = thread;
        m_run = run;
    }

    ~RunTail()
    {
        if (m_thread == nullptr)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        auto found = runs.find(m_thread);
        if (found != runs.end() && found->second.ended < m_run)
            found->second.ended = m_run;
        endRecorded.notify_all();
    }

private:
    const QThread* m_thread = nullptr;
    unsigned m_run = 0;
};

void runBegins(const QThread* thread)
{
    unsigned run = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        run = runs[thread].started;
    }
    thread_local RunTail tail;
    tail.follow(thread, run);
}

// Called once `thread` has ended (wait() returned true): waits, bounded, until
// the last run's end is recorded. A thread that was not started through
// QThread::start() here has no runs and orders nothing.
void endSeen(const QThread* thread)
{
    std::unique_lock<std::mutex> guard(lock);
    auto found = runs.find(thread);
    if (found == runs.end())
        return;
    const unsigned last = found->second.started;
    if (!endRecorded.wait_for(guard, std::chrono::seconds(5), [thread, last] {
            auto now = runs.find(thread);
            return now == runs.end() || now->second.ended >= last;
        }))
        std::fprintf(stderr, "tsan-qt-sync: the end of thread %p was not recorded in time\n",
                     static_cast<const void*>(thread));
}

// Delivery of any event, in the receiving thread: pairs with the release its
// post made. Returns false, so Qt goes on delivering it.
bool eventDelivered(void** data)
{
    acquired(data[0]);
    acquired(data[1]);
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event != nullptr && event->type() == QEvent::MetaCall) {
        const QObject* sender = static_cast<const QAbstractMetaCallEvent*>(event)->sender();
        if (sender != nullptr)
            acquired(sender);
    }
    return false;
}

// Every signal, in the emitting thread before Qt calls or posts its slots.
void signalEmitted(QObject* sender, int, void**)
{
    releasing(sender);
}

// A pool task: released where it is handed over, acquired where it runs.
// The release comes after the wrapper is made: its block, and the task moved
// into it, are written here.
// Its end is released on the pool's address, acquired where waitForDone()
// returns: what the task wrote is the waiting thread's to read or free.
std::function<void()> handedOver(std::function<void()> task, const QThreadPool* pool)
{
    auto cell = std::make_shared<char>();
    const void* const mark = cell.get();
    std::function<void()> wrapped = [cell, pool, task = std::move(task)] {
        acquired(cell.get());
        task();
        releasing(pool);
    };
    releasing(mark);
    return wrapped;
}

// Registered once as the library is loaded (Qt Core's own initialisation ran
// before: the library links it). The callback table is read by every thread
// that delivers events, so it is filled before any thread but the first runs.
struct DeliveryHook
{
    DeliveryHook()
    {
        QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
        static QSignalSpyCallbackSet spies{ signalEmitted, nullptr, nullptr, nullptr };
        qt_register_signal_spy_callbacks(&spies);
    }
} const deliveryHook;

// One resolved pointer per operation, looked up at its first call.
#define QT_NEXT(type, mangled)                                                                                         \
    static const auto real = next<type>(mangled)

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_NEXT(void (*)(QMutex*), "_ZN6QMutex4lockEv");
    real(this);
    acquired(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_NEXT(bool (*)(QMutex*, int), "_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquired(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    QT_NEXT(void (*)(QMutex*), "_ZN6QMutex6unlockEv");
    releasing(this);
    real(this);
}

// The slow paths of QBasicMutex's inline lock and unlock (a contended static
// mutex); the inline fast paths are atomics ThreadSanitizer sees already.
void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_NEXT(void (*)(QBasicMutex*), "_ZN11QBasicMutex12lockInternalEv");
    real(this);
    acquired(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_NEXT(bool (*)(QBasicMutex*, int), "_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquired(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    QT_NEXT(void (*)(QBasicMutex*), "_ZN11QBasicMutex14unlockInternalEv");
    releasing(this);
    real(this);
}

void QReadWriteLock::lockForRead()
{
    QT_NEXT(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    acquired(this);
}

void QReadWriteLock::lockForWrite()
{
    QT_NEXT(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    acquired(this);
}

bool QReadWriteLock::tryLockForRead()
{
    QT_NEXT(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked)
        acquired(this);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    QT_NEXT(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquired(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite()
{
    QT_NEXT(bool (*)(QReadWriteLock*), "_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked)
        acquired(this);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    QT_NEXT(bool (*)(QReadWriteLock*, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = real(this, timeout);
    if (locked)
        acquired(this);
    return locked;
}

void QReadWriteLock::unlock()
{
    QT_NEXT(void (*)(QReadWriteLock*), "_ZN14QReadWriteLock6unlockEv");
    releasing(this);
    real(this);
}

// A wait gives its lock up inside Qt and takes it back before it returns.
bool QWaitCondition::wait(QMutex* lock, QDeadlineTimer deadline)
{
    QT_NEXT(bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    releasing(lock);
    const bool woken = real(this, lock, deadline);
    acquired(lock);
    return woken;
}

bool QWaitCondition::wait(QMutex* lock, unsigned long time)
{
    QT_NEXT(bool (*)(QWaitCondition*, QMutex*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    releasing(lock);
    const bool woken = real(this, lock, time);
    acquired(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lock, QDeadlineTimer deadline)
{
    QT_NEXT(bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer),
            "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    releasing(lock);
    const bool woken = real(this, lock, deadline);
    acquired(lock);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lock, unsigned long time)
{
    QT_NEXT(bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long), "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    releasing(lock);
    const bool woken = real(this, lock, time);
    acquired(lock);
    return woken;
}

void QSemaphore::acquire(int n)
{
    QT_NEXT(void (*)(QSemaphore*, int), "_ZN10QSemaphore7acquireEi");
    real(this, n);
    acquired(this);
}

bool QSemaphore::tryAcquire(int n)
{
    QT_NEXT(bool (*)(QSemaphore*, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool taken = real(this, n);
    if (taken)
        acquired(this);
    return taken;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    QT_NEXT(bool (*)(QSemaphore*, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool taken = real(this, n, timeout);
    if (taken)
        acquired(this);
    return taken;
}

void QSemaphore::release(int n)
{
    QT_NEXT(void (*)(QSemaphore*, int), "_ZN10QSemaphore7releaseEi");
    releasing(this);
    real(this, n);
}

// Each run gets its number before Qt starts the thread; the thread takes it
// up as it emits started(), before any code of its own runs. One connection
// per QThread: a QThread made where a deleted one lay (same address) finds
// the old connection gone and starts counting afresh.
void QThread::start(Priority priority)
{
    QT_NEXT(void (*)(QThread*, Priority), "_ZN7QThread5startENS_8PriorityE");
    {
        const std::lock_guard<std::mutex> guard(lock);
        Runs& entry = runs[this];
        if (!entry.beginning) {
            entry = Runs{};
            entry.beginning = QObject::connect(this, &QThread::started, this, [this] { runBegins(this); },
                                               Qt::DirectConnection);
        }
        if (!isRunning())   // else Qt's start() does nothing
            ++entry.started;
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    QT_NEXT(bool (*)(QThread*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended)
        endSeen(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    QT_NEXT(bool (*)(QThread*, unsigned long), "_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        endSeen(this);
    return ended;
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    QT_NEXT(void (*)(QObject*, QEvent*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    releasing(event);
    real(receiver, event, priority);
}

// The functor form of a queued call; Qt makes its event. A direct or blocking
// call needs no hand-over of its own (Qt's semaphore, or the same thread).
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    QT_NEXT(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*),
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    releasing(object);
    return real(object, slot, type, ret);
}

// The named form: Qt copies the arguments into its event.
bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument a0, QGenericArgument a1,
                               QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
                               QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    using Real = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                          QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                          QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    QT_NEXT(Real, "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16"
                  "QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    releasing(object);
    return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void QThreadPool::start(std::function<void()> task, int priority)
{
    QT_NEXT(void (*)(QThreadPool*, std::function<void()>, int), "_ZN11QThreadPool5startESt8functionIFvvEEi");
    real(this, handedOver(std::move(task), this), priority);
}

bool QThreadPool::tryStart(std::function<void()> task)
{
    QT_NEXT(bool (*)(QThreadPool*, std::function<void()>), "_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return real(this, handedOver(std::move(task), this));
}

bool QThreadPool::waitForDone(int msecs)
{
    QT_NEXT(bool (*)(QThreadPool*, int), "_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    if (done)
        acquired(this);
    return done;
}
