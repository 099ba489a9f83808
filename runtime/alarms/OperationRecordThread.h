#ifndef OPERATIONRECORDTHREAD_H
#define OPERATIONRECORDTHREAD_H

#include "OperationRecordItem.h"

#include <QThread>

// The operation-record writer: items hand it their records through
// addOperationRecord. Until the writer is built this is the stand-in: a
// thread that waits for its end and drops every record. One instance exists
// at a time; its constructor makes it the one addOperationRecord uses.
class OperationRecordThread : public QThread
{
    Q_OBJECT

public:
    explicit OperationRecordThread(QObject *parent = nullptr);
    ~OperationRecordThread() override;

    // The writer addOperationRecord hands records to; null when none exists.
    static OperationRecordThread *instance();

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // Queues one record for writing (any thread). The stand-in drops it.
    virtual void addRecord(const OperationRecordItem &record);

protected:
    void run() override;

private:
    bool m_enabled = true;
};

// Hands a record to the operation-record writer; nothing without one.
void addOperationRecord(const OperationRecordItem &record);

#endif
