/*
 * Edits the first Ethernet port's addressing and, on IoT panels, two name servers and the
 * networking mode. The constructor decides by device type which controls appear. Each show runs
 * load(), which reads the network file, brings the stored mode in line with it, picks the mode
 * button and, for an automatic port, starts the refresh behind slot_timerout(). Applying checks a
 * static entry before anything is changed, then sends the mode, stores the settings, sets the name
 * servers and configures the port; goback() follows only on success.
 */
#include "NetWokPage.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "NetworkEntry.h"
#include "RuntimeSettings.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

// The numbers serve both as button ids in m_modeGroup and as the values exchanged with
// GetIotLinkMod() and SetIotLinkMod(), so they cannot be renumbered freely.
enum LinkMode { Ethernet = 1, Wifi = 2, Radio4G = 3 };

// "0.0.0.0" is what the page shows for no server: never written as one.
QString dnsServer(const IpLineEdit *field)
{
    const QString text = field->IPText();
    return text == NetworkEntry::noAddress() ? QString() : text;
}

const char *const kStoredKeys[3] = { "MainIPAddress", "MainMaskAddress", "MainGateWayAddress" };

} // namespace

NetWokPage::NetWokPage(QWidget *parent)
    : PortAddressPage(parent)
    , m_ethernetButton(new QRadioButton(this))
    , m_wifiButton(new QRadioButton(this))
    , m_radioButton(new QRadioButton(this))
    , m_modeGroup(new QButtonGroup(this))
    , m_modeLabel(new QLabel(this))
    , m_dns1Label(new QLabel(this))
    , m_dns2Label(new QLabel(this))
    , m_dns1(new IpLineEdit(this))
    , m_dns2(new IpLineEdit(this))
{
    const int type = HMIMetaInfo::deviceType();
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_modeLabel);
    modeRow->addWidget(m_ethernetButton);
    modeRow->addWidget(m_wifiButton);
    modeRow->addWidget(m_radioButton);
    modeRow->addStretch(1);
    const int fieldWidth = type == 16 ? 240 : 320;
    QFormLayout *form = layOutPage(modeRow, type == 16 ? 5 : 12, fieldWidth);
    form->addRow(m_dns1Label, m_dns1);
    form->addRow(m_dns2Label, m_dns2);
    // The name servers are editable only with a static address, like the three fields of the base
    // class.
    for (IpLineEdit *field : { m_dns1, m_dns2 })
        followStaticChoice(field, fieldWidth);
    chainTabs({ m_ethernetButton, m_wifiButton, m_radioButton }, { m_dns1, m_dns2 });

    // The mode buttons share their parent with the automatic/static pair. Their own group keeps
    // the two choices apart; without it, picking a mode would uncheck the address choice.
    m_modeGroup->addButton(m_ethernetButton, Ethernet);
    m_modeGroup->addButton(m_wifiButton, Wifi);
    m_modeGroup->addButton(m_radioButton, Radio4G);
    m_ethernetButton->setChecked(true);
    // Everything optional is hidden first and shown again by device type. A child hidden
    // explicitly stays hidden when the page itself is shown. The casts give the list one element
    // type.
    for (QWidget *hidden : { static_cast<QWidget *>(m_modeLabel), static_cast<QWidget *>(m_ethernetButton),
                             static_cast<QWidget *>(m_wifiButton), static_cast<QWidget *>(m_radioButton),
                             static_cast<QWidget *>(m_dns1Label), static_cast<QWidget *>(m_dns2Label),
                             static_cast<QWidget *>(m_dns1), static_cast<QWidget *>(m_dns2) })
        hidden->hide();
    if (type == 100 || type == 101 || type == 103 || type == 105 || type == 107)
        m_radioButton->show();
    if (type == 102 || type == 104 || type == 106)
        m_wifiButton->show();
    if (isIotNetworkPanel()) {
        for (QWidget *shown : { static_cast<QWidget *>(m_modeLabel), static_cast<QWidget *>(m_ethernetButton),
                                static_cast<QWidget *>(m_dns1Label), static_cast<QWidget *>(m_dns2Label),
                                static_cast<QWidget *>(m_dns1), static_cast<QWidget *>(m_dns2) })
            shown->show();
    }
    retranslateUi();
}

bool NetWokPage::isIotNetworkPanel() const
{
    const int type = HMIMetaInfo::deviceType();
    return HMIMetaInfo::has_iot_4G(type) || HMIMetaInfo::has_iot_wifi(type);
}

QRadioButton *NetWokPage::modeButton(int mode) const
{
    // An id without a button gives null, which qobject_cast passes on, so callers must expect a
    // null result for an unknown mode.
    return qobject_cast<QRadioButton *>(m_modeGroup->button(mode));
}

