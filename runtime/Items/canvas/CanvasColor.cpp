/*
 * Turns colour text from scripts into a QColor. The prefix picks the form, readNumberList collects
 * the numbers behind it, and a wrong count gives an invalid colour; other text goes to QColor's
 * own parser.
 */
#include "CanvasColor.h"

#include <QtGlobal>

namespace CanvasColor {

namespace {

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.');
}

void skipSpace(const QString &text, int *at)
{
    while (*at < text.size() && text.at(*at).isSpace())
        ++*at;
}

void takeDigits(const QString &text, int *at)
{
    while (*at < text.size() && text.at(*at).isDigit())
        ++*at;
}

} // namespace

QVector<double> readNumberList(const QString &text, int at)
{
    QVector<double> numbers;
    skipSpace(text, &at);
    while (at < text.size() && isNumberChar(text.at(at))) {
        const int start = at;
        if (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+'))
            ++at;
        takeDigits(text, &at);
        if (at < text.size() && text.at(at) == QLatin1Char('.'))
            ++at;
        takeDigits(text, &at);
        const QStringRef taken = text.midRef(start, at - start);
        skipSpace(text, &at);
        if (at < text.size() && text.at(at) == QLatin1Char(','))
            ++at;
        numbers.append(taken.toDouble());
        skipSpace(text, &at);
    }
    return numbers;
}

QColor parse(const QString &text)
{
    if (text.startsWith(QLatin1String("rgba("))) {
        const QVector<double> n = readNumberList(text, 5);
        if (n.size() != 4)
            return QColor();
        // Unclamped, as written: out-of-range parts make an invalid colour.
        return QColor(int(n[0]), int(n[1]), int(n[2]), int(n[3] * 255));
    }
    if (text.startsWith(QLatin1String("rgb("))) {
        const QVector<double> n = readNumberList(text, 4);
        if (n.size() != 3)
            return QColor();
        // Clamped before the cut to int, so 300 gives 255 and 12.9 gives 12.
        return QColor(int(qBound(0.0, n[0], 255.0)), int(qBound(0.0, n[1], 255.0)), int(qBound(0.0, n[2], 255.0)));
    }
    return QColor(text);
}

} // namespace CanvasColor
