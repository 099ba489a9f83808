#ifndef SEVENSEGMENTGLYPHS_H
#define SEVENSEGMENTGLYPHS_H

#include <QColor>
#include <QLine>
#include <QPainterPath>
#include <QPoint>
#include <QVector>

#include <array>

// The seven-segment glyphs of the numeric field, shaped as Qt's QLCDNumber
// shapes its segments (digit space 1, decimal point inside the cell): per
// character one filled path and the list of its light and dark edge lines,
// built once per segment length and reused by every paint.
class SevenSegmentGlyphs
{
public:
    struct Edge
    {
        QColor color;
        QLine line;
    };

    // The glyph number of a character (29: drawn empty).
    static int glyphOf(QChar character);
    // The segments of a glyph (0 top, 1 upper left, 2 upper right, 3
    // middle, 4 lower left, 5 lower right, 6 bottom, 7 point, 8 and 9 colon).
    static QVector<int> segmentsOf(int glyph);

    // Builds every glyph of the character set at `origin` with segments of
    // `segmentLength` pixels, edges in `light` and `dark`.
    void rebuild(int segmentLength, const QPoint &origin, const QColor &light, const QColor &dark);
    // Whether the Latin-1 code has a glyph (a space, "+", "x" have none).
    bool has(uchar code) const { return m_built[code]; }
    const QPainterPath &path(uchar code) const { return m_paths[code]; }
    const QVector<Edge> &edges(uchar code) const { return m_edges[code]; }

private:
    void addSegment(int segment, const QPoint &origin, int s, QPainterPath *path, QVector<Edge> *edges,
                    const QColor &light, const QColor &dark) const;

    std::array<bool, 256> m_built {};
    std::array<QPainterPath, 256> m_paths;
    std::array<QVector<Edge>, 256> m_edges;
};

#endif
