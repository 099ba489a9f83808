/*
 * Holds what the Ethernet pages share: the automatic/static choice, three address fields, the
 * Apply button, a refresh timer and a message dialog. A derived constructor calls layOutPage() and
 * chainTabs(), then its own retranslateUi(). Each show event runs the derived load(), which fills
 * the fields and may call startRefresh(); the timer then drives slot_timerout() until a hide event
 * or stopRefresh(). Apply handlers set a wait cursor, which either refuseEntry() or tellApplied()
 * takes off again.
 */
#include "PortAddressPage.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "MessageDlg.h"
#include "NetworkEntry.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

PortAddressPage::PortAddressPage(QWidget *parent)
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
    , m_message(new MessageDlg(this))
{
    m_autoButton->setChecked(true);
    // Both slots are virtual, so connections made in this base constructor still reach the derived
    // page's overrides.
    connect(m_applyButton, &QPushButton::clicked, this, &PortAddressPage::slot_applyBtnClicked);
    connect(m_refreshTimer, &QTimer::timeout, this, &PortAddressPage::slot_timerout);
}

// Installs the page's layout, so a derived constructor calls it once. The form is returned so that
// a page can add rows below the gateway.
QFormLayout *PortAddressPage::layOutPage(QLayout *top, int spacing, int fieldWidth)
{
    const float wScale = HMIMetaInfo::wScaleFactor();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    layout->addLayout(top);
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
    m_applyButton->setMinimumSize(qRound(120 * wScale), qRound(40 * HMIMetaInfo::hScaleFactor()));
    for (IpLineEdit *field : { m_address, m_mask, m_gateway })
        followStaticChoice(field, fieldWidth);
    // The width factor scales both sides, which keeps the indicator square: a factor of 1.5 gives
    // 30 by 30 pixels.
    const int indicator = qRound(20 * wScale);
    setStyleSheet(QStringLiteral("QRadioButton::indicator { width: %1px;height: %2px;}").arg(indicator).arg(indicator));
    return form;
}

void PortAddressPage::followStaticChoice(IpLineEdit *field, int width)
{
    field->setMaximumWidth(width);
    // Fields start disabled because the constructor checks automatic; from then on the static
    // button's toggles switch them.
    field->setEnabled(false);
    connect(m_staticButton, &QRadioButton::toggled, field, &QWidget::setEnabled);
}

void PortAddressPage::chainTabs(const QList<QWidget *> &top, const QList<QWidget *> &fields)
{
    const QList<QWidget *> chain = top
        + QList<QWidget *> { m_autoButton, m_staticButton, m_address, m_mask, m_gateway } + fields
        + QList<QWidget *> { m_applyButton };
    // setTabOrder() links two widgets at a time, so the chain is built from neighbouring pairs,
    // starting with the page's top widgets and ending at Apply.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

bool PortAddressPage::isRefreshing() const
{
    return m_refreshTimer->isActive();
}

void PortAddressPage::closeMessage()
{
    if (m_message->isVisible())
        m_message->reject();
}

bool PortAddressPage::event(QEvent *event)
{
    // Each show loads afresh, so values typed but not applied are dropped. Hiding stops the timer,
    // so a hidden page no longer polls the port.
    if (event->type() == QEvent::Show)
        load();
    else if (event->type() == QEvent::Hide)
        m_refreshTimer->stop();
    return QWidget::event(event);
}

void PortAddressPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Each page translates these in its own context.
void PortAddressPage::retranslateAddressUi()
{
    // metaObject() is virtual and gives the derived page's class name as context. In this class's
    // constructor it would still name PortAddressPage, which is why the derived constructors start
    // the translation.
    const auto text = [this](const char *source) { return QCoreApplication::translate(metaObject()->className(), source); };
    setWindowTitle(text(QT_TRANSLATE_NOOP("NetWokPage", "NetWork")));
    m_autoButton->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "Auto Get IP Address")));
    m_staticButton->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "Static IP Address")));
    m_addressLabel->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "IP Address:")));
    m_maskLabel->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "Subnet Mask:")));
    m_gatewayLabel->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "GateWay:")));
    m_applyButton->setText(text(QT_TRANSLATE_NOOP("NetWokPage", "Apply")));
}

