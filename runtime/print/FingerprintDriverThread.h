#ifndef FINGERPRINTDRIVERTHREAD_H
#define FINGERPRINTDRIVERTHREAD_H

#include <QString>
#include <QThread>

// Stand-in for the fingerprint reader thread until the serial peripherals
// are built: it opens no device and reports nothing.
class FingerprintDriverThread : public QThread
{
    Q_OBJECT

public:
    FingerprintDriverThread(int device, QObject *parent = nullptr);
    ~FingerprintDriverThread() override;

    int device() const { return m_device; }
    void startDriver();
    void stopDriver();

signals:
    void FingerprintDriverLogon(const QString &userName);
    void FingerprintRegister(int userId);

protected:
    void run() override;

private:
    int m_device;
};

#endif
