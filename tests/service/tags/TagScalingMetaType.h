#ifndef TAGSCALINGMETATYPE_H
#define TAGSCALINGMETATYPE_H

#include "TagScaling.h"

#include <QMetaType>

// Declared once for the tag tests: they compile together, and a second
// declaration in one translation unit does not compile.
Q_DECLARE_METATYPE(TagScaling)

#endif
