#ifndef READUSBINFOTHREAD_H
#define READUSBINFOTHREAD_H

#include "DeviceWait.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <atomic>
#include <functional>

// Reads one USB input device that types like a keyboard (a bar-code or card
// reader) and sends each reading, ended by Enter, to the runtime as
// "UsbIdToReadData": the reader's number, a blank and the text (Latin-1).
class ReadUSBInfoThread : public QThread
{
    Q_OBJECT

public:
    using Sender = std::function<void(const QString &name, const QByteArray &payload)>;

    // Sends through the channel's server (made beforehand, in the GUI thread).
    explicit ReadUSBInfoThread(QObject *parent = nullptr);
    ~ReadUSBInfoThread() override;

    // A board path, e.g. "/dev/input/event3".
    void setDevicePath(const QString &path) { m_devicePath = path; }
    QString devicePath() const { return m_devicePath; }
    void setSender(Sender sender) { m_send = std::move(sender); }

    void startReading();
    // Wakes the thread and waits for it.
    void stopReading();

    // The number the runtime knows the reader by: the event number, lowered
    // on boards whose readers are numbered from 2 (or 3) up.
    static QByteArray readerNumber(const QString &devicePath, int deviceType);
    // The character of key `code` (0 when the key types nothing).
    static char keyChar(int code, bool shifted);

    static constexpr int kMaxReading = 255;

signals:
    void signals_readData(const QString &text);

protected:
    void run() override;

private:
    void takeEvent(quint16 type, quint16 code, qint32 value);
    void sendReading();

    QString m_devicePath;
    Sender m_send;
    std::atomic<bool> m_running{ false };
    DeviceWait m_wait;
    QByteArray m_reading;
    bool m_shift = false;
    bool m_complete = false;
};

#endif
