/*
 * Asks the service for the tag's type before choosing a format; without a service or a tag id the
 * value's plain text is used.
 */
#include "CodeText.h"

#include "HMIService.h"
#include "TagDataType.h"

#include <QDateTime>

QString CodeText::of(const QVariant &value, int tagId)
{
    HMIService *service = HMIService::getHMIService();
    if (service && tagId != -1 && service->tagDataType(tagId) == TagType_DateTime) {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    }
    return value.toString();
}
