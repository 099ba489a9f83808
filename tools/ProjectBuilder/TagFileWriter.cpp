/*
 * Converts the description's "tags" section into the binary tag table and adds it to the bundle.
 * The write method hands build to addResource; build turns every record into a definition,
 * collects limits and scalings by tag id, and passes all three to TagTableWriter. The first bad
 * record stops the run with an error message.
 */
#include "TagFileWriter.h"

#include "JsonValues.h"
#include "ResourceBundle.h"
#include "TagDataType.h"
#include "TagIdResolver.h"
#include "TagTableWriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QVariantHash>

namespace {

// Pairs a type name of the description with the tag data type it stands for.
struct TypeName
{
    const char *name;
    TagDataType type;
};

// Names are matched exactly, including case. A type without a name here can still be given by its
// number.
const TypeName kTypeNames[] = {
    { "int8", TagType_Int8 },     { "uint8", TagType_UInt8 },   { "int16", TagType_Int16 },
    { "uint16", TagType_UInt16 }, { "int32", TagType_Int32 },   { "uint32", TagType_UInt32 },
    { "float", TagType_Float },   { "double", TagType_Double }, { "bit", TagType_Bit },
    { "string", TagType_String }, { "datetime", TagType_DateTime }, { "bcd32", TagType_UInt32Kind },
    { "wstring", TagType_WString }, { "int64", TagType_Int64 }, { "uint64", TagType_UInt64 },
};




} // namespace

using JsonValues::int64Of;
using JsonValues::intOf;
using JsonValues::textOf;

bool TagFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle,
                         QString *error)
{
    return addResource(description, "tags", ResourceName, &TagFileWriter::build, bundle, error);
}

bool TagFileWriter::build(const QJsonObject &description, QByteArray &out, QString *error)
{
    const QJsonObject tags = description.value(QLatin1String("tags")).toObject();
    const int format = intOf(tags, "format", 2);
    if (format < 0 || format > 2)
        return failWith(error, QStringLiteral("unknown tag table format %1").arg(format));
    // Built once from the whole description, because limits may refer to other tags.
    const TagIdResolver resolver(description);
    QVector<TagDefinition> definitions;
    QHash<int, TagLimit> limits;
    QHash<int, TagScaling> scalings;
    for (const QJsonValue &value : tags.value(QLatin1String("records")).toArray()) {
        const QJsonObject record = value.toObject();
        TagDefinition tag;
        if (!toDefinition(record, &tag, error))
            return false;
        // Definitions keep the order of the records, while limits and scalings are hashed by tag
        // id. If two records share an id, both definitions stay, but a later limit or scaling
        // replaces the earlier one.
        definitions.append(tag);
        if (record.contains(QLatin1String("limits"))) {
            TagLimit limit;
            if (!toLimit(record.value(QLatin1String("limits")).toObject(), resolver, &limit, error))
                return false;
            limits.insert(tag.tagId, limit);
        }
        if (record.contains(QLatin1String("scaling")))
            scalings.insert(tag.tagId, toScaling(record.value(QLatin1String("scaling")).toObject()));
    }
    // Cleared just after all records have been converted, so a bad record leaves the caller's
    // bytes as they were. The buffer then writes straight into them.
    out.clear();
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const int rawBlockSize = intOf(tags, "rawBlockSize", 45);
    const bool withIndexTagIds = tags.value(QLatin1String("indexTagIds")).toBool(true);
    if (!TagTableWriter::writeTagTable(buffer, definitions, limits, scalings, format, rawBlockSize,
                                       withIndexTagIds))
        return failWith(error, QStringLiteral("the tag table could not be written"));
    return true;
}

bool TagFileWriter::toDataType(const QJsonValue &value, qint8 *type, QString *error)
{
    // A number with a fraction, such as 3.5, reads as -1 and fails the range test. It then matches
    // no name either, because toString() of a number is empty, and ends in the error, as does a
    // missing type.
    if (value.isDouble() && value.toInt(-1) >= 0 && value.toInt(-1) <= 16) {
        *type = qint8(value.toInt());
        return true;
    }
    for (const TypeName &entry : kTypeNames) {
        if (value.toString() == QLatin1String(entry.name)) {
            *type = qint8(entry.type);
            return true;
        }
    }
    return failWith(error, QStringLiteral("bad tag type \"%1\" (0..16 or a type name)")
                               .arg(value.toVariant().toString()));
}

