/*
 * Thread that only spins an event loop between startDriver() and stopDriver(); the destructor
 * stops it first, since a QThread must not be destroyed while it runs.
 */
#include "FingerprintDriverThread.h"

FingerprintDriverThread::FingerprintDriverThread(int device, QObject *parent)
    : QThread(parent)
    , m_device(device)
{
}

FingerprintDriverThread::~FingerprintDriverThread()
{
    stopDriver();
}

void FingerprintDriverThread::startDriver()
{
    if (!isRunning())
        start();
}

void FingerprintDriverThread::stopDriver()
{
    quit();
    wait(10000);
}

void FingerprintDriverThread::run()
{
    exec();
}

void FingerprintDriverThread::addFingerprint(int)
{
}

void FingerprintDriverThread::deleteFingerprint(int)
{
}

void FingerprintDriverThread::updateFingerprintInfo()
{
}
