/*
 * Finds the tag a system function writes by matching the exact, case-sensitive function name
 * against a fixed list and then parsing the first comma-separated argument.
 */
#include "TagFunctionTarget.h"

namespace {

const char *const kWritingFunctions[] = {
    "SetBit",       "ResetBit",      "InvertBit",     "SetBitInTag",   "ResetBitInTag",        "InvertBitInTag",
    "SetValue",     "IncreaseValue", "DecreaseValue", "LinearScaling", "InverseLinearScaling", "Random",
};

bool writesFirstArgument(const QString &function)
{
    for (const char *name : kWritingFunctions) {
        if (function == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

int TagFunctionTarget::writtenTag(const QString &function, const QString &arguments)
{
    if (!writesFirstArgument(function))
        return -1;
    bool ok = false;
    // For SetValue, "12, 5" gives 12; an empty, non-numeric or negative first argument gives -1.
    const int tagId = arguments.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok, 10);
    return ok && tagId >= 0 ? tagId : -1;
}
