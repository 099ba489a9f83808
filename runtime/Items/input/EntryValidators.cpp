#include "EntryValidators.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

struct Validators
{
    QRegularExpressionValidator *hexadecimal = nullptr;
    QRegularExpressionValidator *binary = nullptr;
    QRegularExpressionValidator *unsignedDecimal = nullptr;
    QRegularExpressionValidator *signedDecimal = nullptr;
    QRegularExpression *bcdLetters = nullptr;
};

Validators &shared()
{
    static Validators validators;
    return validators;
}

QValidator *get(QRegularExpressionValidator *&slot, const char *pattern)
{
    if (!slot)
        slot = new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)));
    return slot;
}

} // namespace

namespace EntryValidators {

QValidator *hexadecimal()
{
    return get(shared().hexadecimal, "[0-9A-Fa-f]{1,32}");
}

QValidator *binary()
{
    return get(shared().binary, "[0-1]{1,32}");
}

QValidator *unsignedDecimal()
{
    return get(shared().unsignedDecimal, "[0-9]+");
}

QValidator *signedDecimal()
{
    return get(shared().signedDecimal, "[+-]?[0-9]+");
}

const QRegularExpression &bcdLetters()
{
    Validators &v = shared();
    if (!v.bcdLetters)
        v.bcdLetters = new QRegularExpression(QStringLiteral("[ABCDEF]"));
    return *v.bcdLetters;
}

void release()
{
    Validators &v = shared();
    delete v.hexadecimal;
    delete v.binary;
    delete v.unsignedDecimal;
    delete v.signedDecimal;
    delete v.bcdLetters;
    v = Validators();
}

} // namespace EntryValidators
