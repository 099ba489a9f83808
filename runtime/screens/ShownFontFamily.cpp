/*
 * Replaces the family of fonts the panel does not have, in single fonts and in the byte arrays
 * that pack several. shownValue picks the form by the value's type, then by its key; packed forms
 * are decoded, passed font by font through shown, and encoded again.
 */
#include "ShownFontFamily.h"

#include "IndicatorState.h"
#include "ItemSupport.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

ShownFontFamily::ShownFontFamily(const QString &panelFamily, const QStringList &installed)
    : m_panelFamily(panelFamily)
{
    // Both sides of the later lookup are lower case, so "simsun" matches an installed "SimSun".
    for (const QString &family : installed)
        m_installed.insert(family.toLower());
}

ShownFontFamily ShownFontFamily::fromApplication()
{
    return ShownFontFamily(QApplication::font().family(), QFontDatabase().families());
}

QFont ShownFontFamily::shown(const QFont &font) const
{
    // A default-constructed object has no panel family and so leaves fonts as they are.
    if (m_panelFamily.isEmpty() || m_installed.contains(font.family().toLower()))
        return font;
    // Working on a copy keeps size, weight and the other attributes; only the family changes.
    QFont panel = font;
    panel.setFamily(m_panelFamily);
    return panel;
}

QVariant ShownFontFamily::shownValue(const QString &key, const QVariant &value) const
{
    if (value.type() == QVariant::Font)
        return shown(value.value<QFont>());
    if (value.type() != QVariant::ByteArray)
        return value;
    if (key == QLatin1String("statusData"))
        return shownStatusData(value.toByteArray());
    if (key.contains(QLatin1String("font"), Qt::CaseInsensitive))
        return shownFontMap(value.toByteArray());
    return value;
}

QByteArray ShownFontFamily::shownFontMap(const QByteArray &bytes) const
{
    QMap<QString, QFont> fonts = ItemSupport::decodeFonts(bytes);
    // Bytes that yield no fonts go back untouched instead of being re-encoded as an empty map.
    if (fonts.isEmpty())
        return bytes;
    for (QFont &font : fonts)
        font = shown(font);
    return ItemSupport::encodeFonts(fonts);
}

QByteArray ShownFontFamily::shownStatusData(const QByteArray &bytes) const
{
    QList<IndicatorState> states;
    if (!StatusData::read(bytes, &states))
        return bytes;   // damaged: the item reads what it can of the bytes as they stand
    for (IndicatorState &state : states) {
        for (QFont &font : state.fonts)
            font = shown(font);
    }
    return StatusData::write(states);
}
