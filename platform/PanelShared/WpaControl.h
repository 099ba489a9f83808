#ifndef WPACONTROL_H
#define WPACONTROL_H

#include "PanelSharedGlobal.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

// A client of the Wi-Fi supplicant's control interface: the Unix datagram
// socket "/var/run/wpa_supplicant/<interface>" of the board, answered to a
// socket of our own in the board's "/tmp" (both below PANEL_ROOT). One
// request, one answer; the supplicant's event lines ("<3>CTRL-EVENT-...")
// are skipped. Every request waits at most its time-out. Commands and
// answers are never logged: they may carry a network's key.
class PANELSHARED_EXPORT WpaControl
{
public:
    static constexpr int kRequestTimeoutMs = 1000;

    explicit WpaControl(const QString &interface = QStringLiteral("wlan0"));
    ~WpaControl();
    WpaControl(const WpaControl &) = delete;
    WpaControl &operator=(const WpaControl &) = delete;

    bool open();
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The answer to `command` (opened first when needed); empty when the
    // supplicant is not there or did not answer in time.
    QByteArray request(const QByteArray &command, int timeoutMs = kRequestTimeoutMs);
    // "OK" came back.
    bool requestOk(const QByteArray &command);

    // The supplicant's text form of an SSID (backslash escapes: \\ \" \e \n
    // \r \t and \xNN) back to its bytes.
    static QByteArray decodeText(const QByteArray &text);

private:
    QString m_interface;
    QByteArray m_localPath;
    int m_fd = -1;
};

#endif
