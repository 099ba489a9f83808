#ifndef TRENDPOLYLINE_H
#define TRENDPOLYLINE_H

#include <QPolygonF>

class QPainter;

// Curves of many more samples than the plot has pixel columns. A wide pen is
// stroked segment by segment, joins included, so a thick curve of 1,000
// samples on 150 columns costs several times what its pixels need.
namespace TrendPolyline {

// The points of `line` (x running one way) reduced to at most four per pixel
// column: the column's first, lowest, highest and last point, in their order.
// The drawn line covers the same pixels; the lists are reused between calls.
void decimateByColumn(const QPolygonF &line, QPolygonF &out);

// Draws `line` with the painter's pen. A solid pen wider than a pixel on a
// line of more points than twice its columns draws the decimated line as
// separate segments (a dash pattern follows the line's length, which
// decimation would change, so dashed pens draw the line as it is).
void drawPolyline(QPainter &painter, const QPolygonF &line);

} // namespace TrendPolyline

#endif
