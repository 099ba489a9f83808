#ifndef TAGFUNCTIONTARGET_H
#define TAGFUNCTIONTARGET_H

#include <QString>

// The tag an event's system function writes (SetBit, InvertBitInTag,
// SetValue, IncreaseValue and the like: their first argument). The item
// whose event calls the function shows that tag as it shows a bound one:
// the screen polls it, its outage marks the item and a press during the
// outage is refused.
class TagFunctionTarget
{
public:
    TagFunctionTarget() = delete;

    // The tag id `function` writes with `arguments`; -1 for a function that
    // writes no tag of its first argument.
    static int writtenTag(const QString &function, const QString &arguments);
};

#endif
