/*
 * Runs jobs on a private thread by queuing them to m_context, an object that lives there. For a
 * caller on another thread, post() returns before the job has run. The job and then finished() run
 * in the worker thread, which the destructor ends and waits for.
 */
#include "DiskActionWorker.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

DiskActionWorker::DiskActionWorker(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("DiskActionWorker"));
    m_context->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

DiskActionWorker::~DiskActionWorker()
{
    // The connections the jobs left open go in the thread that used them.
    QMetaObject::invokeMethod(m_context, [] {
        for (const QString &name : QSqlDatabase::connectionNames()) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid() && db.driver() && db.driver()->thread() == QThread::currentThread()) {
                db.close();
                // The handle has to go before removeDatabase(), which warns while a QSqlDatabase
                // copy still refers to the connection.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
            }
        }
    });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void DiskActionWorker::post(std::function<void()> job)
{
    m_stepper.reset();
    QMetaObject::invokeMethod(m_context, [this, job = std::move(job)] {
        job();
        emit finished();
    });
}
