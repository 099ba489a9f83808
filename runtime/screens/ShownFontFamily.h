#ifndef SHOWNFONTFAMILY_H
#define SHOWNFONTFAMILY_H

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QFont;

// The family a project's font is drawn in on this panel. A family the panel
// has no font of (none named at all, or a PC's own such as "SimSun") would be
// drawn in whatever the font configuration substitutes, which for those is a
// serif; such a font takes the panel's own sans family instead, so that every
// text of a screen reads in one family.
class ShownFontFamily
{
public:
    ShownFontFamily() = default;
    // `panelFamily`: the application font's family; `installed`: every family
    // the font database has (the project's own fonts among them).
    ShownFontFamily(const QString &panelFamily, const QStringList &installed);
    // The application font's family over the font database as it stands.
    static ShownFontFamily fromApplication();

    QFont shown(const QFont &font) const;
    // A screen resource's value with every font it holds shown so: a font, a
    // language font map (keys naming fonts) or a lamp's or button's states.
    QVariant shownValue(const QString &key, const QVariant &value) const;

private:
    QByteArray shownFontMap(const QByteArray &bytes) const;
    QByteArray shownStatusData(const QByteArray &bytes) const;

    QString m_panelFamily;
    QSet<QString> m_installed;   // lower case
};

#endif
