/*
 * Builds one "<id>.sr" resource per screen and tells which tags a screen has to poll. build
 * streams key and value records for the scene and its objects through ObjectStream, replacing tag
 * names by ids, then wraps those bytes and the connection table in two variants. boundTagIds walks
 * the same description separately, gathering tags from properties, curves, reports and event
 * functions. A property key that carries a tag therefore has to be known to both paths.
 */
#include "ScreenFileWriter.h"

#include "ResourceBundle.h"
#include "ScreenValues.h"
#include "StreamVersion.h"
#include "TagFunctionTarget.h"
#include "TagIdProperties.h"
#include "TagIdResolver.h"

#include <QColor>
#include <QDataStream>
#include <QJsonArray>

namespace {

const QLatin1String kScreens("screens");

QJsonArray screensOf(const QJsonObject &description)
{
    return description.value(kScreens).toArray();
}

// Tags an item reads by itself instead of through a relay binding: the
// screen polls them so that a change made at the controller reaches the item
// (an XY curve's control and log-time tags, a recipe view's recipe and
// data-record tags, which it follows through the recipe manager).
bool readByItem(const QString &key)
{
    static const QStringList keys{ QStringLiteral("xyContorTagId"), QStringLiteral("logTimeTag"),
                                   QStringLiteral("recipeTagId"), QStringLiteral("dataRecordTagId") };
    return keys.contains(key);
}

bool holdsTagId(const QString &key)
{
    // Under these keys a string is a tag name to be resolved; under other keys it stays ordinary
    // text.
    return TagIdProperties::names().contains(key) || readByItem(key);
}

// Collects a screen's records as one byte array of key and QVariant pairs, written in call order.
// It holds the resolver by reference, so the resolver must outlive it.
class ObjectStream
{
public:
    ObjectStream(const TagIdResolver &tags)
        : m_tags(tags)
        , m_out(&m_bytes, QIODevice::WriteOnly)
    {
        setProjectStreamVersion(m_out);
    }

    bool record(const QString &key, const QJsonValue &json, QString *error)
    {
        QVariant value;
        // The value's shape is tested before the key, so an object with "pieSlices" becomes pie
        // bytes under whatever key it stands.
        if (json.isObject() && json.toObject().contains(QLatin1String("pieSlices"))) {
            if (!pieData(json.toObject().value(QLatin1String("pieSlices")).toArray(), &value, error))
                return false;
        } else if (holdsTagId(key) && json.isString()) {
            // Only strings are resolved; a tag given as a number takes the general conversion in
            // the last branch.
            int id = -1;
            if (!m_tags.resolve(json, "screen objects", &id, error))
                return false;
            value = id;
        } else if (!ScreenValues::toVariant(json, &value, error)) {
            *error = QStringLiteral("\"%1\": %2").arg(key, *error);
            return false;
        }
        // Nothing reaches the stream until the value has been converted, so a failed record leaves
        // no lone key behind.
        m_out << key << value;
        return true;
    }

    // A pie chart's slices [{"name", "tag", "color"}] as its "pieData"
    // bytes: per slice name, tag id and colour, in a Qt 4.8 stream.
    bool pieData(const QJsonArray &slices, QVariant *out, QString *error) const
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The slice bytes carry their own fixed stream version, independent of the project version
        // used for the surrounding records.
        stream.setVersion(QDataStream::Qt_4_8);
        for (const QJsonValue &entry : slices) {
            const QJsonObject slice = entry.toObject();
            // A slice without a "tag" key keeps -1, while a key that cannot be resolved fails the
            // whole chart.
            int id = -1;
            if (slice.contains(QLatin1String("tag"))
                && !m_tags.resolve(slice.value(QLatin1String("tag")), "pie slices", &id, error))
                return false;
            QVariant colour;
            // Wrapping the text as {"color": ...} selects the colour conversion of ScreenValues,
            // so the variant can be read as a QColor below.
            if (!ScreenValues::toVariant(QJsonObject{ { "color", slice.value(QLatin1String("color")) } }, &colour, error))
                return false;
            stream << slice.value(QLatin1String("name")).toString() << qint32(id) << colour.value<QColor>();
        }
        *out = bytes;
        return true;
    }

