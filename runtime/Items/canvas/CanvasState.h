#ifndef CANVASSTATE_H
#define CANVASSTATE_H

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

// The drawing state of a script canvas that save() and restore() keep: the
// matrix, clip, brushes, line and text settings. The changed set names what
// the painter has not been given yet.
struct CanvasState
{
    enum Part : quint32 {
        Matrix = 1u << 0,
        Clip = 1u << 1,
        StrokeBrush = 1u << 2,
        FillBrush = 1u << 3,
        Alpha = 1u << 4,
        LineWidth = 1u << 5,
        LineCap = 1u << 6,
        LineJoin = 1u << 7,
        MiterLimit = 1u << 8,
        ShadowOffsetX = 1u << 9,
        ShadowOffsetY = 1u << 10,
        ShadowBlur = 1u << 11,
        ShadowColor = 1u << 12,
        CompositionMode = 1u << 13,
        Font = 1u << 14,
        TextAlign = 1u << 15,
        AllParts = (1u << 16) - 1,
        PenParts = StrokeBrush | LineWidth | LineCap | LineJoin | MiterLimit
    };

    QTransform matrix;
    QPainterPath clipPath;
    QBrush strokeBrush { Qt::black };
    QBrush fillBrush { Qt::black };
    qreal globalAlpha = 1.0;
    qreal lineWidth = 1.0;
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
    qreal miterLimit = 10;
    qreal shadowOffsetX = 0;
    qreal shadowOffsetY = 0;
    qreal shadowBlur = 0;
    QColor shadowColor { QRgb(0xff000000) };
    QPainter::CompositionMode compositionMode = QPainter::CompositionMode_SourceOver;
    QFont font;
    int textAlign = Qt::AlignLeft;
    quint32 changed = AllParts;
    bool manualUpdate = false;

    void mark(Part part) { changed |= part; }
    bool has(quint32 parts) const { return (changed & parts) != 0; }
};

#endif
