#include "RuntimeIniWriter.h"

#include "FileSync.h"
#include "RuntimeIni.h"

#include <QMutexLocker>
#include <QSettings>

RuntimeIniWriter::RuntimeIniWriter(const QString &projectFolder, int delayMs)
    : m_projectFolder(projectFolder)
    , m_delay(new QTimer(&m_worker))
{
    m_thread.setObjectName(QStringLiteral("RuntimeIniWriter"));
    m_delay->setSingleShot(true);
    m_delay->setInterval(delayMs);
    QObject::connect(m_delay, &QTimer::timeout, &m_worker, [this] { writePending(); });
    m_worker.moveToThread(&m_thread);
}

RuntimeIniWriter::~RuntimeIniWriter()
{
    if (m_thread.isRunning()) {
        // The timer stops in its own thread; the pending values are written here.
        QMetaObject::invokeMethod(m_delay, &QTimer::stop, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    writePending();
}

void RuntimeIniWriter::setValue(const QString &key, const QVariant &value)
{
    bool queued = false;
    {
        QMutexLocker lock(&m_pendingLock);
        queued = !m_pending.isEmpty();
        m_pending.insert(key, value);
    }
    if (queued)
        return;
    if (!m_thread.isRunning())
        m_thread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(m_delay, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void RuntimeIniWriter::flush()
{
    writePending();
}

void RuntimeIniWriter::writePending()
{
    // Taken under the write lock: a later value is never overtaken by an
    // earlier one still being written.
    QMutexLocker writing(&m_writeLock);
    QMap<QString, QVariant> values;
    {
        QMutexLocker lock(&m_pendingLock);
        values.swap(m_pending);
    }
    if (values.isEmpty())
        return;
    {
        const auto ini = RuntimeIni::open(m_projectFolder);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini->setValue(it.key(), it.value());
        ini->sync();
    }
    // The settings' save writes the file through before renaming it in
    // place; the rename lasts once the folder is synced too.
    FileSync::syncFolder(m_projectFolder);
}
