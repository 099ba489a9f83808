#ifndef REMOTEDBTHREAD_H
#define REMOTEDBTHREAD_H

#include <QThread>

class RemoteDBManager;

// The thread the remote-database manager lives in: an event loop until quit().
class RemoteDBThread : public QThread
{
    Q_OBJECT

public:
    RemoteDBThread(RemoteDBManager *manager, QObject *parent = nullptr);

    RemoteDBManager *manager() const { return m_manager; }

protected:
    void run() override;

private:
    RemoteDBManager *m_manager;
};

#endif
