/*
 * Keeps one atomic pointer to the current writer, through which addOperationRecord finds it, while
 * the thread itself only runs an event loop.
 */
#include "OperationRecordThread.h"

#include <QAtomicPointer>

namespace {

QAtomicPointer<OperationRecordThread> g_writer;

} // namespace

OperationRecordThread::OperationRecordThread(QObject *parent)
    : QThread(parent)
{
    g_writer.storeRelease(this);
}

OperationRecordThread::~OperationRecordThread()
{
    // Clears the pointer only while it still names this object, so a writer constructed later
    // stays registered.
    g_writer.testAndSetOrdered(this, nullptr);
    quit();
    wait(10000);
}

OperationRecordThread *OperationRecordThread::instance()
{
    return g_writer.loadAcquire();
}

void OperationRecordThread::addRecord(const OperationRecordItem &)
{
}

void OperationRecordThread::run()
{
    exec();
}

void addOperationRecord(const OperationRecordItem &record)
{
    if (OperationRecordThread *writer = OperationRecordThread::instance())
        writer->addRecord(record);
}
