/*
 * Holds one ordered table of property names and derives the names that bind from it by
 * subtraction. bound() walks names() and drops what exclusions() lists, so a name added to the
 * table binds unless it is also added to the exclusions. With 85 distinct names, 14 of them
 * excluded, 71 remain.
 */
#include "TagIdProperties.h"

namespace TagIdProperties {

const QStringList &names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const QStringList names{
        "symbolicTagId", "tagId", "flashTagId", "appTagId", "movTagId", "offsetXTagId", "offsetYTagId",
        "startPointXTagId", "startPointYTagId", "viTagId", "widTagId", "minValueTagId", "maxValueTagId", "x1TagId",
        "y1TagId", "x2TagId", "y2TagId", "xMinTagId", "xMaxTagId", "leftYMinTagId", "leftYMaxTagId",
        "rightYMinTagId", "rightYMaxTagId", "Y3MinTagId", "Y3MaxTagId", "Y4MinTagId", "Y4MaxTagId", "oscilloTagId",
        "visibleTagId", "timeTagId", "fileTagId", "recipeTagId", "dataRecordTagId", "currentCellRowTagId",
        "currentCellColTagId", "writeTagId", "inDeValueTagId", "rulerWidthTagId", "rulerPositionTagId",
        "moveRulerTagId", "operationRecordTagId", "itemXPosTagId", "itemYPosTagId", "itemWidthTagId",
        "itemHeightTagId", "itemRotateTagId", "prevPageTagId", "nextPageTagId", "pauseTagId", "signalFirstTagId",
        "signalLastTagId", "signalPauseTagId", "previousDayId", "todayId", "nextDayId", "lastPageId", "nextPageId",
        "lastPartId", "nextPartId", "totalNumId", "alarmNumberId", "alarmTextId", "alarmClassId", "alarmInfotextId",
        "alarmDatetimeId", "displayTagId", "clearTrendTagId", "structId", "tagMonitorId", "alarmFilterGradeTagId",
        "alarmFilterGroupTagId", "dataRecordTagForNameId", "dynCurveTagsId", "startPointX", "startPointY",
        "dynCurveRotationTag", "typeControlTag", "startTagId", "movXTagId", "movYTagId", "hiddenRowsTagId",
        "upTagId", "downTagId", "leftTagId", "rightTagId",
    };
    return names;
}

QStringList exclusions()
{
    return { "alarmInfotextId", "alarmDatetimeId", "structId", "signalLastTagId", "alarmClassId",
             "alarmTextId", "recipeTagId", "dataRecordTagId", "inDeValueTagId", "operationRecordTagId",
             "signalFirstTagId", "totalNumId", "alarmNumberId", "writeTagId" };
}

QStringList bound()
{
    // Fetched once before the loop because exclusions() builds a new list on each call.
    const QStringList excluded = exclusions();
    QStringList bound;
    for (const QString &name : names()) {
        // The match is on the whole name and case-sensitive: dataRecordTagId is dropped while
        // dataRecordTagForNameId stays.
        if (!excluded.contains(name))
            bound.append(name);
    }
    return bound;
}

} // namespace TagIdProperties
