/*
 * Forms a column name: " Tank level " gives "Tank_level".
 */
#include "RemoteDBWriteItem.h"

QString RemoteDBWriteItem::columnNameOf(const QString &entryName)
{
    QString name = entryName.trimmed();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}
