#ifndef ITEMFACTORY_H
#define ITEMFACTORY_H

struct PolledItems;
class QObject;
class QWidget;
class RemoteDBManager;

// Makes the built-in screen items and widgets by their class id (6 to 63,
// but not 57) and lists the kinds the periodic ticks step. Adding a class is
// one line in create().
class ItemFactory
{
public:
    // `mainContainer` parents the embedded screen views; `remoteDB` is handed
    // to the remote-database view.
    ItemFactory(PolledItems &lists, QWidget *mainContainer, RemoteDBManager *remoteDB);

    static bool isBuiltIn(int classId);
    // The new item (a QGraphicsItem that is a QObject) or widget, owned by
    // the caller; null for any id that is not built in.
    QObject *create(int classId) const;

private:
    PolledItems &m_lists;
    QWidget *m_mainContainer;
    RemoteDBManager *m_remoteDB;
};

#endif
