#ifndef STYLESHEETCOLORS_H
#define STYLESHEETCOLORS_H

#include <QColor>
#include <QString>

// Recolouring of an item's style sheet: the text and background colours the
// rule of one selector declares are replaced, wherever they occur in the
// sheet, by the item's own colours. Input fields and bit buttons use it when
// the project gives them colours of their own.
namespace StyleSheetColors {

// The first rule of `selector` (a case-sensitive regular expression) with a
// non-empty body names the colour texts: "color" the text colour,
// "background-color" or "background" the background (later declarations
// win). Each found text is replaced everywhere by the matching colour's
// "#rrggbb" when that colour is valid; an invalid colour leaves its text.
QString recolour(const QString &sheet, const QString &selector, const QColor &text, const QColor &background);

} // namespace StyleSheetColors

#endif
