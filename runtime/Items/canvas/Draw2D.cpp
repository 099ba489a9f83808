/*
 * Offers a browser-like canvas on top of a QPainter that draws into m_picture. The setters here
 * record values in m_state and mark them as changed; a drawing call then runs preparePainter to
 * hand them to the painter, paints, and runs finishOperation to publish the picture. Path points
 * go through the current matrix as they are added, so m_path is held in picture coordinates and
 * the painter keeps no matrix between calls. With manualUpdate on, the painter stays open from one
 * drawing call to the next until doUpdate ends it.
 */
#include "Draw2D.h"

#include "CanvasColor.h"
#include "CanvasFrame.h"

#include <QPen>
#include <QScriptEngine>
#include <QThread>
#include <QtMath>

#include <array>

namespace {

// Indexed by the number of the QPainter::CompositionMode, so the order must follow that enum: 0 is
// source-over, 3 is source, 11 is xor. The raster operations that come after exclusion have no
// name here.
const std::array<const char *, 24> kCompositionNames{
    "source-over", "destination-over", "clear", "source", "destination", "source-in", "destination-in",
    "source-out", "destination-out", "source-atop", "destination-atop", "xor", "plus", "multiply", "screen",
    "overlay", "darken", "lighten", "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
    "exclusion",
};

// The names a script may write, in the order they are tested; any other
// gives source-over.
struct CompositionWrite
{
    const char *name;
    QPainter::CompositionMode mode;
};
// These names are not the ones read back: a script that writes "copy" sets CompositionMode_Source
// and then reads "source" from kCompositionNames.
const std::array<CompositionWrite, 12> kCompositionWrites{ {
    { "source-over", QPainter::CompositionMode_SourceOver },
    { "source-out", QPainter::CompositionMode_SourceOut },
    { "source-in", QPainter::CompositionMode_SourceIn },
    { "source-atop", QPainter::CompositionMode_SourceAtop },
    { "destination-atop", QPainter::CompositionMode_DestinationAtop },
    { "destination-in", QPainter::CompositionMode_DestinationIn },
    { "destination-out", QPainter::CompositionMode_DestinationOut },
    { "destination-over", QPainter::CompositionMode_DestinationOver },
    { "darker", QPainter::CompositionMode_SourceOver },
    { "lighter", QPainter::CompositionMode_SourceOver },
    { "copy", QPainter::CompositionMode_Source },
    { "xor", QPainter::CompositionMode_Xor },
} };

// Scripts give angles in radians, while QTransform::rotate and QPainterPath::arcTo take degrees.
qreal degrees(qreal radians)
{
    return radians * 180 / M_PI;
}

} // namespace

Draw2D::Draw2D(std::shared_ptr<CanvasFrame> frame, QObject *parent)
    : QObject(parent)
    , m_frame(std::move(frame))
{
    // Without a frame m_picture stays null, and preparePainter then never opens the painter.
    if (m_frame)
        resizeCanvas(m_frame->size());
}

Draw2D::~Draw2D()
{
    // A painter held open by manualUpdate must let go of m_picture before the picture is
    // destroyed.
    if (m_painter.isActive())
        m_painter.end();
    // Also runs for the spare object that toScriptValue deletes after losing to another context,
    // so `this` tells the frame which one is going.
    if (m_frame)
        m_frame->contextGone(this);
}

void Draw2D::registerWith(QScriptEngine *engine)
{
    // createLinearGradient and createRadialGradient return this type to scripts, which needs it
    // registered under its name.
    qRegisterMetaType<CanvasGradient>("CanvasGradient");
    qScriptRegisterMetaType<CanvasHandle>(engine, toScriptValue, fromScriptValue);
}

