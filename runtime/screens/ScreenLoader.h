#ifndef SCREENLOADER_H
#define SCREENLOADER_H

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class EmbedScreenView;
class GraphicsProxyWidget;
class Group;
class MainWindow;
class QGraphicsItem;
class QObject;
class ScreenScene;

// Reads one screen resource (":/<id>.sr") into a scene of the main window:
// the objects of its object stream with their properties, tag bindings,
// text keys, groups, templates and animations, then its connection table
// (events to the main window's system functions and scripts) and the
// screens embedded in it. One loader per call; it fills the main window's
// screen tables and never empties them.
class ScreenLoader
{
public:
    ScreenLoader(MainWindow &window, int screenId);
    ScreenLoader(const ScreenLoader &) = delete;
    ScreenLoader &operator=(const ScreenLoader &) = delete;

    void load();

private:
    void readObjects(const QByteArray &bytes);
    void handleRecord(const QString &key, const QVariant &value);
    void startObject(int classId);
    void startFactoryObject(int classId);
    void dropPendingHost();
    void setObjectId(int id);
    void markTemplate(int templateId);
    void handleGeneral(const QString &key, const QVariant &value);
    void afterProperty(const QString &key, const QVariant &value);
    void applyGaugeDefaults();
    void setTextKey(const char *property, const QString &pattern, int number);
    void resolveGroups();
    void readConnections(const QByteArray &bytes);
    bool connectRecord(int senderId, const QString &signal, QString slot, QString arguments);
    void emitBoundPages();
    void finish();
    QString resourceName() const;

    MainWindow &m_window;
    const int m_screenId;
    ScreenScene *m_scene = nullptr;
    QObject *m_currentObject = nullptr;
    QGraphicsItem *m_currentItem = nullptr;
    Group *m_lastGroup = nullptr;
    GraphicsProxyWidget *m_pendingHost = nullptr;
    int m_pendingTemplateId = -1;
    int m_lastObjectId = -1;
    int m_lastClassId = -1;
    QSet<QString> m_gaugeKeys;   // the keys the current gauge supplied
    QList<Group *> m_groups;
    QList<EmbedScreenView *> m_embeddedViews;
    QVector<int> m_boundPages;
};

#endif
