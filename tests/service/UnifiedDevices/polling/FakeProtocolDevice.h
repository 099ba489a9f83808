#ifndef FAKEPROTOCOLDEVICE_H
#define FAKEPROTOCOLDEVICE_H

#include "CommunicationDevice.h"

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QVector>

#include <atomic>

// A protocol device without a protocol: one block per tag, one frame per
// block carrying the write bytes (or the block start for a read); each run is
// recorded and answered with a scripted result.
class FakeProtocolDevice : public UDRuntime::CommunicationDevice
{
public:
    struct Run
    {
        QThread *thread = nullptr;
        CmdOPType op = CmdOP_None;
        quint32 start = 0;
        QList<int> tagIds;
        QByteArray frame;
    };

    explicit FakeProtocolDevice(int id, int unitSize = 2);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;

    // Results of the next runs, taken in order; {0,0} once the script is used up.
    void script(const QVector<UDRuntime::Error> &results);
    // A run keeps reading (blocking in the transport) up to this many times
    // while the connection's thread runs.
    std::atomic<int> blockingAttempts{0};
    std::atomic<bool> failPlanning{false};

    // A controller's word memory: writes store their first word at the block
    // start, reads answer it (the block start while nothing was stored).
    std::atomic<bool> keepsWords{false};
    void setWord(quint32 start, quint16 value);
    quint16 word(quint32 start) const;
    // Held runs: each run, once recorded, waits for a pass (letRun) before it
    // is answered, so a test orders the exchanges around its own calls.
    std::atomic<bool> holdsRuns{false};
    void letRun(int count = 1) { m_passes.release(count); }

    QVector<Run> runs() const;
    int runCount() const;
    int runCount(int tagId) const;
    QSet<QThread *> planningThreads() const;

private:
    UDRuntime::Error nextResult();

    int m_unitSize;
    mutable QMutex m_lock;
    QVector<UDRuntime::Error> m_script;
    QVector<Run> m_runs;
    QSet<QThread *> m_planningThreads;
    QHash<quint32, quint16> m_words;
    QSemaphore m_passes;
};

#endif