QScriptValue Draw2D::toScriptValue(QScriptEngine *engine, const CanvasHandle &handle)
{
    if (!handle.frame)
        return engine->undefinedValue();
    Draw2D *context = handle.frame->context();
    if (!context) {
        // Deleted by the engine when the item never tells it to go first.
        auto *made = new Draw2D(handle.frame);
        // A QObject can only have a parent that lives in its own thread, so the engine is made the
        // parent only when it belongs to the calling thread.
        if (engine->thread() == QThread::currentThread())
            made->setParent(engine);
        // Another thread may have attached its context since the check above. attach gives back
        // the one that counts, and the object made here is dropped if it is not that one.
        context = handle.frame->attach(made);
        if (context != made)
            delete made;
    }
    // A context belongs to the thread that made it; wrapping it for an engine in another thread
    // would let two threads draw on one painter.
    if (!context || context->thread() != QThread::currentThread())
        return engine->undefinedValue();
    // QtOwnership keeps the script's garbage collector from deleting the context, and excluding
    // deleteLater keeps scripts from doing so. Preferring the existing wrapper gives repeated
    // calls the same script object, so properties a script has put on it stay.
    return engine->newQObject(context, QScriptEngine::QtOwnership,
                              QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeDeleteLater
                                  | QScriptEngine::PreferExistingWrapperObject);
}

void Draw2D::fromScriptValue(const QScriptValue &, CanvasHandle &handle)
{
    // Handles travel one way only: a script value turned back into a handle has no frame.
    handle = CanvasHandle();
}

QString Draw2D::compositionName(QPainter::CompositionMode mode)
{
    const int index = int(mode);
    // A mode number outside the table gives an empty string instead of reading past its end.
    return index >= 0 && index < int(kCompositionNames.size()) ? QLatin1String(kCompositionNames[size_t(index)])
                                                               : QString();
}

// ---- state ----------------------------------------------------------------------------------

void Draw2D::setGlobalAlpha(qreal alpha)
{
    m_state.globalAlpha = alpha;
    m_state.mark(CanvasState::Alpha);
}

void Draw2D::setGlobalCompositeOperation(const QString &name)
{
    // Set before the search, so that a name without a match ends here. The match is exact,
    // including case.
    m_state.compositionMode = QPainter::CompositionMode_SourceOver;
    for (const CompositionWrite &write : kCompositionWrites) {
        if (name == QLatin1String(write.name)) {
            m_state.compositionMode = write.mode;
            break;
        }
    }
    m_state.mark(CanvasState::CompositionMode);
}

QBrush Draw2D::brushOf(const QVariant &style) const
{
    // Only a variant that holds exactly a CanvasGradient is taken as a gradient; any other value
    // is read as colour text.
    if (style.userType() == qMetaTypeId<CanvasGradient>())
        return style.value<CanvasGradient>().brush();
    return QBrush(CanvasColor::parse(style.toString()));
}

void Draw2D::setStrokeStyle(const QVariant &style)
{
    m_state.strokeBrush = brushOf(style);
    m_state.mark(CanvasState::StrokeBrush);
}

void Draw2D::setFillStyle(const QVariant &style)
{
    m_state.fillBrush = brushOf(style);
    m_state.mark(CanvasState::FillBrush);
}

void Draw2D::setLineWidth(qreal width)
{
    m_state.lineWidth = width;
    m_state.mark(CanvasState::LineWidth);
}

QString Draw2D::lineCap() const
{
    switch (m_state.lineCap) {
    case Qt::RoundCap: return QStringLiteral("round");
    case Qt::SquareCap: return QStringLiteral("square");
    default: return QStringLiteral("butt");
    }
}

void Draw2D::setLineCap(const QString &cap)
{
    // Text other than "round" or "square" gives the flat cap, which lineCap reads back as "butt".
    m_state.lineCap = cap == QLatin1String("round")    ? Qt::RoundCap
                      : cap == QLatin1String("square") ? Qt::SquareCap
                                                       : Qt::FlatCap;
    m_state.mark(CanvasState::LineCap);
}

QString Draw2D::lineJoin() const
{
    switch (m_state.lineJoin) {
    case Qt::RoundJoin: return QStringLiteral("round");
    case Qt::BevelJoin: return QStringLiteral("bevel");
    default: return QStringLiteral("miter");
    }
}

