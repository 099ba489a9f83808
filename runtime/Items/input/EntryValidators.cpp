/*
 * Builds each validator at its first request and hands out the same object afterwards. All of them
 * sit in one static structure, which release() empties; the locale name is kept apart and survives
 * that. Pointers handed out earlier are dead after release().
 */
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
    QRegularExpressionValidator *dateTime = nullptr;
    QRegularExpressionValidator *date = nullptr;
    QRegularExpressionValidator *time = nullptr;
};

// Four alternatives: months of 31 days, days up to 30 in any month but February, February up to
// 28, and 29 February in leap years. So 2024-2-29 and 2000-02-29 pass, while 2023-02-29 and
// 1900-02-29 do not.
#define PANEL_DATE_PART                                                                                    \
    "((((1[6-9]|[2-9]\\d)\\d{2})-(0?[13578]|1[02])-(0?[1-9]|[12]\\d|3[01]))|"                              \
    "(((1[6-9]|[2-9]\\d)\\d{2})-(0?[13456789]|1[012])-(0?[1-9]|[12]\\d|30))|"                              \
    "(((1[6-9]|[2-9]\\d)\\d{2})-0?2-(0?[1-9]|1\\d|2[0-8]))|"                                              \
    "(((1[6-9]|[2-9]\\d)(0[48]|[2468][048]|[13579][26])|((16|[2468][048]|[3579][26])00))-0?2-29))"
#define PANEL_TIME_PART "(20|21|22|23|[0-1]?\\d):[0-5]?\\d:[0-5]?\\d"

QString &locale()
{
    static QString name = QStringLiteral("en_US");
    return name;
}

Validators &shared()
{
    static Validators validators;
    return validators;
}

// The slot is taken by reference so that the new object is stored in the shared structure. The
// pattern counts only at the first call. The validator gets no parent, so release() has to delete
// it.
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

QValidator *dateTime()
{
    return get(shared().dateTime, "^(" PANEL_DATE_PART ") " PANEL_TIME_PART "$");
}

QValidator *date()
{
    return get(shared().date, "^(" PANEL_DATE_PART ")$");
}

QValidator *time()
{
    return get(shared().time, "^" PANEL_TIME_PART "$");
}

QString localeName()
{
    return locale();
}

void setLocaleName(const QString &name)
{
    locale() = name;
}

void release()
{
    Validators &v = shared();
    delete v.hexadecimal;
    delete v.binary;
    delete v.unsignedDecimal;
    delete v.signedDecimal;
    delete v.bcdLetters;
    delete v.dateTime;
    delete v.date;
    delete v.time;
    // Back to null pointers, so the next request builds a validator again.
    v = Validators();
}

} // namespace EntryValidators
