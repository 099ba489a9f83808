/*
 * Reports changes of a link's state as system alarms; m_down makes a repeated down(), or an up()
 * with no down() before it, return without an alarm.
 */
#include "RemoteLinkAlarm.h"

#include "AlarmManager.h"

void RemoteLinkAlarm::down(const QString &linkName, int code, const QString &detail)
{
    if (m_down)
        return;
    m_down = true;
    QString argument = linkName;
    if (!detail.isEmpty()) {
        // A server's text must not read as the marks that split the alarm's content.
        QString words = detail.simplified();
        // One pass can leave a new pair: "####" becomes "##" and only then "#".
        while (words.contains(QLatin1String("##")))
            words.replace(QStringLiteral("##"), QStringLiteral("#"));
        words.replace(QStringLiteral("__#"), QStringLiteral("_#"));
        // Cut after the replacements, which need the whole text; shortening cannot form a new
        // mark.
        argument += QStringLiteral(": ") + words.left(200);
    }
    AlarmManager::addSystemAlarm(kDown, linkName, QStringLiteral("__#ARG#__") + argument
                                                      + QStringLiteral("__#ERROR#__") + QString::number(code));
}

void RemoteLinkAlarm::up(const QString &linkName)
{
    if (!m_down)
        return;
    m_down = false;
    AlarmManager::addSystemAlarm(kUp, linkName, QStringLiteral("__#ARG#__") + linkName);
}
