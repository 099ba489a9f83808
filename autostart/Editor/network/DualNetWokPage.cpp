/*
 * Edits the addressing of one of two Ethernet ports at a time; m_port decides the settings keys,
 * the network file, the interface and the port that is configured. Showing the page or clicking a
 * port button runs load(), which picks automatic or static and fills the fields. For an automatic
 * port the base class's timer then calls slot_timerout() for the live address. Applying checks the
 * entry, stores it, configures the port and emits goback() only on success.
 */
#include "DualNetWokPage.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "NetworkEntry.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace {

enum KeyRole { UseStored, Automatic, Address, Mask, Gateway };

// Rows follow the port and columns follow KeyRole, so the orders must stay in step: port 1 with
// Mask reads kPortKeys[1][3], "MainMaskAddress1".
const char *const kPortKeys[2][5] = {
    { "AutoChangeIPEnable", "AutoIp", "MainIPAddress", "MainMaskAddress", "MainGateWayAddress" },
    { "AutoChangeIPEnable1", "AutoIp1", "MainIPAddress1", "MainMaskAddress1", "MainGateWayAddress1" },
};

} // namespace

DualNetWokPage::DualNetWokPage(QWidget *parent)
    : PortAddressPage(parent)
    , m_port1Button(new QPushButton(this))
    , m_port2Button(new QPushButton(this))
    , m_portGroup(new QButtonGroup(this))
{
    const float wScale = HMIMetaInfo::wScaleFactor();
    const float hScale = HMIMetaInfo::hScaleFactor();
    auto *ports = new QHBoxLayout;
    for (QPushButton *button : { m_port1Button, m_port2Button }) {
        button->setMinimumSize(qRound(105 * wScale), qRound(40 * hScale));
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("link"));
        ports->addWidget(button);
    }
    ports->addStretch(1);
    layOutPage(ports, 12, 320);
    chainTabs({ m_port1Button, m_port2Button }, {});

    m_portGroup->setExclusive(true);
    m_portGroup->addButton(m_port1Button, 0);
    m_portGroup->addButton(m_port2Button, 1);
    m_port1Button->setChecked(true);
    // idClicked comes from a click, not from setChecked(), so the first load waits for the show
    // event.
    connect(m_portGroup, &QButtonGroup::idClicked, this, &DualNetWokPage::slot_changeNetBtnClicked);
    retranslateUi();
}

QPushButton *DualNetWokPage::portButton(int port) const
{
    return port == 0 ? m_port1Button : m_port2Button;
}

const char *DualNetWokPage::key(int role) const
{
    return kPortKeys[m_port == 1 ? 1 : 0][role];
}

void DualNetWokPage::retranslateUi()
{
    retranslateAddressUi();
    m_port1Button->setText(tr("Locel Network 1"));
    m_port2Button->setText(tr("Locel Network 2"));
}

void DualNetWokPage::slot_changeNetBtnClicked(int port)
{
    for (IpLineEdit *field : { addressEdit(), maskEdit(), gatewayEdit() })
        field->setText(NetworkEntry::noAddress());
    // load() picks the file and the keys through m_port, so the port must change first.
    m_port = port;
    load();
}

void DualNetWokPage::load()
{
    // A port switch can arrive while the former port's timer runs; a static port would otherwise
    // leave it ticking.
    stopRefresh();
    bool isStatic = false;
    readNetworkFile(m_port == 1 ? QStringLiteral("/etc/net1.conf") : QStringLiteral("/etc/net.conf"), &isStatic);
    // Here the project's stored mode wins over the file's.
    if (RuntimeSettings::getValue(key(UseStored)).toBool()) {
        isStatic = !RuntimeSettings::getValue(key(Automatic)).toBool();
        const char *const keys[3] = { key(Address), key(Mask), key(Gateway) };
        showStoredAddresses(keys);
    }
    // The choice goes first: startRefresh() ticks at once, and showLiveAddress() fills nothing
    // unless automatic is checked.
    showChoice(isStatic);
    if (!isStatic)
        startRefresh();
}

void DualNetWokPage::slot_timerout()
{
    showLiveAddress(m_port == 1 ? "eth1" : "eth0");
}

void DualNetWokPage::slot_applyBtnClicked()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (refuseEntry())
        return;
    const bool isStatic = staticButton()->isChecked();
    const QString address = addressEdit()->IPText();
    const QString mask = maskEdit()->IPText();
    const QString gateway = gatewayEdit()->IPText();
    const bool secondPort = m_port == 1;
    RuntimeSettings::setValue(key(Automatic), !isStatic);
    int result = 0;
    if (isStatic) {
        RuntimeSettings::setValue(key(Address), address);
        RuntimeSettings::setValue(key(Mask), mask);
        RuntimeSettings::setValue(key(Gateway), gateway);
        result = UtilsHelper::SetStaticIP(address, mask, gateway, secondPort);
    } else {
        // The stored static addresses keep their former values here; only the automatic flag has
        // changed.
        result = UtilsHelper::SetAutoIP(secondPort);
    }
    if (tellApplied(result))
        emit goback();
}
