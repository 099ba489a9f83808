#ifndef ENTRYVALIDATORS_H
#define ENTRYVALIDATORS_H

class QRegularExpression;
class QString;
class QValidator;

// The fixed validators of operator entries, shared by every input field:
// built on first use, freed by LineEditItem::releaseSharedObjects. The date
// and time entries add theirs here.
namespace EntryValidators {

QValidator *hexadecimal();       // "[0-9A-Fa-f]{1,32}"
QValidator *binary();            // "[0-1]{1,32}"
QValidator *unsignedDecimal();   // "[0-9]+"; also the check for BCD digits
QValidator *signedDecimal();     // "[+-]?[0-9]+"
// "[ABCDEF]": the letters that make a BCD text no number.
const QRegularExpression &bcdLetters();
// "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd" and "hh:mm:ss" with real calendar days
// (years 1600 to 9999, 29 February in leap years only), leading zeros optional.
QValidator *dateTime();
QValidator *date();
QValidator *time();
// The default locale of the date and time fields ("en_US"), replaced when
// the language changes.
QString localeName();
void setLocaleName(const QString &name);

void release();

} // namespace EntryValidators

#endif
