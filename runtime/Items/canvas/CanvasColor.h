#ifndef CANVASCOLOR_H
#define CANVASCOLOR_H

#include <QColor>
#include <QString>
#include <QVector>

// Colours as scripts write them on a canvas: "rgba(r, g, b, a)" with a from
// 0 to 1, "rgb(r, g, b)" clamped to 0..255, else a colour name or #hex.
namespace CanvasColor {

QColor parse(const QString &text);
// The numbers of a list such as "1, 2.5, -3)" from `at` on, up to the first
// character that is no part of one.
QVector<double> readNumberList(const QString &text, int at);

} // namespace CanvasColor

#endif
