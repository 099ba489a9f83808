#ifndef SCREENVALUES_H
#define SCREENVALUES_H

#include <QFont>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// The values of a screen description: plain JSON numbers, texts and
// booleans, or one-key objects that name a Qt type:
//   {"rect": [x, y, w, h]} QRectF     {"recti": [...]} QRect
//   {"point": [x, y]} QPointF         {"pointi": [...]} QPoint
//   {"size": [w, h]} QSizeF           {"sizei": [...]} QSize
//   {"line": [x1, y1, x2, y2]} QLineF {"polygon": [[x, y], ...]} QPolygonF
//   {"polygoni": [[x, y], ...]} QPolygon (whole points, as polygon items store them)
//   {"color": "#rrggbb" | [r, g, b, a]} QColor
//   {"pen": {"color", "width", "style", "cap", "join"}} QPen
//   {"brush": {"color", "style"}} QBrush
//   {"font": {"family", "pixelSize" | "pointSize", "bold"}} QFont
//   {"fonts": {"<language>": {font}, ...}} QByteArray of QMap<QString, QFont>
//   {"strings": [...]} QStringList    {"bytes": "<base64>"} QByteArray
//   {"double": n} double              {"transform": [m11, m12, m21, m22, dx, dy]} QTransform
//   {"states": [{"value", "maxValue", "picture", "text", "fonts", "alignment",
//                "textColor", "backgroundColor", "flashMode", "flashInterval",
//                "textEntryId"}, ...]} the "statusData" bytes of lamps and buttons
//   {"xyChannels": [{"xTagId", "yTagId", "interleaved", "pointCount", "color", ...}, ...]}
//       an XY curve's "xyChannelData"      {"xyArrays": [[array, first, last], ...]} its "xyArrayInfo"
//   {"dynLines": [[length, angle, length 2, angle 2, kind], ...]} a dynamic curve's "dynCurveData"
//   {"palette": {"Window": colour, "Base": ..., "Text": ..., "Button": ...}} QPalette, all colour groups
//   {"bits": "0110"} QBitArray, bit 0 first (a recipe view's "buttonStatus")
namespace ScreenValues {

// False (with a message) for an object that names no known type.
bool toVariant(const QJsonValue &value, QVariant *out, QString *error);
// {"family", "pixelSize" | "pointSize", "bold"}: also the project's language fonts.
QFont toFont(const QJsonObject &o);

} // namespace ScreenValues

#endif
