#ifndef DRAW2D_H
#define DRAW2D_H

#include "CanvasGradient.h"
#include "CanvasState.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QScriptValue>
#include <QVariant>
#include <QVector>

#include <memory>

class CanvasFrame;
class QScriptEngine;

// What draw2d() of a canvas item hands to the calling script thread: the
// shared frame; the script engine turns it into the item's Draw2D.
struct CanvasHandle
{
    std::shared_ptr<CanvasFrame> frame;
};
Q_DECLARE_METATYPE(CanvasHandle)

// The 2D drawing context of a canvas item, in the vocabulary of a browser
// canvas: paths, transforms, gradients, composition, caps and joins, CSS-like
// colours, a saved-state stack and text. It lives in the thread of the script
// engine that first asked for it and draws there into a picture of its own;
// every drawing operation publishes the picture to the item (unless
// manualUpdate holds it until doUpdate()).
class Draw2D : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal globalAlpha READ globalAlpha WRITE setGlobalAlpha)
    Q_PROPERTY(QString globalCompositeOperation READ globalCompositeOperation WRITE setGlobalCompositeOperation)
    Q_PROPERTY(QVariant strokeStyle READ strokeStyle WRITE setStrokeStyle)
    Q_PROPERTY(QVariant fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(QString lineCap READ lineCap WRITE setLineCap)
    Q_PROPERTY(QString lineJoin READ lineJoin WRITE setLineJoin)
    Q_PROPERTY(qreal miterLimit READ miterLimit WRITE setMiterLimit)
    Q_PROPERTY(qreal shadowOffsetX READ shadowOffsetX WRITE setShadowOffsetX)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur WRITE setShadowBlur)
    Q_PROPERTY(QString shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QVariant textColor READ strokeStyle WRITE setStrokeStyle)
    Q_PROPERTY(int fontWeight READ fontWeight WRITE setFontWeight)
    Q_PROPERTY(bool fontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily)
    Q_PROPERTY(int textAlign READ textAlign WRITE setTextAlign)
    Q_PROPERTY(int manualUpdate READ manualUpdate WRITE setManualUpdate)

public:
    // Draws for `frame`, at its size.
    explicit Draw2D(std::shared_ptr<CanvasFrame> frame, QObject *parent = nullptr);
    ~Draw2D() override;

    // The script value of the context behind `handle` for `engine`, made in
    // the engine's thread on the first call (the engine becomes its parent);
    // undefined when the item is gone or another engine's thread draws on it.
    static QScriptValue toScriptValue(QScriptEngine *engine, const CanvasHandle &handle);
    static void fromScriptValue(const QScriptValue &value, CanvasHandle &handle);
    // Lets `engine` turn handles into contexts; once per engine.
    static void registerWith(QScriptEngine *engine);

    // The names read from globalCompositeOperation, by painter mode number.
    static QString compositionName(QPainter::CompositionMode mode);

    qreal globalAlpha() const { return m_state.globalAlpha; }
    void setGlobalAlpha(qreal alpha);
    QString globalCompositeOperation() const { return compositionName(m_state.compositionMode); }
    void setGlobalCompositeOperation(const QString &name);
    QVariant strokeStyle() const { return QVariant::fromValue(m_state.strokeBrush); }
    void setStrokeStyle(const QVariant &style);
    QVariant fillStyle() const { return QVariant::fromValue(m_state.fillBrush); }
    void setFillStyle(const QVariant &style);
    qreal lineWidth() const { return m_state.lineWidth; }
    void setLineWidth(qreal width);
    QString lineCap() const;
    void setLineCap(const QString &cap);
    QString lineJoin() const;
    void setLineJoin(const QString &join);
    qreal miterLimit() const { return m_state.miterLimit; }
    void setMiterLimit(qreal limit);
    qreal shadowOffsetX() const { return m_state.shadowOffsetX; }
    void setShadowOffsetX(qreal x);
    qreal shadowOffsetY() const { return m_state.shadowOffsetY; }
    void setShadowOffsetY(qreal y);
    qreal shadowBlur() const { return m_state.shadowBlur; }
    void setShadowBlur(qreal blur);
    QString shadowColor() const { return m_state.shadowColor.name(); }
    void setShadowColor(const QString &color);
    int fontSize() const { return m_state.font.pointSize(); }
    void setFontSize(int size) { m_state.font.setPointSize(size); }
    int fontWeight() const { return m_state.font.weight(); }
    void setFontWeight(int weight);
    bool fontItalic() const { return m_state.font.style() != QFont::StyleNormal; }
    void setFontItalic(bool italic);
    QString fontFamily() const { return m_state.font.family(); }
    void setFontFamily(const QString &family);
    int textAlign() const { return m_state.textAlign; }
    void setTextAlign(int flags);
    int manualUpdate() const { return m_state.manualUpdate ? 1 : 0; }
    void setManualUpdate(int on) { m_state.manualUpdate = on != 0; }

    // For native callers: scripts have no image type to pass.
    void drawImage(const QImage &image, qreal dx, qreal dy);
    void drawImage(const QImage &image, qreal dx, qreal dy, qreal dw, qreal dh);
    void drawImage(const QImage &image, qreal sx, qreal sy, qreal sw, qreal sh, qreal dx, qreal dy, qreal dw,
                   qreal dh);

    // The state and the current path, for tests.
    const CanvasState &state() const { return m_state; }
    QPainterPath currentPath() const { return m_path; }
    QImage picture() const { return m_picture; }

public slots:
    void save();
    void restore();
    void scale(qreal x, qreal y);
    void rotate(qreal angle);
    void translate(qreal x, qreal y);
    void transform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy);
    void setTransform(qreal m11, qreal m12, qreal m21, qreal m22, qreal dx, qreal dy);
    CanvasGradient createLinearGradient(qreal x0, qreal y0, qreal x1, qreal y1);
    CanvasGradient createRadialGradient(qreal x0, qreal y0, qreal r0, qreal x1, qreal y1, qreal r1);
    int width() const { return m_picture.width(); }
    int height() const { return m_picture.height(); }
    void clearRect(qreal x, qreal y, qreal w, qreal h);
    void fillRect(qreal x, qreal y, qreal w, qreal h);
    void strokeRect(qreal x, qreal y, qreal w, qreal h);
    void beginPath();
    void closePath();
    void moveTo(qreal x, qreal y);
    void lineTo(qreal x, qreal y);
    void quadraticCurveTo(qreal cpx, qreal cpy, qreal x, qreal y);
    void bezierCurveTo(qreal cp1x, qreal cp1y, qreal cp2x, qreal cp2y, qreal x, qreal y);
    void arcTo(qreal x1, qreal y1, qreal x2, qreal y2, qreal radius);
    void rect(qreal x, qreal y, qreal w, qreal h);
    void arc(qreal x, qreal y, qreal radius, qreal startAngle, qreal endAngle, bool anticlockwise);
    void fill();
    void stroke();
    void clip();
    bool isPointInPath(qreal x, qreal y) const;
    void drawText(qreal x, qreal y, qreal w, qreal h, const QString &text);
    void doUpdate();

signals:
    // A frame was published while none waited for the item.
    void changed();

private:
    void resizeCanvas(const QSize &size);
    void preparePainter();
    void applyPen();
    // Ends a drawing operation: publishes unless held for doUpdate().
    void finishOperation();
    QBrush brushOf(const QVariant &style) const;

    std::shared_ptr<CanvasFrame> m_frame;
    QImage m_picture;
    QPainter m_painter;
    QPainterPath m_path;
    CanvasState m_state;
    QVector<CanvasState> m_saved;
};

#endif