void Draw2D::setLineJoin(const QString &join)
{
    // Text other than "round" or "bevel" gives the miter join.
    m_state.lineJoin = join == QLatin1String("round")   ? Qt::RoundJoin
                       : join == QLatin1String("bevel") ? Qt::BevelJoin
                                                        : Qt::MiterJoin;
    m_state.mark(CanvasState::LineJoin);
}

void Draw2D::setMiterLimit(qreal limit)
{
    m_state.miterLimit = limit;
    m_state.mark(CanvasState::MiterLimit);
}

void Draw2D::setShadowOffsetX(qreal x)
{
    m_state.shadowOffsetX = x;
    m_state.mark(CanvasState::ShadowOffsetX);
}

void Draw2D::setShadowOffsetY(qreal y)
{
    m_state.shadowOffsetY = y;
    m_state.mark(CanvasState::ShadowOffsetY);
}

void Draw2D::setShadowBlur(qreal blur)
{
    m_state.shadowBlur = blur;
    m_state.mark(CanvasState::ShadowBlur);
}

void Draw2D::setShadowColor(const QString &color)
{
    m_state.shadowColor = CanvasColor::parse(color);
    m_state.mark(CanvasState::ShadowColor);
}

void Draw2D::setFontWeight(int weight)
{
    // QFont's own scale from 0 to 99 applies, where 50 is normal and 75 is bold, not the CSS one
    // from 100 to 900.
    m_state.font.setWeight(weight);
    m_state.mark(CanvasState::Font);
}

void Draw2D::setFontItalic(bool italic)
{
    m_state.font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    m_state.mark(CanvasState::Font);
}

void Draw2D::setFontFamily(const QString &family)
{
    m_state.font.setFamily(family);
    m_state.mark(CanvasState::Font);
}

void Draw2D::setTextAlign(int flags)
{
    // Qt alignment and text flags, handed unchanged to QPainter::drawText.
    m_state.textAlign = flags;
    m_state.mark(CanvasState::TextAlign);
}

void Draw2D::save()
{
    // Copies the whole state, manualUpdate included, so restore also brings back whether drawing
    // was being held. The current path is not part of it.
    m_saved.append(m_state);
}

void Draw2D::restore()
{
    // A restore without a matching save is ignored.
    if (m_saved.isEmpty())
        return;
    m_state = m_saved.takeLast();
    // The flags in the copy date from the save and say nothing about what an open painter holds
    // now, so the parts are marked to be sent again.
    m_state.changed = CanvasState::AllParts;
}

// ---- transforms and gradients ---------------------------------------------------------------

void Draw2D::scale(qreal x, qreal y)
{
    // The new step acts on points before the existing matrix. After translate(10, 0), scale(2, 2)
    // takes x = 5 to 2 * 5 + 10 = 20; in the other order it would be 2 * (5 + 10) = 30.
    m_state.matrix.scale(x, y);
    m_state.mark(CanvasState::Matrix);
}

void Draw2D::rotate(qreal angle)
{
    // With y pointing down, a positive angle turns clockwise on screen: pi / 2 becomes 90 and
    // takes (1, 0) to (0, 1).
    m_state.matrix.rotate(degrees(angle));
    m_state.mark(CanvasState::Matrix);
}

void Draw2D::translate(qreal x, qreal y)
{
    m_state.matrix.translate(x, y);
    m_state.mark(CanvasState::Matrix);
}

void Draw2D::transform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy)
{
    // The given matrix maps points first, then the existing one, as scale,
    // rotate and translate do and as a browser canvas does.
    m_state.matrix = QTransform(m11, m12, m21, m22, dx, dy) * m_state.matrix;
    m_state.mark(CanvasState::Matrix);
}

void Draw2D::setTransform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy)
{
    // Drops the earlier matrix altogether. Points already in m_path keep the places they were
    // given under it.
    m_state.matrix = QTransform(m11, m12, m21, m22, dx, dy);
    m_state.mark(CanvasState::Matrix);
}

CanvasGradient Draw2D::createLinearGradient(qreal x0, qreal y0, qreal x1, qreal y1)
{
    return CanvasGradient::linear(QPointF(x0, y0), QPointF(x1, y1));
}

