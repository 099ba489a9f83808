/*
 * Gathers the description's scripts into one UTF-8 text and adds it to the bundle as a single
 * resource. Without a "scripts" entry it succeeds and adds nothing.
 */
#include "ScriptLibraryWriter.h"

#include "ResourceBundle.h"

#include <QJsonObject>

bool ScriptLibraryWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle,
                                QString *error)
{
    const QJsonValue scripts = description.value(QStringLiteral("scripts"));
    if (scripts.isUndefined())
        return true;
    QString text;
    if (scripts.isString()) {
        text = scripts.toString();
    } else if (scripts.isObject()) {
        const QJsonObject sections = scripts.toObject();
        // {"Init": "x();"} becomes "//##Init##:" and "x();" on two lines. Sections follow
        // QJsonObject's key order. The two-argument arg() fills both places at once, so a "%1"
        // inside a body stays as written.
        for (auto it = sections.begin(); it != sections.end(); ++it)
            text += QStringLiteral("//##%1##:\n%2\n").arg(it.key(), it.value().toString());
    } else {
        return failWith(error, QStringLiteral("scripts: a text or an object of sections"));
    }
    bundle.add(QStringLiteral("images/UserScripts.js"), text.toUtf8());
    return true;
}
