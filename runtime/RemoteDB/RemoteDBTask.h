#ifndef REMOTEDBTASK_H
#define REMOTEDBTASK_H

#include "RemoteDBTaskTag.h"

#include <QList>
#include <QString>

// One read or write task of the remote database: a write task inserts one
// row of its tags' values into the table `text`, a read task runs the SELECT
// statement `text` and deals the values out to its tags. Run mode 1 runs it
// every `cycle` seconds, any other mode only on request.
class RemoteDBTask
{
public:
    static constexpr int kCyclicMode = 1;

    RemoteDBTask() = default;
    RemoteDBTask(int id, int runMode, int cycle, const QString &text, const QList<RemoteDBTaskTag> &tags);

    int id() const { return m_id; }
    int runMode() const { return m_runMode; }
    int cycle() const { return m_cycle; }
    const QString &text() const { return m_text; }
    const QList<RemoteDBTaskTag> &tags() const { return m_tags; }
    int elapsedMs() const { return m_elapsedMs; }

    // One tick of `ms` for a cyclic task: true when the task is due now
    // (its elapsed time passed the cycle; it starts counting again).
    bool advance(int ms);

private:
    int m_id = -1;
    int m_runMode = 0;
    int m_cycle = 3;
    QString m_text;
    QList<RemoteDBTaskTag> m_tags;
    int m_elapsedMs = 0;
};

#endif