CanvasGradient Draw2D::createRadialGradient(qreal x0, qreal y0, qreal r0, qreal x1, qreal y1, qreal r1)
{
    return CanvasGradient::radial(QPointF(x1, y1), r0 + r1, QPointF(x0, y0));
}

// ---- paths ----------------------------------------------------------------------------------

void Draw2D::beginPath()
{
    // Only this empties the path. Filling, stroking and clipping leave it alone, so a fill
    // followed by a stroke works on the same outline.
    m_path = QPainterPath();
}

void Draw2D::closePath()
{
    m_path.closeSubpath();
}

void Draw2D::moveTo(qreal x, qreal y)
{
    // Mapped now, not when drawn: after translate(10, 0), moveTo(0, 0) stores (10, 0), and a later
    // change of matrix does not move it.
    m_path.moveTo(m_state.matrix.map(QPointF(x, y)));
}

void Draw2D::lineTo(qreal x, qreal y)
{
    m_path.lineTo(m_state.matrix.map(QPointF(x, y)));
}

void Draw2D::quadraticCurveTo(qreal cpx, qreal cpy, qreal x, qreal y)
{
    // Mapping the control points gives the same curve as mapping the finished curve, because the
    // matrix is affine.
    m_path.quadTo(m_state.matrix.map(QPointF(cpx, cpy)), m_state.matrix.map(QPointF(x, y)));
}

void Draw2D::bezierCurveTo(qreal cp1x, qreal cp1y, qreal cp2x, qreal cp2y, qreal x, qreal y)
{
    m_path.cubicTo(m_state.matrix.map(QPointF(cp1x, cp1y)), m_state.matrix.map(QPointF(cp2x, cp2y)),
                   m_state.matrix.map(QPointF(x, y)));
}

void Draw2D::arcTo(qreal x1, qreal y1, qreal x2, qreal y2, qreal radius)
{
    const QPointF p1 = m_state.matrix.map(QPointF(x1, y1));
    const QPointF p2 = m_state.matrix.map(QPointF(x2, y2));
    m_path.arcTo(QRectF(p1, QSizeF(p2.x() - p1.x(), p2.y() - p1.y())), radius, 90);
}

void Draw2D::rect(qreal x, qreal y, qreal w, qreal h)
{
    // Built apart and mapped as a path, since under a rotation or shear the result is no longer an
    // upright rectangle that addRect could take.
    QPainterPath added;
    added.addRect(x, y, w, h);
    m_path.addPath(m_state.matrix.map(added));
}

void Draw2D::arc(qreal x, qreal y, qreal radius, qreal startAngle, qreal endAngle, bool anticlockwise)
{
    // The picture's y axis points down while the painter's arc angles turn
    // counter-clockwise.
    startAngle = -startAngle;
    // Negating both angles swaps the direction too. A clockwise script arc from 0 to pi / 2
    // becomes sa = 0, ea = -90 and a span of -90, which arcTo sweeps clockwise.
    endAngle = -endAngle;
    anticlockwise = !anticlockwise;
    const qreal sa = degrees(startAngle);
    const qreal ea = degrees(endAngle);
    // Starts as the whole turn needed when the end lies behind the start in the chosen direction.
    // Clockwise from 3 pi / 2 to pi / 2 gives sa = -270 and ea = -90, so span is -360, and adding
    // 180 leaves -180.
    qreal span = 0;
    if (!anticlockwise && ea < sa)
        span = 360;
    else if (anticlockwise && sa < ea)
        span = -360;
    // A sweep that comes back to its start is a full circle, not nothing.
    const bool fullCircle = qFuzzyCompare(span + (ea - sa) + 1, 1.0) && qFuzzyCompare(qAbs(span), 360.0);
    // Anticlockwise from 0 to 2 pi gives span = 360 and ea - sa = -360; adding them would leave 0,
    // so 360 is kept. The 1 in the test is there because qFuzzyCompare does not work against zero.
    // Equal angles have span 0 and still draw no arc.
    if (!fullCircle)
        span += ea - sa;
    // The angle is already negated, so subtracting its sine moves down the picture: a script angle
    // of pi / 2 starts at (x, y + radius). Moving there first begins a new subpath; arcTo alone
    // would draw a line from the current point.
    const QPointF start(x + radius * qCos(startAngle), y - radius * qSin(startAngle));
    const QRectF square(x - radius, y - radius, 2 * radius, 2 * radius);
    if (m_state.matrix.type() <= QTransform::TxTranslate) {
        // A shift moves the circle whole: no path of its own to map.
        const QPointF shift(m_state.matrix.dx(), m_state.matrix.dy());
        m_path.moveTo(start + shift);
        m_path.arcTo(square.translated(shift), sa, span);
        return;
    }
    // Scaling, rotating or shearing may turn the circle into a tilted ellipse, which arcTo cannot
    // describe, so the arc is built plain and then mapped.
    QPainterPath added;
    added.moveTo(start);
    added.arcTo(square, sa, span);
    m_path.addPath(m_state.matrix.map(added));
}

