#ifndef OPERATIONRECORDTHREAD_H
#define OPERATIONRECORDTHREAD_H

#include "OperationRecordItem.h"

#include <QMutex>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

class QSqlDatabase;

// The operation-record writer: items hand it their records through
// addOperationRecord and it writes them, in its own thread, into a SQLite
// ring of "OperationRecordCount" slots (circular, or filled once and then
// frozen). Recording is on only when the project's runtime.ini says
// "OperationRecordEnable"; without it, or without a database, the thread ends
// after start and every record is dropped. One instance exists at a time; its
// constructor makes it the one addOperationRecord uses.
//
// Every database call runs in the writer thread on its own connection: the
// GUI thread only queues records and requests a clear.
class OperationRecordThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kQueueLimit = 257;
    static constexpr int kClearWaitMs = 2000;

    explicit OperationRecordThread(QObject *parent = nullptr);
    ~OperationRecordThread() override;

    // The writer addOperationRecord hands records to; null when none exists.
    static OperationRecordThread *instance();

    // The database file and the settings file; by default the panel's
    // operation-record path and the project's runtime.ini. Set before start().
    // The settings are read here, in the owner's thread: the writer only
    // takes the values over as it starts.
    void setDatabasePath(const QString &path) { m_databasePath = path; }
    QString databasePath() const { return m_databasePath; }
    void setSettingsFile(const QString &path);

    void setEnabled(bool on) { m_enabled.store(on); }
    bool isEnabled() const { return m_enabled.load(); }
    // True once the writer runs with recording switched on by the settings.
    bool isRecording() const { return m_recording.load(); }
    // Queues one record for writing (any thread). Dropped while stopping,
    // switched off, not recording, or when kQueueLimit records wait already.
    virtual void addRecord(const OperationRecordItem &record);
    // Empties the ring after the records queued before it are written; waits
    // up to kClearWaitMs for the writer. False when no writer runs or it did
    // not answer in time.
    bool clearRecord();
    // Ends the writer (records still queued are written first).
    void stop();

signals:
    // From the writer thread after each batch reached the file (and the sync).
    void batchWritten(int records);

protected:
    void run() override;
    // Called by the writer after it took a batch off the queue, before it
    // writes it; tests hold the writer here to fill the queue.
    virtual void batchTaken() {}

private:
    struct Ring
    {
        int lineCount = 0;
        int maxCount = 10000;
        int currPos = 0;
        int oldPos = -1;
    };

    bool openDatabase(QSqlDatabase &db);
    void readSettings();
    bool readFileInfo(QSqlDatabase &db);
    void writeBatch(QSqlDatabase &db);
    void clearRing(QSqlDatabase &db);
    void finishClear(bool done);

    QString m_databasePath;
    QString m_settingsFile;

    QMutex m_mutex; // guards the queue, the clear request and the stop flag
    QWaitCondition m_wake;
    QWaitCondition m_clearDone;
    QVector<OperationRecordItem> m_queue;
    QVector<OperationRecordItem> m_batch; // the writer's; swapped with the queue
    bool m_stopping = false;
    bool m_clearRequested = false;
    quint64 m_clearsDone = 0;

    std::atomic<bool> m_enabled { true };
    std::atomic<bool> m_recording { false };
    bool m_circular = true;
    bool m_enabledBySettings = false;   // "OperationRecordEnable"
    Ring m_ring;
};

// Hands a record to the operation-record writer; nothing without one.
void addOperationRecord(const OperationRecordItem &record);

#endif