    bool records(const QJsonValue &pairs, QString *error)
    {
        // Pairs are an array and not an object because order counts and a key may repeat. A
        // missing value reads as an empty array and adds nothing.
        for (const QJsonValue &entry : pairs.toArray()) {
            const QJsonArray pair = entry.toArray();
            if (pair.size() != 2 || !pair.at(0).isString()) {
                *error = QStringLiteral("a screen record must be a [key, value] pair");
                return false;
            }
            if (!record(pair.at(0).toString(), pair.at(1), error))
                return false;
        }
        return true;
    }

    const QByteArray &bytes() const { return m_bytes; }

private:
    const TagIdResolver &m_tags;
    // The bytes must be declared before the stream: members are initialized in declaration order,
    // and m_out is built on the address of m_bytes.
    QByteArray m_bytes;
    QDataStream m_out;
};

const QLatin1String kObjectName("objectName");

// The described "name", else the pattern filled with the described id.
QString nameOf(const QJsonObject &described, const QString &pattern)
{
    const QJsonValue name = described.value(QLatin1String("name"));
    // An empty name counts as missing. With id 7 the pattern "Screen%1" then gives "Screen7";
    // without an id as well, it gives "Screen0".
    if (name.isString() && !name.toString().isEmpty())
        return name.toString();
    return pattern.arg(described.value(QLatin1String("id")).toInt());
}

QByteArray connectionTable(const QJsonArray &connections)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // Rows follow each other as sender, signal, slot and arguments, with no leading count. A
    // connection without a sender gets -1.
    for (const QJsonValue &v : connections) {
        const QJsonObject c = v.toObject();
        out << qint32(c.value(QLatin1String("sender")).toInt(-1)) << c.value(QLatin1String("signal")).toString()
            << c.value(QLatin1String("slot")).toString() << c.value(QLatin1String("arguments")).toString();
    }
    return bytes;
}

// The tag ids inside a curve's own values: every tag field of each XY channel
// ({"xyChannels": [...]}) and every tag of each dynamic-curve line
// ({"dynLines": [[...], ...]}). The items read these tags themselves, so the
// screen has to poll them like its bound properties.
QList<int> curveValueTagIds(const QJsonValue &value)
{
    static const char *const kChannelTags[] = { "xTagId",    "yTagId",    "controlTagId", "pointCountTagId", "xMinTagId",
                                                "xMaxTagId", "yMinTagId", "yMaxTagId",    "startTagId" };
    const QJsonObject o = value.toObject();
    QList<int> ids;
    for (const QJsonValue &channel : o.value(QLatin1String("xyChannels")).toArray()) {
        // A field that is missing or not a number yields -1, which boundTagIds filters out. A
        // value that is not an object gives an empty list, so any property can be passed in.
        for (const char *key : kChannelTags)
            ids.append(channel.toObject().value(QLatin1String(key)).toInt(-1));
    }
    for (const QJsonValue &line : o.value(QLatin1String("dynLines")).toArray()) {
        // The lines are flattened: [[5, 6], [7]] gives 5, 6, 7.
        for (const QJsonValue &tag : line.toArray())
            ids.append(tag.toInt(-1));
    }
    return ids;
}

