#ifndef TRANSFEREVENT_H
#define TRANSFEREVENT_H

#include "PanelTransferGlobal.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>

// What a PC-tool server reports to its owner, posted into the owner's thread:
// a sub-type, a value and, for the clock, the date and time the tool sent.
class PANELTRANSFER_EXPORT TransferEvent : public QEvent
{
public:
    enum eEventType {
        Progress = 1,
        UploadBegin = 2,
        UploadAbandoned = 3,
        DownloadBegin = 4,
        DownloadEnd = 5,
        Update = 6,
        TransferEnd = 7,
        RuntimeMessage = 8,
        Clock = 10,
        FactoryTest = 12
    };

    static const QEvent::Type transferEvent;

    TransferEvent(eEventType subType, int value, void *data = nullptr);

    eEventType subType() const { return m_subType; }
    int value() const { return m_value; }
    void *data() const { return m_data; }

    quint16 year = 0;
    quint8 month = 0;
    quint8 day = 0;
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
    // The fields as a local date and time (invalid when they are not one).
    QDateTime dateTime() const;
    void setDateTime(const QDateTime &dateTime);

    // Posts a new event to `receiver` (owned by Qt's queue from then on);
    // nothing when there is no receiver.
    static void post(QObject *receiver, void *data, eEventType subType, int value);
    static void postClock(QObject *receiver, const QDateTime &dateTime);

private:
    eEventType m_subType;
    int m_value;
    void *m_data;
};

#endif
