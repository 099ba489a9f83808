/*
 * Gives Qt a new InputContext for the matching key in any letter case, and null for other keys.
 */
#include "SoftKeypadPlugin.h"

#include "InputContext.h"

QPlatformInputContext *SoftKeypadPlugin::create(const QString &key, const QStringList &)
{
    if (key.compare(QLatin1String("softkeypad"), Qt::CaseInsensitive) != 0)
        return nullptr;
    // One keyboard per process.
    if (InputContext::instance())
        return nullptr;
    return new InputContext;
}
