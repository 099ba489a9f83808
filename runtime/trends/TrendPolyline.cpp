#include "TrendPolyline.h"

#include <QLineF>
#include <QPainter>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>

namespace TrendPolyline {

void decimateByColumn(const QPolygonF &line, QPolygonF &out)
{
    out.clear();
    const int n = line.size();
    if (n == 0)
        return;
    out.reserve(std::min(n, 4 * int(std::abs(line.last().x() - line.first().x()) + 2)));
    int first = 0;
    while (first < n) {
        const double column = std::floor(line.at(first).x());
        int low = first;
        int high = first;
        int last = first;
        for (int i = first + 1; i < n && std::floor(line.at(i).x()) == column; ++i) {
            last = i;
            if (line.at(i).y() < line.at(low).y())
                low = i;
            if (line.at(i).y() > line.at(high).y())
                high = i;
        }
        std::array<int, 4> kept { first, low, high, last };
        std::sort(kept.begin(), kept.end());
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || kept[k] != kept[k - 1])
                out.append(line.at(kept[k]));
        }
        first = last + 1;
    }
}

void drawPolyline(QPainter &painter, const QPolygonF &line)
{
    const double width = painter.pen().widthF();
    const double columns = line.isEmpty() ? 0 : std::abs(line.last().x() - line.first().x()) + 1;
    if (width <= 1 || painter.pen().style() != Qt::SolidLine || line.size() <= 2 * columns) {
        painter.drawPolyline(line);
        return;
    }
    // Scratch lists of the painting thread: a paint allocates nothing once
    // they have grown.
    thread_local QPolygonF points;
    thread_local QVector<QLineF> segments;
    decimateByColumn(line, points);
    // Segments a pixel or two long need no joins: their caps cover the
    // corners, and the stroker's join per vertex is most of a wide line's cost.
    segments.clear();
    segments.reserve(points.size());
    for (int i = 1; i < points.size(); ++i)
        segments.append(QLineF(points.at(i - 1), points.at(i)));
    if (points.size() == 1)
        segments.append(QLineF(points.first(), points.first()));
    painter.drawLines(segments);
}

} // namespace TrendPolyline
