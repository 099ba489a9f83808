/*
 * Turns the calls of a QPainter into a list of operations. The painter gets its engine from
 * paintEngine() and reports state changes through updateState(), where the engine keeps the latest
 * pen, brush and transform. For a drawing call, start() makes an operation with that state, the
 * draw method adds the geometry, and record() appends it to the device's list.
 */
#include "PaintRecorder.h"

#include <QPainterPath>
#include <QTextItem>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating any of them, so shapes arrive
    // untransformed, with the transform kept beside them.
    explicit RecordingEngine(PaintRecorder *device)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_device(device)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Qt flags only what changed; the rest keeps its earlier value, so the stored state stays
        // complete.
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // Modes other than PolylineMode are all recorded as Polygon, so the fill rule is not kept.
        PaintRecorder::Operation op = start(mode == PolylineMode ? PaintRecorder::Polyline : PaintRecorder::Polygon);
        for (int i = 0; i < count; ++i)
            op.points.append(points[i]);
        m_device->record(op);
    }

    void drawPoints(const QPointF *points, int count) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Points);
        for (int i = 0; i < count; ++i)
            op.points.append(points[i]);
        m_device->record(op);
    }

    void drawLines(const QLineF *lines, int count) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Lines);
        // Two points for each line: line i is at 2i and 2i + 1, and 3 lines give 6 points.
        for (int i = 0; i < count; ++i)
            op.points << lines[i].p1() << lines[i].p2();
        m_device->record(op);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // One operation for each rectangle, unlike points and lines, which share one for the whole
        // call: 3 rectangles add 3 operations.
        for (int i = 0; i < count; ++i) {
            PaintRecorder::Operation op = start(PaintRecorder::Rect);
            op.rect = rects[i];
            m_device->record(op);
        }
    }

    void drawEllipse(const QRectF &rect) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Ellipse);
        op.rect = rect;
        m_device->record(op);
    }

    void drawPath(const QPainterPath &path) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Path);
        // The polygon has curves flattened to segments and subpaths joined into one outline, so
        // its points are not the path's own elements.
        op.points = path.toFillPolygon();
        op.rect = path.boundingRect();
        m_device->record(op);
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Text);
        // Only the position counts: a default QSizeF is -1 by -1, so this rectangle is not valid
        // and says nothing of the text's extent.
        op.rect = QRectF(p, QSizeF());
        op.text = item.text();
        m_device->record(op);
    }

    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Pixmap);
        // The target rectangle alone is kept, neither the pixels nor the source rectangle.
        op.rect = r;
        m_device->record(op);
    }

    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        PaintRecorder::Operation op = start(PaintRecorder::Image);
        op.rect = r;
        m_device->record(op);
    }

private:
    PaintRecorder::Operation start(PaintRecorder::Kind kind) const
    {
        PaintRecorder::Operation op;
        op.kind = kind;
        op.pen = m_pen;
        op.brush = m_brush;
        op.transform = m_transform;
        return op;
    }

    PaintRecorder *m_device;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
};

} // namespace

// The engine holds a plain pointer back to this device, which owns it and so outlives it.
PaintRecorder::PaintRecorder(const QSize &size)
    : m_size(size)
    , m_engine(std::make_unique<RecordingEngine>(this))
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

QVector<PaintRecorder::Operation> PaintRecorder::operations(Kind kind) const
{
    QVector<Operation> found;
    for (const Operation &op : m_operations) {
        if (op.kind == kind)
            found.append(op);
    }
    return found;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // 25.4 mm to the inch at 96 dpi, scaled by ten to stay in integers: 400 pixels give 101600
        // / 960 = 105 mm. The result must agree with the dpi values below.
        return m_size.width() * 254 / 960;
    case PdmHeightMM:
        return m_size.height() * 254 / 960;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The ratio of 1 again, in Qt's fixed-point form.
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
