#ifndef PLUGINMANAGER_H
#define PLUGINMANAGER_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class CustomWidgetInterface;
class QPluginLoader;
class QWidget;

// The project's custom-widget plug-ins ("<project>/plugins/custom/", or its
// "arm/" sub-folder when there is one), loaded once at the first use and
// kept by item class id until destroy(). The first plug-in of a class id
// wins; a second one is unloaded with a warning naming it.
//
// Only files whose name ends in ".so" (any case) are tried, and only when
// the file and its folder belong to the panel's user or root, neither is
// writable by group or others, and the file is no link leading out of the
// folder: a plug-in runs with the runtime's rights. Files refused or failing
// to load are listed (HMIMetaInfo::errPluginClassNames).
class PluginManager : public QObject
{
    Q_OBJECT

public:
    static PluginManager *instance();
    static void destroy();

    // Whether the plug-in of the class wants its widget inside the scene;
    // true for a class that no plug-in offers.
    bool isEmbedToScene(int classId) const;
    // A new widget of the plug-in class; null when no plug-in offers it.
    QWidget *createWidget(int classId, QWidget *parent, bool flag);

    // The folder the plug-ins come from.
    static QString pluginFolder();
    const QStringList &failedFiles() const { return m_failedFiles; }
    QList<int> classIds() const { return m_byClassId.keys(); }

private:
    PluginManager();
    ~PluginManager() override;

    void load(const QString &folder);
    // Why the file may not be loaded; empty when it may.
    static QString refusal(const QString &folder, const QString &file);

    QList<QPluginLoader *> m_loaders;
    QList<CustomWidgetInterface *> m_plugins;
    QMap<int, CustomWidgetInterface *> m_byClassId;
    QHash<CustomWidgetInterface *, bool> m_embedToScene;
    QStringList m_failedFiles;
};

#endif
