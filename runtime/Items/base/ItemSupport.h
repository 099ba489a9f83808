#ifndef ITEMSUPPORT_H
#define ITEMSUPPORT_H

#include <QByteArray>
#include <QFont>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QPainterPath;
class QPen;
class QTextLayout;

// Rules every screen item base shares: repainting only on a shown screen,
// keeping a moved item inside its scene, Qt 4's rounding, the text-line
// layout and the per-language fonts.
namespace ItemSupport {

// False while the item's scene has its "isVisible" property false; an item
// outside any scene always repaints.
bool sceneShowsItem(const QGraphicsItem *item);
// True only while the item's scene has an "isVisible" property that is
// false: items drop tag values then.
bool sceneIsHidden(const QGraphicsItem *item);
// QGraphicsItem::update through the rule above.
void updateIfVisible(QGraphicsItem *item, const QRectF &rect);

// The accepted position for a move of `item` to `proposed`: the proposal
// when the item stays inside the scene rectangle, else the nearest position
// inside (an item wider than the scene ends on its right edge). `bounds` is
// the item's own bounding rectangle.
QPointF keepInsideScene(const QGraphicsItem *item, const QPointF &proposed, const QRectF &bounds);

// The outline `pen` strokes around `path`, with the path itself: what an
// item's shape() gives for hit tests and collisions (a zero-width pen still
// gives the hairline's outline).
QPainterPath strokedShape(const QPainterPath &path, const QPen &pen);

// Qt's fuzzy comparison at the precision of the panel's 32-bit qreal: equal
// when the difference is at most 0.00001 times the smaller magnitude.
bool fuzzyEqual(qreal a, qreal b);
bool fuzzyEqual(const QRectF &a, const QRectF &b);

// Qt 4's qRound of a qreal, which rounds negative halves toward +infinity.
int qt4Round(qreal value);

// Lays the layout out without a line width (one line per paragraph; callers
// turn '\n' into U+2028 first) and returns the rectangle its lines cover.
QRectF layoutTextLines(QTextLayout &layout);

// The per-language fonts of an "i18nFonts" value (a QMap<QString, QFont>
// stream); an empty map for damaged bytes.
QMap<QString, QFont> decodeFonts(const QByteArray &bytes);
QByteArray encodeFonts(const QMap<QString, QFont> &fonts);

// The font of an item for the language in use: its own font for the
// language, else in a scene the language font (templates) or the scene's
// font, else a default font.
QFont languageFont(const QMap<QString, QFont> &fonts, bool isTemplate, const QGraphicsItem *item);

} // namespace ItemSupport

#endif
