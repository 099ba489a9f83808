#ifndef SETIPADDRESSTHREAD_H
#define SETIPADDRESSTHREAD_H

#include <QString>
#include <QThread>

#include <atomic>

// Applies a network address off the GUI thread: run() hands its values to
// UtilsHelper::SetIPAddress once.
class SetIPAddressThread : public QThread
{
    Q_OBJECT

public:
    SetIPAddressThread(const QString &mode, const QString &address, const QString &mask, const QString &gateway,
                       bool secondPort);

    // Read in the GUI thread on finished(), a queued signal that Qt hands
    // over internally: the value carries its own ordering.
    int result() const { return m_result.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    const QString m_mode;
    const QString m_address;
    const QString m_mask;
    const QString m_gateway;
    const bool m_secondPort;
    std::atomic<int> m_result { 0 };
};

#endif
