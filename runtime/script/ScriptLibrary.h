#ifndef SCRIPTLIBRARY_H
#define SCRIPTLIBRARY_H

#include <QHash>
#include <QMutex>
#include <QString>

// The project's script library: one text of sections, each beginning with
// "//##<name>##" and running to the next "//##". Read at first use and
// again on each use while it cannot be read; sections are cut out once.
// Safe from any thread (scripts themselves run scripts).
class ScriptLibrary
{
public:
    explicit ScriptLibrary(const QString &path = QStringLiteral(":/images/UserScripts.js"));

    // The section of the script, or the whole library when it has none.
    QString program(const QString &name);
    bool isLoaded();

private:
    bool loadLocked();

    const QString m_path;
    QMutex m_lock;
    QString m_text;
    QHash<QString, QString> m_sections;
};

#endif
