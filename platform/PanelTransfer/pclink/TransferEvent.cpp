/*
 * Carries a server's reports to a receiver object through Qt's event queue, so the receiver
 * handles them in its own thread. The clock report travels in the date and time fields instead of
 * the value.
 */
#include "TransferEvent.h"

#include <QtCore/QCoreApplication>

const QEvent::Type TransferEvent::transferEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

TransferEvent::TransferEvent(eEventType subType, int value, void *data)
    : QEvent(transferEvent), m_subType(subType), m_value(value), m_data(data)
{
}

QDateTime TransferEvent::dateTime() const
{
    // An event whose fields were never set has month and day 0, which gives an invalid result.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

void TransferEvent::setDateTime(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    year = quint16(d.year());
    month = quint8(d.month());
    day = quint8(d.day());
    // Milliseconds are dropped. An invalid time has hour -1, stored as 255, which QTime rejects
    // again.
    hour = quint8(t.hour());
    minute = quint8(t.minute());
    second = quint8(t.second());
}

void TransferEvent::post(QObject *receiver, void *data, eEventType subType, int value)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TransferEvent(subType, value, data));
}

void TransferEvent::postClock(QObject *receiver, const QDateTime &dateTime)
{
    if (!receiver)
        return;
    auto *event = new TransferEvent(Clock, 0);
    event->setDateTime(dateTime);
    QCoreApplication::postEvent(receiver, event);
}
