/*
 * Scales one resource value at a time to another display size, choosing the rule by the value's
 * stored type. Horizontal numbers take the x factor, vertical ones the y factor, and fonts the x
 * factor alone. Byte arrays do not tell what they hold, so the key decides whether they are
 * unpacked as states or as fonts, scaled and packed again. Types without a rule come back
 * unchanged.
 */
#include "DisplayScaling.h"

#include "IndicatorState.h"
#include "ItemSupport.h"

#include <QFont>
#include <QFontInfo>
#include <QLine>
#include <QLineF>
#include <QPolygon>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace {

constexpr int kSmallestPixels = 8;
constexpr int kLargestPixels = 96;

} // namespace

// With factors 1.5 and 1.0 the object stays inactive, so the x direction is not scaled either.
DisplayScaling::DisplayScaling(bool enabled, float scaleX, float scaleY)
    : m_active(enabled && !qFuzzyCompare(scaleX, 1.0f) && !qFuzzyCompare(scaleY, 1.0f))
    , m_sx(scaleX)
    , m_sy(scaleY)
{
}

QFont DisplayScaling::scaledFont(const QFont &font) const
{
    QFont scaled = font;
    // Qt gives pixel size -1 for a font set in points, so each font is scaled in its own unit: 16
    // pixels at 1.5 become 24.
    if (font.pixelSize() != -1)
        scaled.setPixelSize(qRound(float(font.pixelSize()) * m_sx));
    else
        scaled.setPointSizeF(font.pointSizeF() * double(m_sx));
    return scaled;
}

QByteArray DisplayScaling::scaledFontMap(const QByteArray &bytes) const
{
    QMap<QString, QFont> fonts = ItemSupport::decodeFonts(bytes);
    for (QFont &font : fonts) {
        font = scaledFont(font);
        if (font.pixelSize() == -1)
            continue;
        // The limits apply to the size of the font Qt really matches, which can differ from the
        // size asked for. A 10 pixel font at 0.5 asks for 5; if 5 is matched, it is raised to 8.
        const int shown = QFontInfo(font).pixelSize();
        if (shown < kSmallestPixels)
            font.setPixelSize(kSmallestPixels);
        else if (shown > kLargestPixels)
            font.setPixelSize(kLargestPixels);
    }
    return ItemSupport::encodeFonts(fonts);
}

QByteArray DisplayScaling::scaledStatusData(const QByteArray &bytes) const
{
    QList<IndicatorState> states;
    if (!StatusData::read(bytes, &states))
        return bytes;   // damaged: the item reads what it can of the bytes as they stand
    for (IndicatorState &state : states) {
        // The pixel limits of scaledFontMap() do not apply to these fonts.
        for (QFont &font : state.fonts)
            font = scaledFont(font);
    }
    return StatusData::write(states);
}

QVariant DisplayScaling::scale(const QString &key, const QVariant &value) const
{
    if (!m_active)
        return value;
    const auto x = [this](qreal v) { return v * m_sx; };
    const auto y = [this](qreal v) { return v * m_sy; };
    switch (int(value.type())) {
    case QMetaType::QPoint: {
        // The point under this key passes unscaled, so its two numbers reach the item exactly as
        // stored.
        if (key == QLatin1String("trendId"))
            return value;
        const QPoint p = value.toPoint();
        return QPoint(int(x(p.x())), int(y(p.y())));
    }
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return QPointF(x(p.x()), y(p.y()));
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        // Each number is cut toward zero on its own, so edges can fall short: x 1 and width 1 at
        // 1.5 stay 1 and 1, ending at 2 and not at 3.
        return QRect(int(x(r.x())), int(y(r.y())), int(x(r.width())), int(y(r.height())));
    }
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return QRectF(x(r.x()), y(r.y()), x(r.width()), y(r.height()));
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QSize(int(x(s.width())), int(y(s.height())));
    }
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return QSizeF(x(s.width()), y(s.height()));
    }
    case QMetaType::QFont:
        return scaledFont(value.value<QFont>());
    case QMetaType::QByteArray:
        if (key == QLatin1String("statusData"))
            return scaledStatusData(value.toByteArray());
        if (key.contains(QLatin1String("font"), Qt::CaseInsensitive))
            return scaledFontMap(value.toByteArray());
        return value;
    case QMetaType::QPolygon: {
        QPolygon polygon = value.value<QPolygon>();
        for (QPoint &p : polygon)
            p = QPoint(int(x(p.x())), int(y(p.y())));
        return polygon;
    }
    case QMetaType::QLine: {
        const QLine l = value.toLine();
        return QLine(int(x(l.x1())), int(y(l.y1())), int(x(l.x2())), int(y(l.y2())));
    }
    case QMetaType::QLineF: {
        const QLineF l = value.toLineF();
        return QLineF(x(l.x1()), y(l.y1()), x(l.x2()), y(l.y2()));
    }
    default:
        return value;
    }
}
