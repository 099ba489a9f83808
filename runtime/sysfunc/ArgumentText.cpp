/*
 * Splits an argument text once, at construction, and converts fields to base-10 numbers on demand.
 */
#include "ArgumentText.h"

namespace {

const QLatin1String kReferenceSuffix("%1");

} // namespace

ArgumentText::ArgumentText(const QString &text)
    : m_text(text)
    , m_fields(text.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive))
{
}

int ArgumentText::integer(int index) const
{
    return field(index).toInt(nullptr, 10);
}

uint ArgumentText::unsignedInteger(int index) const
{
    return field(index).toUInt(nullptr, 10);
}

bool ArgumentText::isTagReference(const QString &field)
{
    return field.endsWith(kReferenceSuffix);
}

int ArgumentText::referencedTagId(const QString &field)
{
    // Cuts off the two suffix characters without testing for them, so callers check
    // isTagReference() first: a plain "12" would read 0.
    return field.left(field.size() - 2).toInt(nullptr, 10);
}
