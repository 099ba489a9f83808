/*
 * Converts the "trends" list into TrendRecord values and hands them to TrendRecord::writeAll
 * together with the project version, which decides the layout. Each entry's type name is turned
 * into a number, that number selects a table of keys, and the table says which of the record's own
 * ints a key fills and whether its value is a tag reference. The bundle receives the file only
 * after every entry has been converted, so one bad entry means no trends.dat at all.
 */
#include "TrendFileWriter.h"

#include "ResourceBundle.h"
#include "ShortVersionInfo.h"
#include "TagIdResolver.h"
#include "TrendRecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The version the project section states. Without one the runtime reads the
// project as of no version (the records' oldest layout), so they are written so.
ShortVersionInfo projectVersionOf(const QJsonObject &description)
{
    const QJsonArray settings = description.value(QLatin1String("project")).toObject()
                                    .value(QLatin1String("settings")).toArray();
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$"));
    for (const QJsonValue &entry : settings) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || pair.at(0).toString() != QLatin1String("NewVersion"))
            continue;
        const QRegularExpressionMatch m = pattern.match(pair.at(1).toString());
        if (m.hasMatch())
            return ShortVersionInfo::make(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                          m.captured(4).toInt());
    }
    return ShortVersionInfo();
}

// The position in kNames is the record type itself, so the order must agree with the TrendRecord
// constants that ownFieldsOf compares against. An unknown or missing name gives -1.
int typeOf(const QString &name)
{
    static const char *const kNames[] = { "buffer", "bit", "cycle", "log" };
    for (int i = 0; i < 4; ++i) {
        if (name == QLatin1String(kNames[i]))
            return i;
    }
    return -1;
}

// One row of the key table: the JSON key, its position in TrendRecord::own, and whether the value
// goes through the tag resolver or is taken as a plain int.
struct OwnField
{
    const char *key;
    int index;
    bool tag;
};

// Where each key of an entry goes among the ten own ints of its type.
QList<OwnField> ownFieldsOf(int type)
{
    // A key that is not listed for the type is ignored without an error, for example "cycle" in a
    // "buffer" entry. The default branch serves "log", the one type left, because recordOf rejects
    // unknown names first.
    switch (type) {
    case TrendRecord::BufferBit:
        return { { "tag", 0, true }, { "runTag", 2, true }, { "controlTag", 3, true }, { "tagB", 4, true },
                 { "controlTagB", 5, true }, { "bit", 6, false }, { "secondPair", 7, false }, { "batch", 9, false } };
    case TrendRecord::RealtimeBit:
        return { { "tag", 0, true }, { "runTag", 2, true }, { "controlTag", 3, true }, { "bit", 6, false } };
    case TrendRecord::RealtimeCycle:
        return { { "tag", 0, true }, { "cycle", 1, false } };
    default:
        return { { "tag", 0, true }, { "log", 8, false } };
    }
}

bool recordOf(const QJsonObject &entry, const TagIdResolver &tags, TrendRecord *record, QString *error)
{
    record->type = typeOf(entry.value(QLatin1String("type")).toString());
    if (record->type < 0) {
        *error = QStringLiteral("trends: type is \"buffer\", \"bit\", \"cycle\" or \"log\"");
        return false;
    }
    const QJsonArray key = entry.value(QLatin1String("key")).toArray();
    // A missing or short key array leaves the absent parts at 0.
    record->keyLow = key.size() > 0 ? key.at(0).toInt() : 0;
    record->keyHigh = key.size() > 1 ? key.at(1).toInt() : 0;
    // The defaults from here on also replace a value of the wrong JSON type: "width": "2" is a
    // text, so the width becomes 1.
    record->curveStyle = entry.value(QLatin1String("style")).toInt(3);
    record->axis = entry.value(QLatin1String("axis")).toDouble(0.0);
    record->rangeMaximum = entry.value(QLatin1String("max")).toDouble(100.0);
    record->lineType = entry.value(QLatin1String("lineType")).toInt(1);
    record->lineWidth = entry.value(QLatin1String("width")).toInt(1);
    record->maximumSamples = entry.value(QLatin1String("samples")).toInt(100);
    record->colour = entry.value(QLatin1String("colour")).toString(QStringLiteral("#ffffff"));
    record->ownText = entry.value(QLatin1String("name")).toString();
    for (const OwnField &field : ownFieldsOf(record->type)) {
        const QJsonValue value = entry.value(QLatin1String(field.key));
        // An absent key leaves the slot as TrendRecord initialised it, which keeps "not given"
        // apart from a given 0.
        if (value.isUndefined())
            continue;
        if (!field.tag) {
            record->own[field.index] = value.toInt();
            continue;
        }
        int id = -1;
        if (!tags.resolve(value, field.key, &id, error))
            return false;
        record->own[field.index] = id;
    }
    // Unless the entry sets "secondPair" itself, the presence of "tagB" decides: with "tagB":
    // "Flow" slot 7 becomes 1, without it 0. This runs after the loop so that it has the last word
    // on the slot.
    if (record->type == TrendRecord::BufferBit && !entry.contains(QLatin1String("secondPair")))
        record->own[7] = entry.contains(QLatin1String("tagB")) ? 1 : 0;
    return true;
}

} // namespace

bool TrendFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    const QJsonValue trends = description.value(QStringLiteral("trends"));
    // No "trends" key means no file, whereas an empty list still writes a trends.dat with no
    // records.
    if (trends.isUndefined())
        return true;
    if (!trends.isArray())
        return failWith(error, QStringLiteral("trends: a list of records"));
    const TagIdResolver tags(description);
    QList<TrendRecord> records;
    for (const QJsonValue &value : trends.toArray()) {
        TrendRecord record;
        // recordOf writes to its error pointer without testing it, so it gets a local string here
        // and not the caller's pointer.
        QString message;
        if (!recordOf(value.toObject(), tags, &record, &message))
            return failWith(error, message);
        records.append(record);
    }
    bundle.add(QStringLiteral("trends.dat"), TrendRecord::writeAll(records, projectVersionOf(description)));
    return true;
}
