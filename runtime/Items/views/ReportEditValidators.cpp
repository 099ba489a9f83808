/*
 * Creates input validators for report edits: integer or floating-point bounds chosen by a data
 * type number, or a regular expression for a date and time. The caller gets an object parented to
 * the QObject it passes in, or null when the type has no validator.
 */
#include "ReportEditValidators.h"
#include "QLongLongValidator.h"

#include <QDoubleValidator>
#include <QRegularExpressionValidator>

QRegularExpressionValidator *reportDateTimeValidator(QObject *parent)
{
    // Matches 1600 to 9999.
    const QString year = QStringLiteral("(1[6-9]|[2-9][0-9])[0-9]{2}");
    const QString sep = QStringLiteral("[-./]");
    const QString days31 = QStringLiteral("(0?[13578]|1[02])") + sep + QStringLiteral("(0?[1-9]|[12][0-9]|3[01])");
    const QString days30 = QStringLiteral("(0?[469]|11)") + sep + QStringLiteral("(0?[1-9]|[12][0-9]|30)");
    const QString february = QStringLiteral("0?2") + sep + QStringLiteral("(0?[1-9]|1[0-9]|2[0-8])");
    // Years with a 29 February: the last two digits divisible by 4 but not 00, or a century
    // divisible by 400. 2024 and 2000 match, 1900 does not.
    const QString leapYear = QStringLiteral(
        "((1[6-9]|[2-9][0-9])(0[48]|[2468][048]|[13579][26])|(16|[2468][048]|[3579][26])00)");
    // The outer brackets make the time apply to both date forms, the ordinary days and 29
    // February.
    const QString date = QStringLiteral("(") + year + sep + QStringLiteral("(") + days31 + QStringLiteral("|")
        + days30 + QStringLiteral("|") + february + QStringLiteral(")|") + leapYear + QStringLiteral("-0?2-29)");
    // Leading zeros are optional: 7:5:9 matches, 24:00:00 does not.
    const QString time = QStringLiteral("([01]?[0-9]|2[0-3]):[0-5]?[0-9]:[0-5]?[0-9]");
    return new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(date + QStringLiteral(" ") + time)), parent);
}

QValidator *reportEditValidator(int dataType, QObject *parent)
{
    // Cases 1 to 6 are the signed and unsigned ranges of 8, 16 and 32 bits.
    switch (dataType) {
    case 1: return new QLongLongValidator(-128, 127, parent);
    case 2: return new QLongLongValidator(0, 255, parent);
    case 3: return new QLongLongValidator(-32768, 32767, parent);
    case 4: return new QLongLongValidator(0, 65535, parent);
    case 5: return new QLongLongValidator(-2147483648LL, 2147483647LL, parent);
    case 6: return new QLongLongValidator(0, 4294967295LL, parent);
    case 7: return new QDoubleValidator(-3.402823e+38, 3.402823e+38, 1000, parent);
    case 8: return new QDoubleValidator(-1.7976931348623e+308, 1.7976931348623e+308, 1000, parent);
    case 9: return new QLongLongValidator(0, 1, parent);
    case 11: return reportDateTimeValidator(parent);
    case 12: return new QLongLongValidator(0, 9990000, parent);
    case 15: return new QLongLongValidator(-154325790816159LL, 154325790816159LL, parent);
    case 16: return new QLongLongValidator(0, 154325790816159LL, parent);
    default: return nullptr;
    }
}
