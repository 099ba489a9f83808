#ifndef RECIPEELEMENT_H
#define RECIPEELEMENT_H

#include <QtCore/QString>
#include <QtCore/QVariant>

// One slot of a recipe's record bytes: an element of `Elements`, or one
// member of an array element.
struct RecipeElement
{
    // Slots of this tag type hold milliseconds since the epoch, not converter bytes.
    static constexpr qint32 kDateTimeType = 11;

    qint32 tagType = 0;
    qint32 byteSize = 0;
    qint32 byteOffset = 0;
    qint32 tagId = -1;
    qint32 arrayIndex = -1;
    qint32 arrayCount = -1;
    qint32 rowIndex = 0;
    qint32 elementId = 0;
    qint32 decimals = 0;
    qint32 subId = 0;
    QString displayNameKey;
    QString infotextKey;
    QVariant defaultValue;
    QString name;
};

#endif