void Draw2D::clip()
{
    // A copy in picture coordinates, taking the place of the earlier clip path; later changes to
    // m_path do not reach it.
    m_state.clipPath = m_path;
    m_state.mark(CanvasState::Clip);
}

bool Draw2D::isPointInPath(qreal x, qreal y) const
{
    // The point is taken in picture coordinates, like the stored path, so the current matrix is
    // not applied to it.
    return m_path.contains(QPointF(x, y));
}

// ---- drawing --------------------------------------------------------------------------------

void Draw2D::clearRect(qreal x, qreal y, qreal w, qreal h)
{
    preparePainter();
    if (m_painter.isActive()) {
        m_painter.save();
        m_painter.setTransform(m_state.matrix);
        // Painting a transparent colour in source-over would change nothing; Source mode replaces
        // the pixels instead. The restore below brings back the script's mode.
        m_painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_painter.fillRect(QRectF(x, y, w, h), Qt::transparent);
        m_painter.restore();
    }
    finishOperation();
}

void Draw2D::fillRect(qreal x, qreal y, qreal w, qreal h)
{
    preparePainter();
    if (m_painter.isActive()) {
        // The matrix must not outlast this call: fill paints m_path, which is already mapped, and
        // would apply it twice.
        m_painter.save();
        m_painter.setTransform(m_state.matrix);
        m_painter.fillRect(QRectF(x, y, w, h), m_painter.brush());
        m_painter.restore();
    }
    finishOperation();
}

void Draw2D::strokeRect(qreal x, qreal y, qreal w, qreal h)
{
    preparePainter();
    if (m_painter.isActive()) {
        m_painter.save();
        m_painter.setTransform(m_state.matrix);
        QPainterPath outline;
        outline.addRect(x, y, w, h);
        // The pen is scaled with the outline: a lineWidth of 2 under scale(3, 3) draws 6 pixels
        // wide.
        m_painter.strokePath(outline, m_painter.pen());
        m_painter.restore();
    }
    finishOperation();
}

void Draw2D::fill()
{
    // Needed first, as it sets the brush read below. Overlapping parts of the path leave holes,
    // because a QPainterPath fills by the odd-even rule by default.
    preparePainter();
    if (m_painter.isActive())
        m_painter.fillPath(m_path, m_painter.brush());
    finishOperation();
}

void Draw2D::stroke()
{
    preparePainter();
    if (m_painter.isActive()) {
        // Drawn back through the matrix so that the pen's width follows it.
        m_painter.save();
        m_painter.setTransform(m_state.matrix);
        // The inverse cancels the matrix for the points but not for the pen. Under scale(2, 2), a
        // stored (10, 10) goes back to (5, 5) and is painted at (10, 10) again, while a width of 3
        // comes out as 6.
        m_painter.strokePath(m_state.matrix.inverted().map(m_path), m_painter.pen());
        m_painter.restore();
    }
    finishOperation();
}

void Draw2D::drawImage(const QImage &image, qreal dx, qreal dy)
{
    // Leaves before the painter is touched, so nothing is published either.
    if (image.isNull())
        return;
    preparePainter();
    if (m_painter.isActive())
        m_painter.drawImage(QPointF(dx, dy), image);
    finishOperation();
}

