#ifndef OPERATIONRECORDTHREAD_H
#define OPERATIONRECORDTHREAD_H

#include <QThread>

// Stand-in for the operation-record writer until it is built: a thread that
// waits for its end and writes nothing.
class OperationRecordThread : public QThread
{
    Q_OBJECT

public:
    explicit OperationRecordThread(QObject *parent = nullptr);
    ~OperationRecordThread() override;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

protected:
    void run() override;

private:
    bool m_enabled = true;
};

#endif
