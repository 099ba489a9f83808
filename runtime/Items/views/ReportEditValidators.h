#ifndef REPORTEDITVALIDATORS_H
#define REPORTEDITVALIDATORS_H

#include <QValidator>

class QRegularExpressionValidator;

// The validator the report's cell editor takes for a tag of that data type:
// null for a type without one. The caller owns it.
QValidator *reportEditValidator(int dataType, QObject *parent);
// A whole date and time: year 1600-9999, month and day of one or two digits
// valid for the month ("-", "." or "/" before each), 29 February only of a
// leap year with "-", then hour, minute and second.
QRegularExpressionValidator *reportDateTimeValidator(QObject *parent);

#endif
