#ifndef SENDERBLOCKER_H
#define SENDERBLOCKER_H

#include <QObject>
#include <QPointer>

// Blocks the signals of the object whose signal started a switch until the
// switch is done, so that it cannot start another one meanwhile. The sender
// may go with its screen during the switch: it is held weakly.
class SenderBlocker
{
public:
    explicit SenderBlocker(QObject *sender)
        : m_sender(sender)
        , m_wasBlocked(sender && sender->signalsBlocked())
    {
        if (m_sender)
            m_sender->blockSignals(true);
    }
    ~SenderBlocker()
    {
        if (m_sender)
            m_sender->blockSignals(m_wasBlocked);
    }
    SenderBlocker(const SenderBlocker &) = delete;
    SenderBlocker &operator=(const SenderBlocker &) = delete;

private:
    QPointer<QObject> m_sender;
    bool m_wasBlocked;
};

#endif
