/*
 * Puts its own Qt message handler in place for the lifetime of the log, stores each message in it
 * and forwards the message to the handler found before. One lock covers the `current` pointer, the
 * saved handler and the list, so reading is possible while other threads log.
 */
#include "MessageLog.h"

#include <QMutexLocker>

namespace {

// Guards `current` and the record of the current log: messages come from any thread.
QMutex &recordLock()
{
    static QMutex lock;
    return lock;
}
MessageLog *current = nullptr;
QtMessageHandler previousHandler = nullptr;

} // namespace

MessageLog::MessageLog()
{
    QMutexLocker lock(&recordLock());
    Q_ASSERT(current == nullptr);
    current = this;
    previousHandler = qInstallMessageHandler(&MessageLog::record);
}

MessageLog::~MessageLog()
{
    QMutexLocker lock(&recordLock());
    qInstallMessageHandler(previousHandler);
    current = nullptr;
}

QStringList MessageLog::messages(QtMsgType type, const QString &text) const
{
    QMutexLocker lock(&recordLock());
    QStringList found;
    for (const auto &message : m_messages) {
        if (message.first == type && message.second.contains(text))
            found.append(message.second);
    }
    return found;
}

void MessageLog::record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler next = nullptr;
    {
        QMutexLocker lock(&recordLock());
        if (current)
            current->m_messages.append(qMakePair(type, text));
        next = previousHandler;
    }
    // Called after the lock is released: the mutex is not recursive, so a handler that logs a Qt
    // message itself would deadlock here.
    if (next)
        next(type, context, text);
}
