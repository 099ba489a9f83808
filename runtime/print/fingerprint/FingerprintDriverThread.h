#ifndef FINGERPRINTDRIVERTHREAD_H
#define FINGERPRINTDRIVERTHREAD_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QTimer;
class UartDriver;

// The serial fingerprint reader (Modbus RTU framing, unit 9). Its thread
// runs an event loop: a timer polls the reader for matched fingers (one
// read of a match frame a turn), and the user editor's requests (enrol,
// delete, reload), queued to this object by name, run between two polls.
// A recognised finger's user is logged on by id: no password is read,
// logged or signalled. Which finger belongs to whom comes from the
// project's table "PeripheralUsers", read and written on the thread's own
// connection with bound values. Link changes raise the reader's system
// alarms. Only device kind 0 (the serial reader) has a link; for another
// kind no thread starts.
class FingerprintDriverThread : public QThread
{
    Q_OBJECT

public:
    // Result codes of FingerprintRegister.
    enum Result {
        RegisterMode = 1, PressAgain = 2, EntrySuccess = 3, EntryFail = 4, EntryTimeout = 5,
        DeleteSuccess = 6, DeleteFail = 7, NoDataToDelete = 8, ConnectError = 11
    };
    // Kinds of FingerprintDriverThread::checkReply.
    enum ReplyKind { Progress1, Progress2, Enrolled, Failure, DeletionAnswer, DataCheck };

    FingerprintDriverThread(int deviceKind, QObject *parent = nullptr);
    ~FingerprintDriverThread() override;

    int deviceKind() const { return m_deviceKind; }
    // Starts the thread and moves this object into it (so queued calls run
    // there); nothing for a device kind other than 0.
    void startDriver();
    // Ends the poll and the thread; false when it did not end within the
    // limit (the caller must then keep the object).
    bool stopDriver();

    // The frames' check: CRC-16/MODBUS of all bytes but the last two, low byte first.
    static quint16 crc(const QByteArray &bytes);
    static QByteArray frame(const QByteArray &body);
    // The pause after a successful enrolment's store before each reader
    // check, and the enrolment's give-up time, in percent (tests).
    static void setWaitPercent(int percent);

public slots:
    void addFingerprint(int userId);
    void deleteFingerprint(int userId);
    void updateFingerprintInfo();

signals:
    // A recognised finger: the id of its user.
    void FingerprintDriverLogon(int userId);
    void FingerprintRegister(int mode);

protected:
    void run() override;

private:
    void readSettings();
    void poll();
    bool checkReply(const QByteArray &frame, int length, ReplyKind kind);
    bool checkReader();
    void syncReader();
    void raiseReaderAlarm(int code);
    bool writeFrame(const QByteArray &frame);
    // Reads `length` bytes into `into`; false at the first read that brings nothing.
    bool readFrame(QByteArray &into, int length);
    bool deleteUserFingers(int userId);
    int newFingerNumber() const;
    bool storeFinger(int userId, int number);
    void awaitEnrolment(int userId, int number);
    void matchedFinger(const QByteArray &frame);
    bool polling() const { return m_polling.load(); }
    void setPolling(bool on) { m_polling.store(on); }

    const int m_deviceKind;
    std::unique_ptr<UartDriver> m_uart;
    std::atomic<bool> m_polling { false };
    std::atomic<bool> m_running { false };
    bool m_connected = false;
    int m_portIndex = 0;
    // user id -> user name (the name only, for the log)
    QMap<int, QString> m_userEntries;
    // finger number -> user id
    QMap<int, int> m_fingerprintUsers;
    QTimer *m_poll = nullptr;
    QString m_databasePath;
};

#endif
