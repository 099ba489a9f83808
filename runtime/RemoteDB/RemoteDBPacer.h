#ifndef REMOTEDBPACER_H
#define REMOTEDBPACER_H

#include <QThread>

class RemoteDBRowMaker;

// The thread that keeps the cyclic write tasks' pace: every 250 ms it tells
// the row maker how much time passed. It never touches the server, so the
// rows come due on time while the link's thread waits on one.
class RemoteDBPacer : public QThread
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 250;

    explicit RemoteDBPacer(RemoteDBRowMaker *maker, QObject *parent = nullptr);

protected:
    void run() override;

private:
    RemoteDBRowMaker *m_maker;
};

#endif
