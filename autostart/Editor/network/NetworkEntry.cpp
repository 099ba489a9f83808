/*
 * Reads the network file's values, keeps the stored addresses usable and judges a static entry for
 * the Ethernet pages. It holds no state of its own: results are returned, and only
 * storedAddresses() writes to the runtime settings.
 */
#include "NetworkEntry.h"

#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace NetworkEntry {

namespace {

bool isStoredAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b\\z"));
    return pattern.match(text).hasMatch();
}

QString pageText(const char *text)
{
    return QCoreApplication::translate("NetWokPage", text);
}

} // namespace

QString configValue(const QByteArray &text, const char *key)
{
    char value[UtilsHelper::kNetCfgValueSize];
    // The buffer is read only after a result of 0, since it is not initialised before the call.
    return UtilsHelper::GetNetCfgValue(text.constData(), key, value) == 0 ? QString::fromLatin1(value) : QString();
}

bool readConfig(const QString &boardPath, QByteArray *text)
{
    QFile file(UtilsHelper::boardPath(boardPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = file.read(255);
    return true;
}

QString dotted(const unsigned char *bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

QStringList storedAddresses(const char *const keys[3])
{
    const QStringList defaults{ QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                                QStringLiteral("192.168.1.1") };
    QStringList values;
    bool repaired = false;
    for (int i = 0; i < 3; ++i) {
        const QString value = RuntimeSettings::getValue(keys[i]).toString();
        repaired = repaired || !isStoredAddress(value);
        values << (isStoredAddress(value) ? value : defaults.at(i));
    }
    if (repaired) {
        for (int i = 0; i < 3; ++i)
            RuntimeSettings::setValue(keys[i], values.at(i));
    }
    return values;
}

QString entryFault(const QString &address, const QString &mask, const QString &gateway)
{
    // "192.168.1." splits into four parts with the last one empty, so it counts as incomplete.
    // This test comes first, so the later ones see an address with its four parts filled.
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() < 4 || parts.mid(0, 4).contains(QString()))
        return pageText("The IP address is incomplete!");
    if (address == gateway)
        return pageText("The gateWay and IP address must be different!");
    if (!UtilsHelper::judgeSubnetMask(mask))
        return pageText("Subnet Mask:") + pageText("write error !");
    if (!UtilsHelper::judgeGateWay(address, mask, gateway))
        return pageText("GateWay:") + pageText("write error !");
    return QString();
}

} // namespace NetworkEntry
