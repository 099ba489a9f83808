#ifndef PLUGINMANAGER_H
#define PLUGINMANAGER_H

// Stand-in for the custom-widget plug-in manager until custom widgets are
// built: only the release hook the main window's destructor calls.
class PluginManager
{
public:
    PluginManager() = delete;

    static void destroy() {}
};

#endif