void NetWokPage::retranslateUi()
{
    retranslateAddressUi();
    m_ethernetButton->setText(tr("Ethernet"));
    m_wifiButton->setText(tr("WiFi"));
    m_radioButton->setText(tr("4G"));
    m_modeLabel->setText(tr("Networking Mode:"));
    m_dns1Label->setText(tr("DNS1:"));
    m_dns2Label->setText(tr("DNS2:"));
}

void NetWokPage::showDns()
{
    char dns1[UtilsHelper::kDnsTextSize] = {};
    char dns2[UtilsHelper::kDnsTextSize] = {};
    UtilsHelper::GetDNS(dns1, dns2);
    m_dns1->setText(dns1[0] || dns1[1] ? QString::fromLatin1(dns1) : NetworkEntry::noAddress());
    m_dns2->setText(dns2[0] || dns2[1] ? QString::fromLatin1(dns2) : NetworkEntry::noAddress());
}

void NetWokPage::load()
{
    const int type = HMIMetaInfo::deviceType();
    // 0 stands for a panel without this module setting; it matches no case below, so the mode
    // stays Ethernet.
    const int linkMode = HMIMetaInfo::isA40i_iot_DeviceType(type) ? UtilsHelper::GetIotLinkMod() : 0;
    bool isStatic = false;
    if (readNetworkFile(QStringLiteral("/etc/net.conf"), &isStatic) && isIotNetworkPanel())
        showDns();
    // The file's mode wins over the stored one, unlike on the two-port page. With a static file
    // and a stored "AutoIp" of true, the comparison is true != false, so false is stored; the
    // stored addresses then replace the file's in the fields.
    if (HMIMetaInfo::hasEthernet(type) && RuntimeSettings::getValue("AutoChangeIPEnable").toBool()) {
        if (RuntimeSettings::getValue("AutoIp").toBool() != !isStatic)
            RuntimeSettings::setValue("AutoIp", !isStatic);
        if (isStatic)
            showStoredAddresses(kStoredKeys);
    }
    // A reported WiFi or 4G mode is taken as it is. Only -1 falls back on the device type: type
    // 104 then gets WiFi and type 101 gets 4G.
    int mode = Ethernet;
    if (linkMode == Radio4G || linkMode == Wifi)
        mode = linkMode;
    else if (linkMode == -1 && (type == 5 || type == 102 || type == 104 || type == 106 || type == 109))
        mode = Wifi;
    else if (linkMode == -1 && (type == 100 || type == 101 || type == 103 || type == 105))
        mode = Radio4G;
    m_modeGroup->button(mode)->setChecked(true);
    showChoice(isStatic);
    // The static button signals only a change, so the fields are set directly for a choice that
    // stays the same.
    for (IpLineEdit *field : { m_dns1, m_dns2 })
        field->setEnabled(isStatic);
    if (!isStatic) {
        // The name servers are read before the refresh starts, because a tick leaves them alone
        // until the port has a live address.
        showDns();
        startRefresh();
    }
}

void NetWokPage::slot_timerout()
{
    // No address yet, or an entry being typed: the fields stay as they are.
    if (!showLiveAddress("eth0") || !isIotNetworkPanel())
        return;
    char dns1[UtilsHelper::kDnsTextSize] = {};
    char dns2[UtilsHelper::kDnsTextSize] = {};
    UtilsHelper::GetDNS(dns1, dns2);
    m_dns1->setText(QString::fromLatin1(dns1));
    m_dns2->setText(QString::fromLatin1(dns2));
}

void NetWokPage::slot_applyBtnClicked()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (refuseEntry())
        return;
    const bool isStatic = staticButton()->isChecked();
    // An exclusive group with Ethernet checked at the start has one checked button from then on,
    // so this is one of the LinkMode values.
    const int mode = m_modeGroup->checkedId();
    if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        UtilsHelper::SetIotLinkMod(mode);
        // The runtime restarts its IoT module on it.
        TcpServer::instance()->sendMessage(QStringLiteral("LinkModChange"), QByteArray());
    }
    RuntimeSettings::setValue("AutoIp", !isStatic);
    int result = 0;
    if (isStatic) {
        const QString address = addressEdit()->IPText();
        const QString mask = maskEdit()->IPText();
        const QString gateway = gatewayEdit()->IPText();
        RuntimeSettings::setValue("MainIPAddress", address);
        RuntimeSettings::setValue("MainMaskAddress", mask);
        RuntimeSettings::setValue("MainGateWayAddress", gateway);
        UtilsHelper::SetDNS(1, dnsServer(m_dns1), dnsServer(m_dns2));
        result = UtilsHelper::SetStaticIP(address, mask, gateway, false);
    } else {
        // The DHCP client writes the resolver file anew.
        UtilsHelper::SetDNS(0, QString(), QString());
        result = UtilsHelper::SetAutoIP(false);
    }
    if (tellApplied(result))
        emit goback();
}
