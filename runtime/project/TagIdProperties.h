#ifndef TAGIDPROPERTIES_H
#define TAGIDPROPERTIES_H

#include <QStringList>

// The item property names that hold tag ids, shared by the runtime's tag
// bindings and the project builder (which lists a screen's tags from them).
namespace TagIdProperties {

// The 85 names, in their fixed order.
const QStringList &names();
// The 14 of them that are only stored, never bound to a tag.
QStringList exclusions();
// The names that bind: names() without the exclusions, in the same order.
QStringList bound();

} // namespace TagIdProperties

#endif
