#ifndef PAINTRECORDER_H
#define PAINTRECORDER_H

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <memory>

// A paint device that keeps what is drawn on it instead of pixels: each call
// of the painter as one operation with its points (in the painter's own
// coordinates), pen, brush and transform. Drawing code is checked against the
// operations ("one polyline 11-13", "a disc at (x-3, y-3)") rather than
// against pictures.
class PaintRecorder : public QPaintDevice
{
public:
    enum Kind { Polyline, Polygon, Points, Lines, Rect, Ellipse, Path, Text, Pixmap, Image };

    struct Operation
    {
        Kind kind = Polyline;
        QPolygonF points;   // polylines, polygons, points, lines (pairs), a rect's or ellipse's corners
        QRectF rect;        // rects, ellipses, pixmaps, images, text positions
        QPen pen;
        QBrush brush;
        QTransform transform;
        QString text;
    };

    explicit PaintRecorder(const QSize &size = QSize(400, 300));
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    const QVector<Operation> &operations() const { return m_operations; }
    QVector<Operation> operations(Kind kind) const;
    void clear() { m_operations.clear(); }

    void record(const Operation &operation) { m_operations.append(operation); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<QPaintEngine> m_engine;
    QVector<Operation> m_operations;
};

#endif
