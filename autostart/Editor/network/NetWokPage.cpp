#include "NetWokPage.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "MessageDlg.h"
#include "NetworkEntry.h"
#include "RuntimeSettings.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
    : QWidget(parent)
    , m_ethernetButton(new QRadioButton(this))
    , m_wifiButton(new QRadioButton(this))
    , m_radioButton(new QRadioButton(this))
    , m_modeGroup(new QButtonGroup(this))
    , m_autoButton(new QRadioButton(this))
    , m_staticButton(new QRadioButton(this))
    , m_modeLabel(new QLabel(this))
    , m_addressLabel(new QLabel(this))
    , m_maskLabel(new QLabel(this))
    , m_gatewayLabel(new QLabel(this))
    , m_dns1Label(new QLabel(this))
    , m_dns2Label(new QLabel(this))
    , m_address(new IpLineEdit(this))
    , m_mask(new IpLineEdit(this))
    , m_gateway(new IpLineEdit(this))
    , m_dns1(new IpLineEdit(this))
    , m_dns2(new IpLineEdit(this))
    , m_applyButton(new QPushButton(this))
    , m_refreshTimer(new QTimer(this))
    , m_message(new MessageDlg(this))
{
    const int type = HMIMetaInfo::deviceType();
    const float wScale = HMIMetaInfo::wScaleFactor();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(type == 16 ? 5 : 12);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_modeLabel);
    modeRow->addWidget(m_ethernetButton);
    modeRow->addWidget(m_wifiButton);
    modeRow->addWidget(m_radioButton);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);
    layout->addWidget(m_autoButton);
    layout->addWidget(m_staticButton);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(m_addressLabel, m_address);
    form->addRow(m_maskLabel, m_mask);
    form->addRow(m_gatewayLabel, m_gateway);
    form->addRow(m_dns1Label, m_dns1);
    form->addRow(m_dns2Label, m_dns2);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    m_applyButton->setMinimumSize(qRound(120 * wScale), qRound(40 * HMIMetaInfo::hScaleFactor()));

    m_modeGroup->addButton(m_ethernetButton, Ethernet);
    m_modeGroup->addButton(m_wifiButton, Wifi);
    m_modeGroup->addButton(m_radioButton, Radio4G);
    m_ethernetButton->setChecked(true);
    m_autoButton->setChecked(true);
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
    for (IpLineEdit *field : { m_address, m_mask, m_gateway, m_dns1, m_dns2 }) {
        field->setMaximumWidth(type == 16 ? 240 : 320);
        field->setEnabled(false);
        connect(m_staticButton, &QRadioButton::toggled, field, &QWidget::setEnabled);
    }
    const int indicator = qRound(20 * wScale);
    setStyleSheet(QStringLiteral("QRadioButton::indicator { width: %1px;height: %2px;}").arg(indicator).arg(indicator));
    connect(m_applyButton, &QPushButton::clicked, this, &NetWokPage::slot_applyBtnClicked);
    connect(m_refreshTimer, &QTimer::timeout, this, &NetWokPage::slot_timerout);
    retranslateUi();
}

bool NetWokPage::isIotNetworkPanel() const
{
    const int type = HMIMetaInfo::deviceType();
    return HMIMetaInfo::has_iot_4G(type) || HMIMetaInfo::has_iot_wifi(type);
}

QRadioButton *NetWokPage::modeButton(int mode) const
{
    return qobject_cast<QRadioButton *>(m_modeGroup->button(mode));
}

bool NetWokPage::isRefreshing() const
{
    return m_refreshTimer->isActive();
}

void NetWokPage::closeMessage()
{
    if (m_message->isVisible())
        m_message->reject();
}

bool NetWokPage::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        load();
    else if (event->type() == QEvent::Hide)
        m_refreshTimer->stop();
    return QWidget::event(event);
}

void NetWokPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void NetWokPage::retranslateUi()
{
    setWindowTitle(tr("NetWork"));
    m_ethernetButton->setText(tr("Ethernet"));
    m_wifiButton->setText(tr("WiFi"));
    m_radioButton->setText(tr("4G"));
    m_autoButton->setText(tr("Auto Get IP Address"));
    m_staticButton->setText(tr("Static IP Address"));
    m_modeLabel->setText(tr("Networking Mode:"));
    m_addressLabel->setText(tr("IP Address:"));
    m_maskLabel->setText(tr("Subnet Mask:"));
    m_gatewayLabel->setText(tr("GateWay:"));
    m_dns1Label->setText(tr("DNS1:"));
    m_dns2Label->setText(tr("DNS2:"));
    m_applyButton->setText(tr("Apply"));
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
    const int linkMode = HMIMetaInfo::isA40i_iot_DeviceType(type) ? UtilsHelper::GetIotLinkMod() : 0;
    bool isStatic = false;
    QByteArray text;
    if (NetworkEntry::readConfig(QStringLiteral("/etc/net.conf"), &text)) {
        isStatic = NetworkEntry::configValue(text, "BOOTPROTO") == QLatin1String("static");
        if (isIotNetworkPanel())
            showDns();
        if (isStatic) {
            m_address->setIPText(NetworkEntry::configValue(text, "IPADDR"));
            m_mask->setIPText(NetworkEntry::configValue(text, "NETMASK"));
            m_gateway->setIPText(NetworkEntry::configValue(text, "GATEWAY"));
        }
    }
    if (HMIMetaInfo::hasEthernet(type) && RuntimeSettings::getValue("AutoChangeIPEnable").toBool()) {
        if (RuntimeSettings::getValue("AutoIp").toBool() != !isStatic)
            RuntimeSettings::setValue("AutoIp", !isStatic);
        if (isStatic) {
            const QStringList stored = NetworkEntry::storedAddresses(kStoredKeys);
            m_address->setIPText(stored.at(0));
            m_mask->setIPText(stored.at(1));
            m_gateway->setIPText(stored.at(2));
        }
    }
    int mode = Ethernet;
    if (linkMode == Radio4G || linkMode == Wifi)
        mode = linkMode;
    else if (linkMode == -1 && (type == 5 || type == 102 || type == 104 || type == 106 || type == 109))
        mode = Wifi;
    else if (linkMode == -1 && (type == 100 || type == 101 || type == 103 || type == 105))
        mode = Radio4G;
    m_modeGroup->button(mode)->setChecked(true);
    m_autoButton->setChecked(!isStatic);
    m_staticButton->setChecked(isStatic);
    for (IpLineEdit *field : { m_address, m_mask, m_gateway, m_dns1, m_dns2 })
        field->setEnabled(isStatic);
    if (!isStatic) {
        for (IpLineEdit *field : { m_address, m_mask, m_gateway })
            field->setText(NetworkEntry::noAddress());
        showDns();
        m_refreshTimer->start(kRefreshMs);
        slot_timerout();
    }
}

void NetWokPage::slot_timerout()
{
    unsigned char mac[6], ip[4] = {}, mask[4] = {}, gateway[4] = {};
    UtilsHelper::GetNetConfig("eth0", mac, ip, mask, gateway);
    char dns1[UtilsHelper::kDnsTextSize] = {};
    char dns2[UtilsHelper::kDnsTextSize] = {};
    UtilsHelper::GetDNS(dns1, dns2);
    // No address yet, or an entry being typed: the fields stay as they are.
    if (ip[0] == 0 || !m_autoButton->isChecked())
        return;
    m_address->setText(NetworkEntry::dotted(ip));
    m_mask->setText(NetworkEntry::dotted(mask));
    m_gateway->setText(NetworkEntry::dotted(gateway));
    if (isIotNetworkPanel()) {
        m_dns1->setText(QString::fromLatin1(dns1));
        m_dns2->setText(QString::fromLatin1(dns2));
    }
}

QString NetWokPage::entryFault() const
{
    return NetworkEntry::entryFault(m_address->IPText(), m_mask->IPText(), m_gateway->IPText());
}

void NetWokPage::slot_applyBtnClicked()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool isStatic = m_staticButton->isChecked();
    const int mode = m_modeGroup->checkedId();
    const QString fault = isStatic ? entryFault() : QString();
    if (!fault.isEmpty()) {
        QGuiApplication::restoreOverrideCursor();
        m_message->setMessage(fault, MessageDlg::Notice);
        m_message->exec();
        return;
    }
    if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        UtilsHelper::SetIotLinkMod(mode);
        // The runtime restarts its IoT module on it.
        TcpServer::instance()->sendMessage(QStringLiteral("LinkModChange"), QByteArray());
    }
    RuntimeSettings::setValue("AutoIp", !isStatic);
    if (isStatic) {
        const QString address = m_address->IPText();
        const QString mask = m_mask->IPText();
        const QString gateway = m_gateway->IPText();
        RuntimeSettings::setValue("MainIPAddress", address);
        RuntimeSettings::setValue("MainMaskAddress", mask);
        RuntimeSettings::setValue("MainGateWayAddress", gateway);
        UtilsHelper::SetDNS(1, dnsServer(m_dns1), dnsServer(m_dns2));
        UtilsHelper::SetStaticIP(address, mask, gateway, false);
    } else {
        // The DHCP client writes the resolver file anew.
        UtilsHelper::SetDNS(0, QString(), QString());
        UtilsHelper::SetAutoIP(false);
    }
    QGuiApplication::restoreOverrideCursor();
    emit goback();
}
