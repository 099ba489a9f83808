#ifndef REMOTEDBVIEW_H
#define REMOTEDBVIEW_H

#include "QSSWidget.h"

class RemoteDBManager;

// Not built yet: the remote-database view. An empty widget, so that screens
// holding it load whole.
class RemoteDBView : public QSSWidget
{
    Q_OBJECT

public:
    explicit RemoteDBView(RemoteDBManager *manager, QWidget *parent = nullptr)
        : QSSWidget(parent)
        , m_manager(manager)
    {
    }

    RemoteDBManager *manager() const { return m_manager; }

private:
    RemoteDBManager *m_manager;
};

#endif
