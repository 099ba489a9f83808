/*
 * Turns the JSON values of a screen description into the Qt variants and packed byte arrays that
 * screen objects take as properties. ScreenValues::toVariant is the entry point: a value that is
 * no object goes to JsonValues, while a one-key object is dispatched on its key to one of the
 * helpers in the unnamed namespace. The helpers for table-like properties first fill a list of
 * records and then leave the byte layout to the record type's own encoder. Parsing is lenient
 * throughout: missing or mistyped parts fall back to defaults, and errors are reported just for an
 * object without exactly one key or with an unknown one. No state is kept between calls.
 */
#include "ScreenValues.h"

#include "AppearanceRecord.h"
#include "CurveRecords.h"
#include "IndicatorState.h"
#include "JsonValues.h"
#include "TagMonitorRow.h"

#include <QBitArray>
#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineF>
#include <QMap>
#include <QPalette>
#include <QPen>
#include <QPolygon>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <QTransform>

#include "StreamVersion.h"

namespace {

// An index past the end yields an undefined JSON value, which reads as 0, so short arrays need no
// size check in the callers.
double at(const QJsonArray &a, int i)
{
    return a.at(i).toDouble();
}

// Besides missing entries, a number with a fraction also reads as 0, since toInt does not round:
// {"pointi": [2.5, 4]} becomes (0, 4).
int intAt(const QJsonArray &a, int i)
{
    return a.at(i).toInt();
}

// Takes a colour name or "#rrggbb" text, or an array of components whose alpha is 255 when left
// out. [255, 0] is therefore opaque red, and an undefined value, read as an empty array, is opaque
// black. Callers that want another default must test for the key first.
QColor toColor(const QJsonValue &value)
{
    if (value.isString())
        return QColor(value.toString());
    const QJsonArray c = value.toArray();
    return QColor(intAt(c, 0), intAt(c, 1), intAt(c, 2), c.size() > 3 ? intAt(c, 3) : 255);
}

// Keys are kept as they stand. Each value goes through the public toFont, so a language whose
// value is no object still gets an entry with a default font.
QMap<QString, QFont> toFonts(const QJsonObject &o)
{
    QMap<QString, QFont> fonts;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        fonts.insert(it.key(), ScreenValues::toFont(it.value().toObject()));
    return fonts;
}

QByteArray toFontMap(const QJsonObject &o)
{
    const QMap<QString, QFont> fonts = toFonts(o);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must come before the first write: QDataStream encodes fonts differently from version to
    // version, and without this the bytes would depend on the Qt release the tool is built with.
    setProjectStreamVersion(out);
    out << fonts;
    return bytes;
}

// An item's appearance table as the "appData" bytes: records of low, high,
// foreground, background and flash.
QByteArray toAppearance(const QJsonArray &records)
{
    QList<AppearanceRecord> list;
    for (const QJsonValue &value : records) {
        const QJsonObject o = value.toObject();
        AppearanceRecord record;
        record.low = o.value(QLatin1String("low")).toInt();
        // A record without "high" covers the single value "low": {"low": 3} gives 3 to 3. "low"
        // has to be read first because it serves as the fallback here.
        record.high = o.value(QLatin1String("high")).toInt(record.low);
        record.foreground = toColor(o.value(QLatin1String("foreground")));
        record.background = toColor(o.value(QLatin1String("background")));
        record.flash = o.value(QLatin1String("flash")).toBool();
        list.append(record);
    }
    return AppearanceRecord::encode(list);
}

// The states of a lamp or button as the "statusData" bytes.
// The rows of a tag monitor as the "tagMonitorData" bytes.
QByteArray toMonitorRows(const QJsonArray &rows)
{
    QList<TagMonitorRow> list;
    for (const QJsonValue &v : rows) {
        const QJsonObject o = v.toObject();
        // Each row gets exactly two statuses, value 0 with the "off" text and value 1 with the
        // "on" text. A text left out becomes an empty string, and the row is still written.
        list.append(TagMonitorRow{ o.value(QLatin1String("description")).toString(),
                                   o.value(QLatin1String("address")).toString(),
                                   { TagMonitorStatus{ 0, o.value(QLatin1String("off")).toString() },
                                     TagMonitorStatus{ 1, o.value(QLatin1String("on")).toString() } } });
    }
    return TagMonitorRow::write(list);
}

// Packs the states of a lamp or button in array order. Most fields pass the value a new
// IndicatorState already holds as the fallback, so its defaults stay in one place and a
// description names just what differs.
QByteArray toStatusData(const QJsonArray &states)
{
    QList<IndicatorState> list;
    for (const QJsonValue &value : states) {
        const QJsonObject o = value.toObject();
        IndicatorState s;
        s.value = o.value(QLatin1String("value")).toString(s.value);
        s.maxValue = o.value(QLatin1String("maxValue")).toString();
        s.picture = o.value(QLatin1String("picture")).toString();
        s.text = o.value(QLatin1String("text")).toString(s.text);
        s.fonts = toFonts(o.value(QLatin1String("fonts")).toObject());
        s.alignment = o.value(QLatin1String("alignment")).toInt(s.alignment);
        // The key is tested first because toColor would turn a missing colour into opaque black
        // and overwrite the state's own default. The same holds for the background below.
        if (o.contains(QLatin1String("textColor")))
            s.textColor = toColor(o.value(QLatin1String("textColor")));
        if (o.contains(QLatin1String("backgroundColor")))
            s.backgroundColor = toColor(o.value(QLatin1String("backgroundColor")));
        s.flashMode = o.value(QLatin1String("flashMode")).toInt(s.flashMode);
        s.flashInterval = o.value(QLatin1String("flashInterval")).toInt(s.flashInterval);
        s.textEntryId = o.value(QLatin1String("textEntryId")).toInt(s.textEntryId);
        // Runs after the fields above are filled in and before the state is copied into the list,
        // so the stored copy has the derived match.
        s.deriveMatch();
        list.append(s);
    }
    return StatusData::write(list);
}

QPen toPen(const QJsonObject &o)
{
    // A pen without a colour is black. The other fallbacks, width 1, solid line, square cap and
    // bevel join, match those of a plain QPen, so an empty object gives an ordinary thin black
    // pen. Style, cap and join are the numbers of the Qt enums and are cast without a range check.
    QPen pen(toColor(o.value(QLatin1String("color")).isUndefined() ? QJsonValue("#000000")
                                                                     : o.value(QLatin1String("color"))));
    pen.setWidthF(o.value(QLatin1String("width")).toDouble(1));
    pen.setStyle(Qt::PenStyle(o.value(QLatin1String("style")).toInt(Qt::SolidLine)));
    pen.setCapStyle(Qt::PenCapStyle(o.value(QLatin1String("cap")).toInt(Qt::SquareCap)));
    pen.setJoinStyle(Qt::PenJoinStyle(o.value(QLatin1String("join")).toInt(Qt::BevelJoin)));
    return pen;
}

// The style is the number of a Qt::BrushStyle and defaults to a solid fill, so an object with a
// colour alone is enough. Without a colour the fill is opaque black.
QBrush toBrush(const QJsonObject &o)
{
    return QBrush(toColor(o.value(QLatin1String("color"))),
                  Qt::BrushStyle(o.value(QLatin1String("style")).toInt(Qt::SolidPattern)));
}

// An XY curve's "xyChannelData" in the newer format: one object per channel
// with the record's field names ("xTagId", "color", ...).
QByteArray toXyChannels(const QJsonArray &a)
{
    QList<XyChannelRecord> channels;
    for (const QJsonValue &value : a) {
        const QJsonObject o = value.toObject();
        XyChannelRecord c;
        // Both lambdas take the record's own initial value as the fallback, so a key that is
        // absent or of the wrong type leaves the field as XyChannelRecord set it up.
        const auto intOf = [&o](const char *key, qint32 fallback) {
            return qint32(o.value(QLatin1String(key)).toInt(fallback));
        };
        const auto doubleOf = [&o](const char *key, double fallback) {
            return o.value(QLatin1String(key)).toDouble(fallback);
        };
        c.interleaved = o.value(QLatin1String("interleaved")).toBool(false);
        c.xTagId = intOf("xTagId", c.xTagId);
        c.yTagId = intOf("yTagId", c.yTagId);
        c.controlTagId = intOf("controlTagId", c.controlTagId);
        c.penWidth = intOf("penWidth", c.penWidth);
        c.plotStyle = intOf("plotStyle", c.plotStyle);
        c.pointCountTagId = intOf("pointCountTagId", c.pointCountTagId);
        c.pointCount = intOf("pointCount", c.pointCount);
        c.xMinTagId = intOf("xMinTagId", c.xMinTagId);
        c.xMaxTagId = intOf("xMaxTagId", c.xMaxTagId);
        c.yMinTagId = intOf("yMinTagId", c.yMinTagId);
        c.yMaxTagId = intOf("yMaxTagId", c.yMaxTagId);
        c.xMin = doubleOf("xMin", c.xMin);
        c.xMax = doubleOf("xMax", c.xMax);
        c.yMin = doubleOf("yMin", c.yMin);
        c.yMax = doubleOf("yMax", c.yMax);
        if (o.contains(QLatin1String("color")))
            c.color = toColor(o.value(QLatin1String("color")));
        c.startTagId = intOf("startTagId", c.startTagId);
        channels.append(c);
    }
    return XyChannelStream::write(channels, QVariant(1));
}

// "xyArrayInfo": [[array tag, first element tag, last element tag], ...].
QByteArray toXyArrays(const QJsonArray &a)
{
    QList<XyArrayRange> ranges;
    for (const QJsonValue &value : a) {
        const QJsonArray r = value.toArray();
        // The description gives three numbers per range, and the fourth member is always 0.
        // Entries missing from a short inner array become tag id 0.
        ranges.append({ intAt(r, 0), intAt(r, 1), intAt(r, 2), 0 });
    }
    return XyArrayInfo::write(ranges);
}

// "1011": bit 0 first (a recipe view's "buttonStatus").
QBitArray toBits(const QString &text)
{
    // The text length sets the number of bits, so trailing zeros matter: "10" and "1000" give
    // arrays of different size. "1011" sets bits 0, 2 and 3, and any character other than '1'
    // leaves its bit clear.
    QBitArray bits(text.size());
    for (int i = 0; i < text.size(); ++i)
        bits.setBit(i, text.at(i) == QLatin1Char('1'));
    return bits;
}

// A dynamic curve's "dynCurveData": [[length, angle, length 2, angle 2, kind], ...] tag ids.
// {"Window": colour, "Base": ..., "Text": ..., "Button": ...}: each named role in
// every colour group; roles not named keep the application palette's colours.
QPalette toPalette(const QJsonObject &o)
{
    static const QMap<QString, QPalette::ColorRole> roles{
        { QStringLiteral("Window"), QPalette::Window },         { QStringLiteral("WindowText"), QPalette::WindowText },
        { QStringLiteral("Base"), QPalette::Base },             { QStringLiteral("AlternateBase"), QPalette::AlternateBase },
        { QStringLiteral("Text"), QPalette::Text },             { QStringLiteral("Button"), QPalette::Button },
        { QStringLiteral("ButtonText"), QPalette::ButtonText }, { QStringLiteral("Highlight"), QPalette::Highlight },
        { QStringLiteral("HighlightedText"), QPalette::HighlightedText },
    };
    QPalette palette;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Unknown role names are skipped without an error. The test is needed because value() on a
        // missing key would return a default role and recolour that one instead.
        if (roles.contains(it.key()))
            palette.setColor(QPalette::All, roles.value(it.key()), toColor(it.value()));
    }
    return palette;
}

