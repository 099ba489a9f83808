#include "DualNetWokPage.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "MessageDlg.h"
#include "NetworkEntry.h"
#include "RuntimeSettings.h"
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

enum KeyRole { UseStored, Automatic, Address, Mask, Gateway };

const char *const kPortKeys[2][5] = {
    { "AutoChangeIPEnable", "AutoIp", "MainIPAddress", "MainMaskAddress", "MainGateWayAddress" },
    { "AutoChangeIPEnable1", "AutoIp1", "MainIPAddress1", "MainMaskAddress1", "MainGateWayAddress1" },
};

} // namespace

DualNetWokPage::DualNetWokPage(QWidget *parent)
    : QWidget(parent)
    , m_autoButton(new QRadioButton(this))
    , m_staticButton(new QRadioButton(this))
    , m_addressLabel(new QLabel(this))
    , m_maskLabel(new QLabel(this))
    , m_gatewayLabel(new QLabel(this))
    , m_address(new IpLineEdit(this))
    , m_mask(new IpLineEdit(this))
    , m_gateway(new IpLineEdit(this))
    , m_applyButton(new QPushButton(this))
    , m_refreshTimer(new QTimer(this))
    , m_port1Button(new QPushButton(this))
    , m_port2Button(new QPushButton(this))
    , m_portGroup(new QButtonGroup(this))
    , m_message(new MessageDlg(this))
{
    const float wScale = HMIMetaInfo::wScaleFactor();
    const float hScale = HMIMetaInfo::hScaleFactor();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto *ports = new QHBoxLayout;
    for (QPushButton *button : { m_port1Button, m_port2Button }) {
        button->setMinimumSize(qRound(105 * wScale), qRound(40 * hScale));
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("link"));
        ports->addWidget(button);
    }
    ports->addStretch(1);
    layout->addLayout(ports);
    layout->addWidget(m_autoButton);
    layout->addWidget(m_staticButton);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(m_addressLabel, m_address);
    form->addRow(m_maskLabel, m_mask);
    form->addRow(m_gatewayLabel, m_gateway);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    m_applyButton->setMinimumSize(qRound(120 * wScale), qRound(40 * hScale));

    m_portGroup->setExclusive(true);
    m_portGroup->addButton(m_port1Button, 0);
    m_portGroup->addButton(m_port2Button, 1);
    m_port1Button->setChecked(true);
    m_autoButton->setChecked(true);
    for (IpLineEdit *field : { m_address, m_mask, m_gateway }) {
        field->setMaximumWidth(320);
        field->setEnabled(false);
        connect(m_staticButton, &QRadioButton::toggled, field, &QWidget::setEnabled);
    }
    const int indicator = qRound(20 * wScale);
    setStyleSheet(QStringLiteral("QRadioButton::indicator { width: %1px;height: %2px;}").arg(indicator).arg(indicator));
    connect(m_portGroup, &QButtonGroup::idClicked, this, &DualNetWokPage::slot_changeNetBtnClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &DualNetWokPage::slot_applyBtnClicked);
    connect(m_refreshTimer, &QTimer::timeout, this, &DualNetWokPage::slot_timerout);
    retranslateUi();
}

QPushButton *DualNetWokPage::portButton(int port) const
{
    return port == 0 ? m_port1Button : m_port2Button;
}

bool DualNetWokPage::isRefreshing() const
{
    return m_refreshTimer->isActive();
}

const char *DualNetWokPage::key(int role) const
{
    return kPortKeys[m_port == 1 ? 1 : 0][role];
}

void DualNetWokPage::closeMessage()
{
    if (m_message->isVisible())
        m_message->reject();
}

bool DualNetWokPage::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        load();
    else if (event->type() == QEvent::Hide)
        m_refreshTimer->stop();
    return QWidget::event(event);
}

void DualNetWokPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void DualNetWokPage::retranslateUi()
{
    setWindowTitle(tr("NetWork"));
    m_port1Button->setText(tr("Locel Network 1"));
    m_port2Button->setText(tr("Locel Network 2"));
    m_autoButton->setText(tr("Auto Get IP Address"));
    m_staticButton->setText(tr("Static IP Address"));
    m_addressLabel->setText(tr("IP Address:"));
    m_maskLabel->setText(tr("Subnet Mask:"));
    m_gatewayLabel->setText(tr("GateWay:"));
    m_applyButton->setText(tr("Apply"));
}

void DualNetWokPage::slot_changeNetBtnClicked(int port)
{
    for (IpLineEdit *field : { m_address, m_mask, m_gateway })
        field->setText(NetworkEntry::noAddress());
    m_port = port;
    load();
}

void DualNetWokPage::load()
{
    m_refreshTimer->stop();
    bool isStatic = false;
    QByteArray text;
    if (NetworkEntry::readConfig(m_port == 1 ? QStringLiteral("/etc/net1.conf") : QStringLiteral("/etc/net.conf"), &text)) {
        isStatic = NetworkEntry::configValue(text, "BOOTPROTO") == QLatin1String("static");
        if (isStatic) {
            m_address->setIPText(NetworkEntry::configValue(text, "IPADDR"));
            m_mask->setIPText(NetworkEntry::configValue(text, "NETMASK"));
            m_gateway->setIPText(NetworkEntry::configValue(text, "GATEWAY"));
        }
    }
    // Here the project's stored mode wins over the file's.
    if (RuntimeSettings::getValue(key(UseStored)).toBool()) {
        isStatic = !RuntimeSettings::getValue(key(Automatic)).toBool();
        const char *const keys[3] = { key(Address), key(Mask), key(Gateway) };
        const QStringList stored = NetworkEntry::storedAddresses(keys);
        m_address->setIPText(stored.at(0));
        m_mask->setIPText(stored.at(1));
        m_gateway->setIPText(stored.at(2));
    }
    m_autoButton->setChecked(!isStatic);
    m_staticButton->setChecked(isStatic);
    for (IpLineEdit *field : { m_address, m_mask, m_gateway })
        field->setEnabled(isStatic);
    if (!isStatic) {
        for (IpLineEdit *field : { m_address, m_mask, m_gateway })
            field->setText(NetworkEntry::noAddress());
        m_refreshTimer->start(kRefreshMs);
        slot_timerout();
    }
}

void DualNetWokPage::slot_timerout()
{
    unsigned char mac[6], ip[4] = {}, mask[4] = {}, gateway[4] = {};
    UtilsHelper::GetNetConfig(m_port == 1 ? "eth1" : "eth0", mac, ip, mask, gateway);
    if (ip[0] == 0 || !m_autoButton->isChecked())
        return;
    m_address->setText(NetworkEntry::dotted(ip));
    m_mask->setText(NetworkEntry::dotted(mask));
    m_gateway->setText(NetworkEntry::dotted(gateway));
}

void DualNetWokPage::slot_applyBtnClicked()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool isStatic = m_staticButton->isChecked();
    const QString address = m_address->IPText();
    const QString mask = m_mask->IPText();
    const QString gateway = m_gateway->IPText();
    const QString fault = isStatic ? NetworkEntry::entryFault(address, mask, gateway) : QString();
    if (!fault.isEmpty()) {
        QGuiApplication::restoreOverrideCursor();
        m_message->setMessage(fault, MessageDlg::Notice);
        m_message->exec();
        return;
    }
    const bool secondPort = m_port == 1;
    RuntimeSettings::setValue(key(Automatic), !isStatic);
    if (isStatic) {
        RuntimeSettings::setValue(key(Address), address);
        RuntimeSettings::setValue(key(Mask), mask);
        RuntimeSettings::setValue(key(Gateway), gateway);
        UtilsHelper::SetStaticIP(address, mask, gateway, secondPort);
    } else {
        UtilsHelper::SetAutoIP(secondPort);
    }
    QGuiApplication::restoreOverrideCursor();
    emit goback();
}