void Draw2D::drawImage(const QImage &image, qreal dx, qreal dy, qreal dw, qreal dh)
{
    if (image.isNull())
        return;
    preparePainter();
    // The target is rounded to whole pixels: dx = 1.6 draws at 2.
    if (m_painter.isActive())
        m_painter.drawImage(QRect(qRound(dx), qRound(dy), qRound(dw), qRound(dh)), image);
    finishOperation();
}

void Draw2D::drawImage(const QImage &image, qreal sx, qreal sy, qreal sw, qreal sh, qreal dx, qreal dy, qreal dw,
                       qreal dh)
{
    if (image.isNull())
        return;
    preparePainter();
    // The source rectangle is in the image's own pixels and is stretched to fill the target.
    if (m_painter.isActive())
        m_painter.drawImage(QRectF(dx, dy, dw, dh), image, QRectF(sx, sy, sw, sh));
    finishOperation();
}

void Draw2D::drawText(qreal x, qreal y, qreal w, qreal h, const QString &text)
{
    preparePainter();
    if (m_painter.isActive()) {
        // Set on each call, so font changes need no flag to reach the painter. The text takes the
        // pen's colour, which is the stroke style.
        m_painter.setFont(m_state.font);
        m_painter.drawText(QRect(int(x), int(y), int(w), int(h)), m_state.textAlign, text);
    }
    finishOperation();
}

void Draw2D::doUpdate()
{
    // The painter has to let go of m_picture before it is handed over. The next drawing call opens
    // a fresh painter and sends it the state again.
    if (m_painter.isActive())
        m_painter.end();
    if (m_frame && m_frame->publish(m_picture))
        emit changed();
}

void Draw2D::finishOperation()
{
    if (!m_state.manualUpdate)
        doUpdate();
}

void Draw2D::resizeCanvas(const QSize &size)
{
    // m_picture is about to be replaced, and an open painter would still be drawing on the old
    // one.
    if (m_painter.isActive())
        m_painter.end();
    QImage made(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    made.fill(Qt::transparent);
    // Earlier content is kept unscaled at the top left. The block ends the copying painter before
    // `made` is assigned.
    if (!m_picture.isNull() && !made.isNull()) {
        QPainter copy(&made);
        copy.drawImage(0, 0, m_picture);
    }
    m_picture = made;
    finishOperation();
}

void Draw2D::preparePainter()
{
    // The painter stays closed, which is why the drawing methods test isActive before painting.
    if (m_picture.isNull())
        return;
    // A fresh painter knows nothing of the state and gets it regardless of the flags. The flags
    // matter while manualUpdate keeps a painter open, when only changed parts are sent.
    const bool fresh = !m_painter.isActive();
    if (fresh) {
        m_painter.begin(&m_picture);
        m_painter.setRenderHint(QPainter::Antialiasing);
    }
    if ((fresh || m_state.has(CanvasState::Clip)) && !m_state.clipPath.isEmpty())
        m_painter.setClipPath(m_state.clipPath);
    if (fresh || m_state.has(CanvasState::FillBrush))
        m_painter.setBrush(m_state.fillBrush);
    if (fresh || m_state.has(CanvasState::Alpha))
        m_painter.setOpacity(m_state.globalAlpha);
    if (fresh || m_state.has(CanvasState::CompositionMode))
        m_painter.setCompositionMode(m_state.compositionMode);
    // The painter takes brush, width, cap, join and miter limit as one QPen, so a change in one of
    // them rebuilds it.
    if (fresh || m_state.has(CanvasState::PenParts))
        applyPen();
    // The font is taken by drawText itself: only text uses it.
    m_state.changed = 0;
}

void Draw2D::applyPen()
{
    // A width of 0 makes a cosmetic pen, which stays one pixel wide under any matrix.
    QPen pen(m_state.strokeBrush, m_state.lineWidth, Qt::SolidLine, m_state.lineCap, m_state.lineJoin);
    pen.setMiterLimit(m_state.miterLimit);
    m_painter.setPen(pen);
}
