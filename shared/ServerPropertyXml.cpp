/*
 * Walks a settings text once and passes its elements to a visitor, which copies attributes into
 * its record with the read helpers. The helpers write a field only when its attribute is present,
 * so defaults set beforehand survive.
 */
#include "ServerPropertyXml.h"

#include "PanelDebug.h"

#include <QXmlStreamReader>

bool ServerPropertyXml::read(const QString &xml, const Visitor &visit)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            visit(reader.name(), reader.attributes());
        else if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            PANEL_DEBUG << QStringLiteral("\"%1\"").arg(reader.text());
    }
    // An empty text is no error: it leaves every default.
    if (!reader.hasError() || xml.trimmed().isEmpty())
        return true;
    PANEL_DEBUG << "server settings not read past line" << reader.lineNumber() << reader.errorString();
    return false;
}

void ServerPropertyXml::readInt(const QXmlStreamAttributes &attributes, const char *name, int *field)
{
    const QLatin1String key(name);
    // Presence decides, not content: an attribute that is present but empty sets the field to 0.
    if (attributes.hasAttribute(key))
        *field = toInt(attributes.value(key).toString());
}

void ServerPropertyXml::readText(const QXmlStreamAttributes &attributes, const char *name, QString *field)
{
    const QLatin1String key(name);
    if (attributes.hasAttribute(key))
        *field = attributes.value(key).toString();
}

void ServerPropertyXml::readSetting(const QXmlStreamAttributes &attributes, const char *modeName,
                                    const char *valueName, int *mode, QString *value)
{
    // Both are checked before either is written, so a mode is never combined with a value from
    // elsewhere.
    const QLatin1String modeKey(modeName);
    const QLatin1String valueKey(valueName);
    if (!attributes.hasAttribute(modeKey) || !attributes.hasAttribute(valueKey))
        return;
    *mode = toInt(attributes.value(modeKey).toString());
    *value = attributes.value(valueKey).toString();
}

int ServerPropertyXml::toInt(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed: "0x10", "12a" and numbers beyond the int range all give 0.
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}
