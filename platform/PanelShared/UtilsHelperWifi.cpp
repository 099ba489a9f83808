// The Wi-Fi operations of UtilsHelper, on the supplicant's control socket.

#include "UtilsHelper.h"

#include "CommandRunner.h"
#include "WpaControl.h"

#include <QtCore/QCryptographicHash>
#include <QtNetwork/QPasswordDigestor>

namespace {

const QString kWifiInterface = QStringLiteral("wlan0");
constexpr int kMinPassPhrase = 8;
constexpr int kMaxPassPhrase = 63;

// 2 is joined, 1 is a join under way, and 0 covers the rest, scanning and unknown states included.
int wifiState(const QByteArray &wpaState)
{
    if (wpaState == "COMPLETED")
        return 2;
    if (wpaState == "ASSOCIATING" || wpaState == "ASSOCIATED" || wpaState == "AUTHENTICATING"
        || wpaState == "4WAY_HANDSHAKE" || wpaState == "GROUP_HANDSHAKE")
        return 1;
    return 0;
}

// Needs at least four fields, which getScanWifiList() checks before it calls; only the name may be
// missing.
UtilsHelper::tagWifiInfo scanEntry(const QList<QByteArray> &fields)
{
    // bssid, frequency, signal level (dBm), flags, ssid
    UtilsHelper::tagWifiInfo info;
    info.identity = QString::fromLatin1(fields.at(0));
    info.frequency = fields.at(1).toInt();
    // -100 dBm or weaker becomes 0, then each 2 dB adds one: -60 gives 40 / 2 = 20.
    info.level = qMax(0, fields.at(2).toInt() + 100) / 2;
    const QByteArray &flags = fields.at(3);
    info.encrypted = flags.contains("WPA") || flags.contains("RSN") || flags.contains("WEP") ? 1 : 0;
    info.name = fields.size() > 4 ? QString::fromUtf8(WpaControl::decodeText(fields.at(4))) : QString();
    return info;
}

} // namespace

int UtilsHelper::getScanWifiList(QList<tagWifiInfo> &list)
{
    list.clear();
    WpaControl control(kWifiInterface);
    // A busy supplicant refuses a new scan; its last results still count.
    if (control.request("SCAN").isEmpty())
        return -1;
    // SCAN only starts a scan, so these are the results the supplicant holds at this moment,
    // perhaps from an earlier one.
    const QByteArray results = control.request("SCAN_RESULTS");
    if (results.isEmpty())
        return -1;
    const QList<QByteArray> lines = results.split('\n');
    for (int i = 1; i < lines.size(); ++i) {   // line 0 is the header
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // The empty piece after a final line break has a single field and drops out here.
        if (fields.size() >= 4)
            list.append(scanEntry(fields));
    }
    return list.size();
}

// A return of 0 says only that the supplicant answered; whether a network is joined is in
// config.state. Fields it does not report keep the defaults set by the reset.
int UtilsHelper::getCurrentWifi(CurrnetWifiCfg &config)
{
    config = CurrnetWifiCfg();
    WpaControl control(kWifiInterface);
    const QByteArray status = control.request("STATUS");
    if (status.isEmpty())
        return -1;
    for (const QByteArray &line : status.split('\n')) {
        // Splitting at the first '=' keeps a network name such as "a=b" whole.
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "bssid")
            config.identity = QString::fromLatin1(value);
        else if (key == "ssid")
            config.name = QString::fromUtf8(WpaControl::decodeText(value));
        else if (key == "ip_address")
            config.address = QString::fromLatin1(value);
        else if (key == "key_mgmt")
            config.keyMgmt = QString::fromLatin1(value);
        else if (key == "wpa_state")
            config.state = wifiState(value);
    }
    return 0;
}

// The network name is the salt, so one pass phrase gives different keys for different names. The
// 32 bytes become 64 hex digits, which the supplicant takes unquoted as a finished key, so no
// character of the pass phrase needs escaping.
QByteArray UtilsHelper::wifiPsk(const QString &ssid, const QString &passPhrase)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, passPhrase.toUtf8(), ssid.toUtf8(), 4096, 32)
        .toHex();
}

int UtilsHelper::wifilogin(const QString &ssid, const QString &password)
{
    // The limits count UTF-8 bytes, not characters: four two-byte letters already make 8. An empty
    // password is allowed and selects an open network.
    const int length = password.toUtf8().size();
    if (ssid.isEmpty() || (length != 0 && (length < kMinPassPhrase || length > kMaxPassPhrase)))
        return -1;
    WpaControl control(kWifiInterface);
    bool ok = false;
    // The answer is the new entry's number; a refusal or a time-out does not parse and leaves ok
    // false.
    const int id = control.request("ADD_NETWORK").trimmed().toInt(&ok);
    if (!ok)
        return -1;
    const QByteArray network = "SET_NETWORK " + QByteArray::number(id);
    const QByteArray key = password.isEmpty() ? network + " key_mgmt NONE" : network + " psk " + wifiPsk(ssid, password);
    // Hex, unquoted: any byte of the name, quotes and line breaks too, goes as it is.
    if (!control.requestOk(network + " ssid " + ssid.toUtf8().toHex()) || !control.requestOk(key)
        || !control.requestOk("SELECT_NETWORK " + QByteArray::number(id))) {
        // Takes the half-configured entry back, so a failed login does not leave it in the
        // supplicant's list.
        control.request("REMOVE_NETWORK " + QByteArray::number(id));
        return -1;
    }
    // A supplicant that may not write its file still joins.
    control.request("SAVE_CONFIG");
    // With -n udhcpc gives up when no lease comes, and with -q it exits once it has one. Its
    // result is not checked: returning 0 means the supplicant took the settings, not that an
    // address was obtained.
    runCommand(QStringLiteral("udhcpc"), { QStringLiteral("-i"), kWifiInterface, QStringLiteral("-n"), QStringLiteral("-q") });
    return 0;
}
