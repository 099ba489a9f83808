#ifndef CANVASGRADIENT_H
#define CANVASGRADIENT_H

#include <QBrush>
#include <QGradient>
#include <QMetaType>
#include <QPointF>

#include <memory>

// A gradient a script made on its canvas (linear or radial) and hands back
// as a fill or stroke style. No script call adds colour stops: it draws with
// the graphics library's default stops.
class CanvasGradient
{
public:
    CanvasGradient() = default;
    static CanvasGradient linear(const QPointF &start, const QPointF &end);
    static CanvasGradient radial(const QPointF &center, qreal radius, const QPointF &focal);

    bool isNull() const { return !m_gradient; }
    const QGradient *gradient() const { return m_gradient.get(); }
    QBrush brush() const;

private:
    std::shared_ptr<const QGradient> m_gradient;
};

Q_DECLARE_METATYPE(CanvasGradient)

#endif
