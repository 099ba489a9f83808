#include "CanvasGradient.h"

#include <QLinearGradient>
#include <QRadialGradient>

CanvasGradient CanvasGradient::linear(const QPointF &start, const QPointF &end)
{
    CanvasGradient made;
    made.m_gradient = std::make_shared<QLinearGradient>(start, end);
    return made;
}

CanvasGradient CanvasGradient::radial(const QPointF &center, qreal radius, const QPointF &focal)
{
    CanvasGradient made;
    // The two-circle form keeps a focal point outside the circle where it was
    // given (the simple form would pull it onto the edge).
    made.m_gradient = std::make_shared<QRadialGradient>(center, radius, focal, 0.0);
    return made;
}

QBrush CanvasGradient::brush() const
{
    return m_gradient ? QBrush(*m_gradient) : QBrush();
}
