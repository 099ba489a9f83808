#ifndef REMOTEDBMANAGER_H
#define REMOTEDBMANAGER_H

#include <QObject>

// Stand-in for the remote-database manager until the remote link is built:
// no lists, no control tag.
class RemoteDBManager : public QObject
{
    Q_OBJECT

public:
    explicit RemoteDBManager(QObject *parent = nullptr);

    int controlTagId() const { return m_controlTagId; }

public slots:
    void slot_controlTagValueChanged();

private:
    int m_controlTagId = 0;
};

#endif
