#ifndef CODETEXT_H
#define CODETEXT_H

#include <QString>
#include <QVariant>

// The text a code item encodes for a tag value: a date-time tag's value as
// "yyyy-MM-dd hh:mm:ss" (empty when it is no valid date-time), any other
// value's text form.
namespace CodeText {

QString of(const QVariant &value, int tagId);

} // namespace CodeText

#endif
