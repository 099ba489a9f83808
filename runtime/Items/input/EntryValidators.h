#ifndef ENTRYVALIDATORS_H
#define ENTRYVALIDATORS_H

class QRegularExpression;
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

void release();

} // namespace EntryValidators

#endif
