/*
 * Writes a path into a text tag through the HMI service, but first measures the converted text
 * against the tag's length, so an oversized path is refused whole.
 */
#include "PathTag.h"

#include "HMIService.h"
#include "PLCStringConverter.h"
#include "PanelDebug.h"
#include "TagDataType.h"

#include <QString>
#include <QVariant>

bool writePathTag(int tagId, const QString &path)
{
    HMIService *service = HMIService::getHMIService();
    if (tagId == -1 || !service)
        return false;
    const TagDataType type = service->tagDataType(tagId);
    // Stays -1 for types other than the two text ones, so a tag length of zero or more never
    // refuses them here.
    int needed = -1;
    if (type == TagType_String)
        needed = PLCStringConverter::fromString(path, -1).size() - 1;
    else if (type == TagType_WString)
        needed = PLCStringConverter::fromWString(path, -1).size() - 2;
    if (needed > service->tagLength(tagId)) {
        PANEL_DEBUG << "path not written, tag" << tagId << "holds" << service->tagLength(tagId) << "bytes:" << path;
        return false;
    }
    return service->setTagValue(tagId, path, 0, 0, true, true, 0, false) != 0;
}