// On false, *isStatic keeps the caller's value. The address fields are filled only for a static
// port; an automatic one gets its values from the refresh.
bool PortAddressPage::readNetworkFile(const QString &boardPath, bool *isStatic)
{
    QByteArray text;
    if (!NetworkEntry::readConfig(boardPath, &text))
        return false;
    *isStatic = NetworkEntry::configValue(text, "BOOTPROTO") == QLatin1String("static");
    if (*isStatic) {
        m_address->setIPText(NetworkEntry::configValue(text, "IPADDR"));
        m_mask->setIPText(NetworkEntry::configValue(text, "NETMASK"));
        m_gateway->setIPText(NetworkEntry::configValue(text, "GATEWAY"));
    }
    return true;
}

void PortAddressPage::showStoredAddresses(const char *const keys[3])
{
    const QStringList stored = NetworkEntry::storedAddresses(keys);
    m_address->setIPText(stored.at(0));
    m_mask->setIPText(stored.at(1));
    m_gateway->setIPText(stored.at(2));
}

void PortAddressPage::showChoice(bool isStatic)
{
    // The checked button of an exclusive pair ignores setChecked(false), so whichever call passes
    // true makes the switch. Both are needed to cover both directions.
    m_autoButton->setChecked(!isStatic);
    m_staticButton->setChecked(isStatic);
    for (IpLineEdit *field : { m_address, m_mask, m_gateway })
        field->setEnabled(isStatic);
}

void PortAddressPage::startRefresh()
{
    // The zeros stand until the port has an address. The direct call below spares the operator a
    // wait of kRefreshMs for the first tick.
    for (IpLineEdit *field : { m_address, m_mask, m_gateway })
        field->setText(NetworkEntry::noAddress());
    m_refreshTimer->start(kRefreshMs);
    slot_timerout();
}

void PortAddressPage::stopRefresh()
{
    m_refreshTimer->stop();
}

bool PortAddressPage::showLiveAddress(const char *interface)
{
    unsigned char mac[6], ip[4] = {}, mask[4] = {}, gateway[4] = {};
    UtilsHelper::GetNetConfig(interface, mac, ip, mask, gateway);
    // A first byte of 0 means no address, also when nothing was filled in, as the array starts
    // zeroed. The timer can still run after the operator picks static, and the second test keeps
    // it from overwriting what is typed.
    if (ip[0] == 0 || !m_autoButton->isChecked())
        return false;
    m_address->setText(NetworkEntry::dotted(ip));
    m_mask->setText(NetworkEntry::dotted(mask));
    m_gateway->setText(NetworkEntry::dotted(gateway));
    return true;
}

bool PortAddressPage::tellApplied(int result)
{
    // The wait cursor goes before the dialog opens, so the operator does not answer the message
    // under it.
    QGuiApplication::restoreOverrideCursor();
    if (result == 0)
        return true;
    // A failure reported as done would leave the operator with an address
    // the port does not have.
    m_message->setMessage(tr("The port did not take the network settings.\nCheck them and try again."),
                          MessageDlg::Notice);
    m_message->exec();
    return false;
}

bool PortAddressPage::refuseEntry()
{
    // An automatic port has no entry to judge, so old text in the disabled fields cannot block it.
    if (!m_staticButton->isChecked())
        return false;
    const QString fault = NetworkEntry::entryFault(m_address->IPText(), m_mask->IPText(), m_gateway->IPText());
    if (fault.isEmpty())
        return false;
    // Only a refusal restores the cursor here; otherwise the handler goes on and tellApplied()
    // restores it, so each set cursor is taken off once.
    QGuiApplication::restoreOverrideCursor();
    m_message->setMessage(fault, MessageDlg::Notice);
    m_message->exec();
    return true;
}