bool TagFileWriter::toDefinition(const QJsonObject &o, TagDefinition *tag, QString *error)
{
    // The type comes first, since it is the one field that can fail and the default byte length
    // below depends on it.
    if (!toDataType(o.value(QLatin1String("type")), &tag->dataType, error))
        return false;
    tag->tagId = intOf(o, "id", 0);
    tag->name = textOf(o, "name");
    tag->connectionId = intOf(o, "connection", 0);
    tag->addressText = textOf(o, "address");
    tag->arrayCount = intOf(o, "arrayCount", 1);
    // Needs dataType and arrayCount to be set already. With a type size of 2 and an arrayCount of
    // 10 the default is 20 bytes; an explicit "byteLength" replaces the product.
    tag->byteLength = intOf(o, "byteLength", tagDataTypeSize(TagDataType(tag->dataType)) * tag->arrayCount);
    tag->cycleTime = int64Of(o, "cycle", 0);
    tag->initialValue = textOf(o, "initial");
    tag->auxText = textOf(o, "aux");
    tag->logMode = qint8(intOf(o, "logMode", 4));
    tag->dataLogId = intOf(o, "dataLogId", 0);
    tag->logCycleMs = int64Of(o, "logCycle", 0);
    tag->writeGuarded = qint8(intOf(o, "writeGuarded", 0));
    tag->indexTagId = intOf(o, "indexTagId", -1);
    tag->byteOrder = qint8(intOf(o, "byteOrder", 0));
    const QJsonValue properties = o.value(QLatin1String("properties"));
    // Anything but an object is ignored and leaves the tag's properties as they were initialised.
    if (properties.isObject()) {
        QVariantHash hash;
        const QJsonObject object = properties.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            hash.insert(it.key(), JsonValues::toVariant(it.value()));
        tag->properties = hash;
    }
    return true;
}

// Reads one side of a limit. A tag reference wins over a constant when both are given, and with
// neither, kind and value keep what the caller's TagLimit started with. So {"upper": 80} yields
// the constant 80 above and leaves the lower side alone.
bool TagFileWriter::toSide(const QJsonObject &limits, const char *constant, const char *tag,
                           const TagIdResolver &tags, qint8 *kind, double *value, QString *error)
{
    if (limits.contains(QLatin1String(tag))) {
        int id = 0;
        if (!tags.resolve(limits.value(QLatin1String(tag)), tag, &id, error))
            return false;
        *kind = TagLimit::LimitTag;
        *value = id;
    } else if (limits.contains(QLatin1String(constant))) {
        *kind = TagLimit::Constant;
        *value = limits.value(QLatin1String(constant)).toDouble();
    }
    return true;
}

bool TagFileWriter::toLimit(const QJsonObject &limits, const TagIdResolver &tags, TagLimit *limit,
                            QString *error)
{
    // The lower side is not read once the upper one has failed, so the error message of the first
    // failure is kept.
    return toSide(limits, "upper", "upperTag", tags, &limit->upperKind, &limit->upper, error)
        && toSide(limits, "lower", "lowerTag", tags, &limit->lowerKind, &limit->lower, error);
}

// Cannot fail: an end of the raw or engineering range that is missing or no number becomes 0.
TagScaling TagFileWriter::toScaling(const QJsonObject &o)
{
    TagScaling scaling;
    scaling.rawHigh = o.value(QLatin1String("rawHigh")).toDouble();
    scaling.rawLow = o.value(QLatin1String("rawLow")).toDouble();
    scaling.engHigh = o.value(QLatin1String("engHigh")).toDouble();
    scaling.engLow = o.value(QLatin1String("engLow")).toDouble();
    return scaling;
}
