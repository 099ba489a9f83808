#ifndef REMOTEDBWRITEITEM_H
#define REMOTEDBWRITEITEM_H

#include <QString>
#include <QVariant>

// One column of a row a write task inserts: the column's name (the entry's
// name trimmed, inner spaces as "_"), the tag's value (invalid when the tag
// has none: written as NULL), its data type code and its length in bytes.
struct RemoteDBWriteItem
{
    QString columnName;
    QVariant value;
    int tagDataType = 0;
    int tagLength = 0;

    // The column name a project's entry name gives.
    static QString columnNameOf(const QString &entryName);
};

#endif
