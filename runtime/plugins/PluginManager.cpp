/*
 * Vets and loads the plug-in libraries of one folder and makes widgets from them by class id. The
 * constructor does all the loading, so the first instance() call pays for it; later lookups only
 * read the maps. A file passes refusal(), the loader, the interface cast and the duplicate check
 * before it enters the lists. The loaders are kept because they hold the libraries behind the
 * plug-in pointers: after destroy() no plug-in pointer may be used.
 */
#include "PluginManager.h"

#include "CustomWidgetInterface.h"
#include "HMIMetaInfo.h"
#include "PanelDebug.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <sys/stat.h>
#include <unistd.h>

namespace pluginmanager {

PluginManager *g_pluginManager = nullptr;

// Owned by the panel's user or root, not writable by group or others.
bool safelyOwned(const QString &path)
{
    struct stat info {};
    // stat() follows links, so for a link the target is judged. A path that cannot be examined
    // counts as not owned.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Mode 0755 passes; 0775 fails on the group's write bit.
    return (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace pluginmanager

using namespace pluginmanager;

PluginManager *PluginManager::instance()
{
    if (!g_pluginManager)
        g_pluginManager = new PluginManager;
    return g_pluginManager;
}

void PluginManager::destroy()
{
    delete g_pluginManager;
    // Cleared so that the next instance() builds a new manager and reads the folder again.
    g_pluginManager = nullptr;
}

PluginManager::PluginManager()
{
    load(pluginFolder());
    HMIMetaInfo::setErrPluginClassNames(m_failedFiles);
}

PluginManager::~PluginManager()
{
    // Unloads the accepted libraries while the manager still exists. Loaders whose load() failed
    // are not in this list; as children of this object they go with the QObject base.
    while (!m_loaders.isEmpty()) {
        QPluginLoader *loader = m_loaders.takeFirst();
        loader->unload();
        delete loader;
    }
}

QString PluginManager::pluginFolder()
{
    const QString folder = HMIMetaInfo::projectPath() + QStringLiteral("/plugins/custom/");
    return QFile::exists(folder + QStringLiteral("arm/")) ? folder + QStringLiteral("arm/") : folder;
}

QString PluginManager::refusal(const QString &folder, const QString &file)
{
    const QFileInfo info(QDir(folder).filePath(file));
    if (!safelyOwned(folder))
        return QStringLiteral("its folder is writable by others or not the panel's");
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        // The trailing slash keeps a sibling such as "custom2/" from passing as "custom/". A
        // dangling link has an empty canonical path and is refused too.
        const QString inside = QDir(folder).canonicalPath() + QLatin1Char('/');
        if (target.isEmpty() || !target.startsWith(inside))
            return QStringLiteral("it links out of its folder");
    }
    if (!safelyOwned(info.absoluteFilePath()))
        return QStringLiteral("it is writable by others or not the panel's");
    return QString();
}

void PluginManager::load(const QString &folder)
{
    const QDir dir(folder);
    // The list is unsorted, so which of two plug-ins with the same class id comes first is up to
    // the file system.
    const QStringList files = dir.entryList(QDir::Files, QDir::NoSort);
    for (const QString &file : files) {
        if (!file.endsWith(QLatin1String(".so"), Qt::CaseInsensitive))
            continue;
        const QString refused = refusal(folder, file);
        if (!refused.isEmpty()) {
            m_failedFiles.append(file);
            PANEL_WARNING << "PluginManager" << file << "refused:" << refused;
            continue;
        }
        auto *loader = new QPluginLoader(dir.absoluteFilePath(file), this);
        if (!loader->load()) {
            m_failedFiles.append(file);
            PANEL_WARNING << "PluginManager" << loader->errorString();
            continue;
        }
        QObject *root = loader->instance();
        // qt_metacast() returns the address of the interface part as a void pointer, so
        // static_cast only gives it its type back. A library without the interface is dropped and
        // not listed as failed.
        auto *plugin = root ? static_cast<CustomWidgetInterface *>(root->qt_metacast(CustomWidgetInterface_iid)) : nullptr;
        if (!plugin) {
            loader->unload();
            delete loader;
            continue;
        }
        const int classId = plugin->classId();
        if (m_byClassId.contains(classId)) {
            PANEL_WARNING << "PluginManager" << QStringLiteral("%1 classId = %2 already exist!").arg(file).arg(classId);
            loader->unload();
            delete loader;
            continue;
        }
        m_loaders.append(loader);
        m_plugins.append(plugin);
        m_byClassId.insert(classId, plugin);
        // A plug-in without this property is embedded. The property is read once, here; a later
        // change of it has no effect.
        const int property = root->metaObject()->indexOfProperty("isEmbedtoScene");
        m_embedToScene.insert(plugin, property < 0 || root->property("isEmbedtoScene").toBool());
    }
}

bool PluginManager::isEmbedToScene(int classId) const
{
    for (auto it = m_byClassId.constBegin(); it != m_byClassId.constEnd(); ++it) {
        if (it.value()->classId() == classId && m_embedToScene.contains(it.value()))
            return m_embedToScene.value(it.value());
    }
    return true;
}

QWidget *PluginManager::createWidget(int classId, QWidget *parent, bool flag)
{
    CustomWidgetInterface *plugin = m_byClassId.value(classId);
    return plugin ? plugin->createWidget(parent, flag) : nullptr;
}
