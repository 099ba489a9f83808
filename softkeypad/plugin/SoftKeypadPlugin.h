#ifndef SOFTKEYPADPLUGIN_H
#define SOFTKEYPADPLUGIN_H

#include <qpa/qplatforminputcontextplugin_p.h>

// Makes the soft keyboard the application's input context when QT_IM_MODULE
// is "softkeypad".
class SoftKeypadPlugin : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "softkeypad.json")

public:
    QPlatformInputContext *create(const QString &key, const QStringList &paramList) override;
};

#endif
