#ifndef SETIPADDRESSTHREAD_H
#define SETIPADDRESSTHREAD_H

#include <QString>
#include <QThread>

// Applies a network address off the GUI thread: run() hands its values to
// UtilsHelper::SetIPAddress once.
class SetIPAddressThread : public QThread
{
    Q_OBJECT

public:
    SetIPAddressThread(const QString &mode, const QString &address, const QString &mask, const QString &gateway,
                       bool secondPort);

    int result() const { return m_result; }

protected:
    void run() override;

private:
    const QString m_mode;
    const QString m_address;
    const QString m_mask;
    const QString m_gateway;
    const bool m_secondPort;
    int m_result = 0;
};

#endif