// Packs the lines of a dynamic curve, five tag ids to a line, in array order.
QByteArray toDynLines(const QJsonArray &a)
{
    QList<DynCurveLine> lines;
    for (const QJsonValue &value : a) {
        const QJsonArray l = value.toArray();
        // A missing or non-numeric id becomes -1 rather than the 0 that intAt would give: [12, 13]
        // is stored as 12, 13, -1, -1, -1.
        const auto tagAt = [&l](int i) { return l.size() > i ? l.at(i).toInt(-1) : -1; };
        lines.append({ tagAt(0), tagAt(1), tagAt(2), tagAt(3), tagAt(4) });
    }
    return DynCurveStream::write(lines);
}

} // namespace

namespace ScreenValues {

// "pixelSize" wins when both sizes are given, as a QFont holds one or the other. With neither, the
// font keeps its default size.
QFont toFont(const QJsonObject &o)
{
    QFont font(o.value(QLatin1String("family")).toString());
    if (o.contains(QLatin1String("pixelSize")))
        font.setPixelSize(o.value(QLatin1String("pixelSize")).toInt());
    else if (o.contains(QLatin1String("pointSize")))
        font.setPointSizeF(o.value(QLatin1String("pointSize")).toDouble());
    font.setBold(o.value(QLatin1String("bold")).toBool(false));
    return font;
}

bool toVariant(const QJsonValue &value, QVariant *out, QString *error)
{
    // Numbers, texts, booleans and also bare arrays take this path, so an array that stands for a
    // rectangle or a point must be wrapped in its type key.
    if (!value.isObject()) {
        *out = JsonValues::toVariant(value);
        return true;
    }
    const QJsonObject o = value.toObject();
    // With two keys it would be unclear which one names the type, so anything but exactly one is
    // refused. *out is left untouched.
    if (o.size() != 1) {
        *error = QStringLiteral("a typed screen value is an object of one key");
        return false;
    }
    const QString type = o.constBegin().key();
    const QJsonValue v = o.constBegin().value();
    // Empty when the value is no array, so the array-based types below then read zeros or build
    // empty lists: {"rect": [10, 20]} is a rectangle at 10, 20 of no size. A malformed payload is
    // thus accepted, and just the type name is checked.
    const QJsonArray a = v.toArray();
    if (type == QLatin1String("rect"))
        *out = QRectF(at(a, 0), at(a, 1), at(a, 2), at(a, 3));
    else if (type == QLatin1String("recti"))
        *out = QRect(intAt(a, 0), intAt(a, 1), intAt(a, 2), intAt(a, 3));
    else if (type == QLatin1String("point"))
        *out = QPointF(at(a, 0), at(a, 1));
    else if (type == QLatin1String("pointi"))
        *out = QPoint(intAt(a, 0), intAt(a, 1));
    else if (type == QLatin1String("size"))
        *out = QSizeF(at(a, 0), at(a, 1));
    else if (type == QLatin1String("sizei"))
        *out = QSize(intAt(a, 0), intAt(a, 1));
    else if (type == QLatin1String("line"))
        *out = QLineF(at(a, 0), at(a, 1), at(a, 2), at(a, 3));
    else if (type == QLatin1String("polygon")) {
        // Each point is an inner array of its own. The variant must hold a QPolygonF here and a
        // QPolygon for "polygoni", as the two are distinct variant types.
        QPolygonF polygon;
        for (const QJsonValue &p : a)
            polygon.append(QPointF(at(p.toArray(), 0), at(p.toArray(), 1)));
        *out = QVariant::fromValue(polygon);
    } else if (type == QLatin1String("polygoni")) {
        QPolygon polygon;
        for (const QJsonValue &p : a)
            polygon.append(QPoint(intAt(p.toArray(), 0), intAt(p.toArray(), 1)));
        *out = QVariant::fromValue(polygon);
    } else if (type == QLatin1String("color"))
        *out = toColor(v);
    else if (type == QLatin1String("pen"))
        *out = toPen(v.toObject());
    else if (type == QLatin1String("brush"))
        *out = toBrush(v.toObject());
    else if (type == QLatin1String("font"))
        *out = toFont(v.toObject());
    else if (type == QLatin1String("fonts"))
        *out = toFontMap(v.toObject());
    else if (type == QLatin1String("strings"))
        *out = v.toVariant().toStringList();
    else if (type == QLatin1String("bytes"))
        *out = QByteArray::fromBase64(v.toString().toLatin1());
    else if (type == QLatin1String("double"))
        *out = v.toDouble();
    else if (type == QLatin1String("appearance"))
        *out = toAppearance(a);
    else if (type == QLatin1String("states"))
        *out = toStatusData(a);
    else if (type == QLatin1String("monitorRows"))
        *out = toMonitorRows(a);
    else if (type == QLatin1String("transform"))
        *out = QTransform(at(a, 0), at(a, 1), at(a, 2), at(a, 3), at(a, 4), at(a, 5));
    else if (type == QLatin1String("xyChannels"))
        *out = toXyChannels(a);
    else if (type == QLatin1String("xyArrays"))
        *out = toXyArrays(a);
    else if (type == QLatin1String("dynLines"))
        *out = toDynLines(a);
    else if (type == QLatin1String("palette"))
        *out = toPalette(v.toObject());
    else if (type == QLatin1String("bits"))
        *out = toBits(v.toString());
    else {
        *error = QStringLiteral("unknown screen value type \"%1\"").arg(type);
        // A new type needs a branch in the chain above and a line in the header's list. *out keeps
        // its former value here.
        return false;
    }
    return true;
}

} // namespace ScreenValues
