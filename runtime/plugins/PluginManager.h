#ifndef PLUGINMANAGER_H
#define PLUGINMANAGER_H

class QWidget;

// Stand-in for the custom-widget plug-in manager until custom widgets are
// built: it offers no class, so custom-widget objects of a screen are
// dropped by the loader.
class PluginManager
{
public:
    static PluginManager *instance();
    static void destroy();

    // Whether the plug-in of the class wants its widget inside the scene;
    // true for a class that no plug-in offers.
    bool isEmbedToScene(int classId) const;
    // A new widget of the plug-in class; null when no plug-in offers it.
    QWidget *createWidget(int classId, QWidget *parent, bool forScreen);

private:
    PluginManager() = default;
};

#endif
