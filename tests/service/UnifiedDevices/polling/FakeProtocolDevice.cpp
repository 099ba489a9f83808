/*
 * Plans one container with one frame for each tag, then runs containers by recording them and
 * stamping a result on their tags. makeCmd and handleCmd may run on other threads than the test,
 * so the script, runs, words and planning threads are shared under m_lock, while the switches are
 * atomics. A run is recorded first, then may block or wait for a pass, and only then takes the
 * next scripted result.
 */
#include "FakeProtocolDevice.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QMutexLocker>
#include <QSet>

using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

FakeProtocolDevice::FakeProtocolDevice(int id, int unitSize) : CommunicationDevice(id), m_unitSize(unitSize)
{
    addProperty("stationNum", 1);
    addProperty("IP_Address", QStringLiteral("127.0.0.1"));
    addProperty("URLAddress", QString());
}

bool FakeProtocolDevice::tagPhysicalInfo(const TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    info.unitSize = m_unitSize;
    return true;
}

bool FakeProtocolDevice::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool)
{
    {
        // The lock ends with this block, so no call into the device manager is made while holding
        // it.
        QMutexLocker lock(&m_lock);
        m_planningThreads.insert(QThread::currentThread());
    }
    // Failing here, before a container is created, leaves nothing to give back.
    if (failPlanning.load())
        return false;
    UDRuntime::UnifiedDevices *m = UDRuntime::UnifiedDevices::current();
    for (int i = 0; i < info.tagCount; ++i) {
        TagNode *tag = info.tags[i];
        CMDContainer *c = m->newContainer();
        c->init(this, info.operationType);
        c->start = static_cast<quint32>(tag->effectiveAddress());
        c->area = static_cast<quint32>(tag->area);
        c->unitSize = static_cast<quint8>(m_unitSize);
        c->count = 1;
        c->addTag(tag);
        c->setPriority(isReadOperation(info.operationType) ? 1 : 0);
        // A negative cycle time is raised to 0 first, because -1 cast to quint64 would become a
        // huge cycle.
        c->setCycleTime(static_cast<quint64>(qMax<qint64>(tag->cycleTime, 0)));
        UDRuntime::AbstractCmd *frame = m->newCmd(0);
        frame->setContainer(c);
        frame->start = c->start;
        if (info.writeData && info.writeDataSize > 0)
            frame->setSendData(info.writeData, info.writeDataSize);
        else
            frame->setSendData(&c->start, sizeof(c->start));
        c->addCmd(frame);
        out.append(c);
    }
    return true;
}

bool FakeProtocolDevice::handleCmd(CMDContainer &c)
{
    Run run;
    run.thread = QThread::currentThread();
    run.op = c.operationType();
    run.start = c.start;
    for (int i = 0; i < c.tagsCount(); ++i)
        run.tagIds.append(c.tagAt(i)->id);
    if (c.cmdCount() > 0) {
        const UDRuntime::AbstractCmd *frame = c.cmdAt(0);
        run.frame = QByteArray(reinterpret_cast<const char *>(frame->sendData()), frame->sendDataSize());
    }
    {
        // Recorded before anything that can block, so runCount includes a run that has no result
        // yet. Tests that need a finished run wait for the one after it.
        QMutexLocker lock(&m_lock);
        m_runs.append(run);
    }
    if (UDRuntime::PhysicalDevice *t = physicalDevice()) {
        char buffer[16];
        // isRuning is checked before each read, so a stop takes effect after the current read
        // instead of after all attempts.
        for (int attempt = 0; attempt < blockingAttempts.load() && isRuning(); ++attempt)
            t->read(buffer, sizeof(buffer));
    }
    // Waits in steps of 10 ms, so a stop or a cleared holdsRuns is noticed even when no pass is
    // released.
    while (holdsRuns.load() && isRuning() && !m_passes.tryAcquire(1, 10)) {
    }
    // A stopped run stays in the record but takes no scripted result and leaves its tags
    // unchanged.
    if (!isRuning())
        return false;
    Error error = nextResult();
    updateError(error, nullptr);
    for (int i = 0; i < c.tagsCount(); ++i) {
        TagNode *tag = c.tagAt(i);
        // update gets a pointer to the error, so each tag is given a fresh copy.
        Error e = error;
        if (!error.isOk()) {
            tag->update(c.operationType(), &e, c.isForceCycle(), nullptr, 0);
        } else if (isReadOperation(c.operationType())) {
            const quint16 value = keepsWords.load() ? word(c.start) : static_cast<quint16>(c.start);
            tag->update(c.operationType(), &e, c.isForceCycle(), &value, sizeof(value));
        } else {
            const QByteArray bytes = tag->writeDataCopy();
            // The low byte comes first: bytes 0x34, 0x12 are stored as 0x1234. Writes shorter than
            // two bytes leave the word unchanged.
            if (keepsWords.load() && bytes.size() >= 2)
                setWord(c.start, quint16(quint8(bytes.at(0)) | quint8(bytes.at(1)) << 8));
            tag->update(c.operationType(), &e, c.isForceCycle(), bytes.constData(), bytes.size());
        }
    }
    return error.isOk();
}

void FakeProtocolDevice::setWord(quint32 start, quint16 value)
{
    QMutexLocker lock(&m_lock);
    m_words.insert(start, value);
}

quint16 FakeProtocolDevice::word(quint32 start) const
{
    QMutexLocker lock(&m_lock);
    // A start without a stored word answers with its own low 16 bits: 10 gives 10, and 65546 also
    // gives 10.
    return m_words.value(start, static_cast<quint16>(start));
}

void FakeProtocolDevice::script(const QVector<Error> &results)
{
    QMutexLocker lock(&m_lock);
    m_script = results;
}

Error FakeProtocolDevice::nextResult()
{
    QMutexLocker lock(&m_lock);
    return m_script.isEmpty() ? Error() : m_script.takeFirst();
}

QVector<FakeProtocolDevice::Run> FakeProtocolDevice::runs() const
{
    QMutexLocker lock(&m_lock);
    // A copy of its own: the connection's thread appends while the test reads it.
    QVector<Run> copy = m_runs;
    copy.detach();
    return copy;
}

int FakeProtocolDevice::runCount() const
{
    QMutexLocker lock(&m_lock);
    return m_runs.size();
}

int FakeProtocolDevice::runCount(int tagId) const
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    // A run counts once for a tag, even if its container lists that tag twice.
    for (const Run &r : m_runs)
        n += r.tagIds.contains(tagId) ? 1 : 0;
    return n;
}

QSet<QThread *> FakeProtocolDevice::planningThreads() const
{
    QMutexLocker lock(&m_lock);
    return m_planningThreads;
}
