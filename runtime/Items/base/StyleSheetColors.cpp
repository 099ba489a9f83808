/*
 * Finds up to two colour texts in one rule of a sheet by plain text search, then swaps them
 * throughout a copy. Searching and swapping are separate steps, so a selector that matches nothing
 * leaves the sheet unchanged.
 */
#include "StyleSheetColors.h"

#include <QRegularExpression>
#include <QStringList>

namespace StyleSheetColors {

QString recolour(const QString &sheet, const QString &selector, const QColor &text, const QColor &background)
{
    QString textValue;
    QString backgroundValue;
    const QRegularExpression pattern(selector);
    int from = 0;
    while (from <= sheet.size()) {
        const QRegularExpressionMatch found = pattern.match(sheet, from);
        if (!found.hasMatch())
            break;
        // An empty match still counts as one character, so the search moves on and the loop ends.
        const int matchEnd = found.capturedStart() + qMax(1, found.capturedLength());
        const int open = sheet.indexOf(QLatin1Char('{'), matchEnd);
        const int close = open < 0 ? -1 : sheet.indexOf(QLatin1Char('}'), open + 1);
        // With a brace missing or nothing between them the body is empty, and the next match is
        // tried.
        const QString body = close > open + 1 ? sheet.mid(open + 1, close - open - 1).trimmed() : QString();
        if (!body.isEmpty()) {
            for (const QString &declaration : body.split(QLatin1Char(';'))) {
                const QStringList parts = declaration.split(QLatin1Char(':'));
                // A value with a colon of its own, such as url(:/a.png), gives three parts and is
                // skipped.
                if (parts.size() != 2)
                    continue;
                const QString name = parts.at(0).trimmed();
                if (name == QLatin1String("color"))
                    textValue = parts.at(1).trimmed();
                else if (name == QLatin1String("background-color") || name == QLatin1String("background"))
                    backgroundValue = parts.at(1).trimmed();
            }
            break;
        }
        from = matchEnd;
    }
    QString result = sheet;
    if (!textValue.isEmpty() && text.isValid())
        result.replace(textValue, text.name());
    if (!backgroundValue.isEmpty() && background.isValid())
        result.replace(backgroundValue, background.name());
    return result;
}

} // namespace StyleSheetColors
