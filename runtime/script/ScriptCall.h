#ifndef SCRIPTCALL_H
#define SCRIPTCALL_H

#include <QString>
#include <QVariant>

#include <functional>

// The call that runs a script function for an event: "pump,1,12%1" becomes
// "pump(1,17);" when tag 12 holds 17. Constant fields are the project's own
// text and stay as written; tag values come from outside, so they enter the
// program only as literals: numbers as numbers, anything else as a quoted
// string, so no value can end the call and add code of its own.
class ScriptCall
{
public:
    using TagValue = std::function<QVariant(int tagId)>;

    // The call text; `name` receives the script name (the first field).
    static QString build(const QString &text, const TagValue &tagValue, QString *name);
    // A tag value as a script literal.
    static QString literal(const QVariant &value);
};

#endif