// The tags a report view reads itself for the report it shows: its cells'
// tags, the tags of their expressions, and the tags a history area takes
// its query from. None of them is a binding of the view, so without this the
// screen would never poll them and the cells would show the offline text.
bool reportTagIds(const QJsonObject &description, const QJsonValue &reportId, const TagIdResolver &tags,
                  QList<int> *found, QString *error)
{
    static const char *const kHistoryTags[] = { "sortTag", "timeTag", "monthTag", "startTag", "endTag" };
    // Resolves one reference and appends it. A missing reference is a success with nothing added,
    // so false means only that the tag could not be resolved.
    auto add = [&](const QJsonValue &reference) {
        int id = -1;
        if (reference.isUndefined() || reference.isNull())
            return true;
        if (!tags.resolve(reference, "report tag", &id, error))
            return false;
        if (id > 0) // 0 and below: no tag
            found->append(id);
        return true;
    };
    for (const QJsonValue &v : description.value(QLatin1String("reports")).toArray()) {
        const QJsonObject report = v.toObject();
        // The two fallbacks differ on purpose: with -1 on one side and -2 on the other, a report
        // without an id never matches a view without a valid report number.
        if (report.value(QLatin1String("id")).toInt(-1) != reportId.toInt(-2))
            continue;
        for (const QJsonValue &cell : report.value(QLatin1String("cells")).toArray()) {
            if (!add(cell.toObject().value(QLatin1String("tag"))))
                return false;
        }
        const QJsonObject nodes = report.value(QLatin1String("nodes")).toObject();
        for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
            for (const QJsonValue &node : it.value().toArray()) {
                const QJsonArray pair = node.toArray();
                // Only nodes of type 2 refer to a tag; the second element of the others is plain
                // text and would fail to resolve.
                if (pair.at(0).toInt() == 2 && !add(pair.at(1)))
                    return false;
            }
        }
        for (const QJsonValue &area : report.value(QLatin1String("history")).toArray()) {
            // These are the same keys that a history area's query settings use in the report
            // description; a new one has to be added here too or its tag is not polled.
            for (const char *key : kHistoryTags) {
                if (!add(area.toObject().value(QLatin1String(key))))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

QList<int> ScreenFileWriter::screenIds(const QJsonObject &description)
{
    QList<int> ids;
    // The ids keep the description's order, and a screen without an id appears as 0.
    for (const QJsonValue &screen : screensOf(description))
        ids.append(screen.toObject().value(QLatin1String("id")).toInt());
    return ids;
}

QList<int> ScreenFileWriter::popupScreenIds(const QJsonObject &description)
{
    QList<int> ids;
    for (const QJsonValue &v : screensOf(description)) {
        const QJsonObject screen = v.toObject();
        // A missing "popup" reads as false, so a screen is a popup only when it says so.
        if (screen.value(QLatin1String("popup")).toBool())
            ids.append(screen.value(QLatin1String("id")).toInt());
    }
    return ids;
}

bool ScreenFileWriter::boundTagIds(const QJsonObject &description, int screenId, const TagIdResolver &tags,
                                   QList<int> *ids, QString *error)
{
    // Fetched once, ahead of the loops, since the list serves each property of the screen.
    const QStringList bound = TagIdProperties::bound();
    for (const QJsonValue &v : screensOf(description)) {
        const QJsonObject screen = v.toObject();
        // The id is compared before anything is resolved, so a faulty tag on another screen does
        // not fail this one.
        if (screen.value(QLatin1String("id")).toInt() != screenId)
            continue;
        for (const QJsonValue &object : screen.value(QLatin1String("objects")).toArray()) {
            for (const QJsonValue &entry : object.toObject().value(QLatin1String("props")).toArray()) {
                const QJsonArray pair = entry.toArray();
                const QString key = pair.at(0).toString();
                // The curve search runs for each property whatever its key, because the value's
                // shape alone tells whether it holds channels or lines.
                QList<int> found = curveValueTagIds(pair.at(1));
                // A report view names its report only by number, so the tags have to be looked up
                // in the "reports" part of the description.
                if (key == QLatin1String("reportId") && !reportTagIds(description, pair.at(1), tags, &found, error))
                    return false;
                if (bound.contains(key) || readByItem(key)) {
                    int id = -1;
                    if (!tags.resolve(pair.at(1), "screen objects", &id, error))
                        return false;
                    found.append(id);
                }
                for (int id : qAsConst(found)) {
                    // Drops -1, meaning no tag, and repeats. The list is not cleared first, so
                    // tags the caller already holds stay and are not added twice.
                    if (id != -1 && !ids->contains(id))
                        ids->append(id);
                }
            }
        }
        // The tag an event's function writes is shown by its item too.
        for (const QJsonValue &c : screen.value(QLatin1String("connections")).toArray()) {
            const QJsonObject connection = c.toObject();
            const int id = TagFunctionTarget::writtenTag(connection.value(QLatin1String("slot")).toString(),
                                                         connection.value(QLatin1String("arguments")).toString());
            // writtenTag works on the slot name and its argument text; an id the description does
            // not know is ignored here instead of failing the screen.
            if (id != -1 && tags.knows(id) && !ids->contains(id))
                ids->append(id);
        }
    }
    return true;
}

bool ScreenFileWriter::build(const QJsonObject &screen, const TagIdResolver &tags, QByteArray *out, QString *error)
{
    // A raw screen is a finished resource in Base64: it is decoded and stored as it is, and the
    // screen's other keys are not read.
    if (screen.contains(QLatin1String("raw"))) {
        *out = QByteArray::fromBase64(screen.value(QLatin1String("raw")).toString().toLatin1());
        return true;
    }
    ObjectStream objects(tags);
    const QJsonValue scene = screen.value(QLatin1String("scene"));
    // Only an explicit "scene": false leaves the scene's records out. A missing scene still writes
    // its class and name records, just without further properties.
    if (!(scene.isBool() && !scene.toBool())) {
        const QString sceneName = nameOf(screen, QStringLiteral("Screen%1"));
        if (!objects.record(QStringLiteral("classId"), 1, error)
            || !objects.record(kObjectName, sceneName, error) || !objects.records(scene, error))
            return false;
    }
    // For each object the order is classId, id, objectName, "props" and then "records"; the
    // object's identity thus precedes the values that belong to it.
    for (const QJsonValue &v : screen.value(QLatin1String("objects")).toArray()) {
        const QJsonObject object = v.toObject();
        if (object.contains(QLatin1String("classId"))
            && !objects.record(QStringLiteral("classId"), object.value(QLatin1String("classId")), error))
            return false;
        if (object.contains(QLatin1String("id")) && !objects.record(QStringLiteral("id"), object.value(QLatin1String("id")), error))
            return false;
        // Operation records name the item by its object name, as a designer's project does.
        if (object.contains(QLatin1String("classId")) && object.contains(QLatin1String("id"))
            && !objects.record(kObjectName, nameOf(object, QStringLiteral("Item%1")), error))
            return false;
        if (!objects.records(object.value(QLatin1String("props")), error)
            || !objects.records(object.value(QLatin1String("records")), error))
            return false;
    }
    QDataStream resource(out, QIODevice::WriteOnly);
    setProjectStreamVersion(resource);
    // Each part is wrapped in a QVariant holding a byte array, the object records first and the
    // connections second. All records must have been written by now, as the variant takes the
    // bytes in their present state.
    resource << QVariant(objects.bytes())
             << QVariant(connectionTable(screen.value(QLatin1String("connections")).toArray()));
    return true;
}

bool ScreenFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    // Declared outside the loop because each ObjectStream keeps a reference to it, and the tags
    // are the same for all screens.
    const TagIdResolver tags(description);
    for (const QJsonValue &v : screensOf(description)) {
        const QJsonObject screen = v.toObject();
        // Checked here because toInt would turn a missing id into 0 and store the screen as
        // "0.sr".
        if (!screen.contains(QLatin1String("id")))
            return failWith(error, QStringLiteral("a screen needs an \"id\""));
        QByteArray bytes;
        if (!build(screen, tags, &bytes, error))
            return false;
        // The screen goes into the bundle and not into the project folder. Screen 3 becomes
        // "3.sr"; a second screen with the same id replaces the first, as the bundle is keyed by
        // name.
        bundle.add(QStringLiteral("%1.sr").arg(screen.value(QLatin1String("id")).toInt()), bytes);
    }
    return true;
}
