#ifndef NUMBERFORMAT_H
#define NUMBERFORMAT_H

#include <QString>
#include <QtGlobal>

// The texts of the numeric field: integers and numbers in hexadecimal,
// decimal, binary or BCD form, cut or padded to the field's width as the
// tag's data type asks. `overflow` (optional) tells whether the text is
// longer than the width.
namespace NumberFormat {

enum Mode { Hex = 0, Dec = 1, Bin = 2, BCD = 3 };

QString formatInteger(qint64 value, int mode, int width, bool *overflow, int dataType);
QString formatDouble(int mode, int width, int decimals, bool *overflow, int dataType, bool leadingZero,
                     double value);
// 10 to the power of `decimals`.
double scale(int decimals);
bool isFloatType(int dataType);

} // namespace NumberFormat

#endif
