#include "OperationRecordThread.h"

OperationRecordThread::OperationRecordThread(QObject *parent)
    : QThread(parent)
{
}

OperationRecordThread::~OperationRecordThread()
{
    quit();
    wait(10000);
}

void OperationRecordThread::run()
{
    exec();
}
