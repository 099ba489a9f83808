/*
 * Adds one UTF-8 resource per named style sheet to the bundle, or none when the description has no
 * "styles".
 */
#include "StyleSheetWriter.h"

#include "ResourceBundle.h"

#include <QJsonObject>

bool StyleSheetWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    const QJsonValue styles = description.value(QStringLiteral("styles"));
    if (styles.isUndefined())
        return true;
    if (!styles.isObject())
        return failWith(error, QStringLiteral("styles: an object of style name -> style sheet"));
    const QJsonObject sheets = styles.toObject();
    for (auto it = sheets.begin(); it != sheets.end(); ++it) {
        // The name becomes part of the resource path, so an empty one or one with a slash is
        // refused. Sheets added before the bad entry remain in the bundle.
        if (!it.value().isString() || it.key().isEmpty() || it.key().contains(QLatin1Char('/')))
            return failWith(error, QStringLiteral("styles: \"%1\" is no style name with a sheet").arg(it.key()));
        bundle.add(QStringLiteral("images/%1.css").arg(it.key()), it.value().toString().toUtf8());
    }
    return true;
}
