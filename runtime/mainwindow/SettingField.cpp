/*
 * Turns argument fields into texts or numbers, reading the tag when a field is a reference, and
 * writes a status back. Literals need no service; without one a reference gives an empty text, or
 * false from toInt.
 */
#include "SettingField.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ShortVersionInfo.h"

#include <QTextCodec>
#include <QVariant>

#include <climits>

bool SettingField::isTagReference(const QString &field)
{
    return field.endsWith(QLatin1String("%1"));
}

int SettingField::referencedTag(const QString &field)
{
    // Call it only after isTagReference has said yes: chopped(2) needs at least two characters.
    return field.chopped(2).toInt(nullptr, 10);
}

QString SettingField::text(HMIService *service, const QString &field)
{
    if (!isTagReference(field))
        return field;
    return service ? service->tagValue(referencedTag(field)).toString() : QString();
}

bool SettingField::toInt(HMIService *service, const QString &field, int *value)
{
    bool ok = false;
    if (!isTagReference(field)) {
        *value = field.toInt(&ok, 10);
        return ok;
    }
    if (!service)
        return false;
    const QVariant tag = service->tagValue(referencedTag(field));
    *value = tag.toInt(&ok);
    if (!ok) {
        // Texts and reals that hold a whole number count too.
        const double real = tag.toDouble(&ok);
        // The text "12.0" fails as an integer but gives 12 through the double. "3e9" is above
        // INT_MAX and ends as false with 0; the range is tested first because casting such a value
        // to int is undefined.
        ok = ok && real >= INT_MIN && real <= INT_MAX;
        *value = ok ? int(real) : 0;
    }
    return ok;
}

QString SettingField::userText(HMIService *service, const QString &field)
{
    if (!isTagReference(field) && HMIMetaInfo::projectVersion() > VERSION_0_8_8_11)
        return field;
    const int tagId = field.left(qMax(0, field.size() - 2)).toInt(nullptr, 10);
    return service ? service->tagValue(tagId).toString() : QString();
}

QByteArray SettingField::encodeWhole(QTextCodec *codec, const QString &text, int maxBytes)
{
    QByteArray encoded = codec->fromUnicode(text);
    if (encoded.size() <= maxBytes)
        return encoded;
    // Characters take one to four bytes: grow the cut one character at a time.
    QByteArray kept;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character in two QChars and must be encoded together.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray next = codec->fromUnicode(text.mid(i, length));
        // Stops at the first character that does not fit, so the result stays an unbroken
        // beginning of the text. With 5 bytes allowed and characters of 1, 3 and 3 bytes, 4 bytes
        // are kept.
        if (kept.size() + next.size() > maxBytes)
            break;
        kept += next;
        i += length - 1;
    }
    return kept;
}

void SettingField::writeStatus(HMIService *service, int tagId, int status)
{
    // A tag id of 0 or below means there is no status tag, and nothing is written.
    if (service && tagId > 0)
        service->setTagValue(tagId, status, 0, 0, false, true, 0, false);
}
