/*
 * Turns an event's text into the source of one script call. build() splits the text through
 * ArgumentText, copies constant fields as they stand and sends each tag's value through literal(),
 * which writes booleans and finite numbers bare and passes everything else to quoted().
 */
#include "ScriptCall.h"

#include "ArgumentText.h"

#include <QLocale>

#include <cmath>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and infinity are refused here, so literal() hands them on as quoted text.
        return std::isfinite(value.toDouble());
    default:
        return false;
    }
}

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\'))
            out.append(QLatin1String("\\\\"));
        else if (c == QLatin1Char('"'))
            out.append(QLatin1String("\\\""));
        else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
            out.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

} // namespace

QString ScriptCall::literal(const QVariant &value)
{
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber(value)) {
        // The shortest digits that read back as the same double: 0.1 stays 0.1.
        if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return value.toString();
    }
    return quoted(value.toString());
}

QString ScriptCall::build(const QString &text, const TagValue &tagValue, QString *name)
{
    const ArgumentText args(text);
    *name = args.field(0);
    QString call = *name + QLatin1Char('(');
    // Field 0 is the name, so arguments start at 1.
    for (int i = 1; i < args.count(); ++i) {
        if (i > 1)
            call.append(QLatin1Char(','));
        call.append(args.isTagReference(i) ? literal(tagValue(args.referencedTagId(i))) : args.field(i));
    }
    call.append(QLatin1String(");"));
    return call;
}
