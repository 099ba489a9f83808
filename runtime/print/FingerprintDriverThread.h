#ifndef FINGERPRINTDRIVERTHREAD_H
#define FINGERPRINTDRIVERTHREAD_H

#include <QString>
#include <QThread>

// Stand-in for the fingerprint reader thread until the serial peripherals
// are built: it opens no device, takes the editor's requests and reports
// nothing.
class FingerprintDriverThread : public QThread
{
    Q_OBJECT

public:
    FingerprintDriverThread(int device, QObject *parent = nullptr);
    ~FingerprintDriverThread() override;

    int device() const { return m_device; }
    void startDriver();
    void stopDriver();

public slots:
    // Requests of the user editor, queued from the GUI thread.
    void addFingerprint(int userId);
    void deleteFingerprint(int userId);
    void updateFingerprintInfo();

signals:
    // A recognised finger: the id of its user (never a password).
    void FingerprintDriverLogon(int userId);
    void FingerprintRegister(int userId);

protected:
    void run() override;

private:
    int m_device;
};

#endif
