/*
 * Shows a frameless log-in dialog for one Wi-Fi network and hands the typed pass phrase to
 * UtilsHelper. The caller puts the name in with setTexts() and then shows the dialog; Login and
 * Cancel both empty the pass phrase and hide it, so one instance can be shown again for another
 * network. While the dialog is visible a timer reads the configuration of "wlan0" and fills the
 * address fields, which stay hidden until the "high cfg" box is ticked. Show and Hide events start
 * and stop that timer.
 */
#include "WifiLoginDlg.h"

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "NetworkEntry.h"
#include "PasswordLineEdit.h"
#include "UtilsHelper.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

WifiLoginDlg::WifiLoginDlg(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint)
    , m_background(new QFrame(this))
    , m_nameLabel(new QLabel(this))
    , m_nameEdit(new QLineEdit(this))
    , m_passwordLabel(new QLabel(this))
    , m_passwordEdit(new PasswordLineEdit(this))
    , m_loginButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(this))
    , m_highCfgBox(new QCheckBox(this))
    , m_dhcpButton(new QRadioButton(this))
    , m_staticButton(new QRadioButton(this))
    , m_addressLabel(new QLabel(this))
    , m_maskLabel(new QLabel(this))
    , m_gatewayLabel(new QLabel(this))
    , m_address(new IpLineEdit(this))
    , m_mask(new IpLineEdit(this))
    , m_gateway(new IpLineEdit(this))
    , m_refreshTimer(new QTimer(this))
{
    // Sizes are written for a scale of 1 and multiplied by the panel's factors: at a width factor
    // of 1.5 the 24 pixel check box indicator becomes 36.
    const float wScale = HMIMetaInfo::wScaleFactor();
    const float hScale = HMIMetaInfo::hScaleFactor();
    // The window itself paints no background; the white frame with its rounded corners is all that
    // shows behind the fields.
    setAttribute(Qt::WA_TranslucentBackground);
    m_background->setStyleSheet(QStringLiteral(
        "QFrame { border : 1px solid #9b9b9b; border-radius: 4px; background-color :#ffffff; }"));
    // The frame is a sibling of the fields, not their parent, so it has to lie at the bottom of
    // the stack or it would cover them.
    m_background->lower();
    const int box = qRound(24 * wScale);
    const int radio = qRound(20 * wScale);
    // Both sides of an indicator use the width factor, which keeps it square when the two factors
    // differ.
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}"
                                 "QRadioButton::indicator { width: %3px;height: %4px;}")
                      .arg(box).arg(box).arg(radio).arg(radio));
    m_nameEdit->setReadOnly(true);
    m_passwordEdit->setMaxLength(40);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(qRound(10 * wScale));
    auto *names = new QFormLayout;
    names->addRow(m_nameLabel, m_nameEdit);
    names->addRow(m_passwordLabel, m_passwordEdit);
    layout->addLayout(names);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : { m_loginButton, m_cancelButton }) {
        button->setMinimumSize(qRound(120 * wScale), qRound(40 * hScale));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    m_highCfgBox->setMinimumSize(qRound(120 * wScale), qRound(40 * hScale));
    layout->addWidget(m_highCfgBox);
    auto *modes = new QHBoxLayout;
    modes->addWidget(m_dhcpButton);
    modes->addWidget(m_staticButton);
    layout->addLayout(modes);
    m_staticButton->setEnabled(false);   // the address comes from DHCP only
    auto *addresses = new QFormLayout;
    addresses->addRow(m_addressLabel, m_address);
    addresses->addRow(m_maskLabel, m_mask);
    addresses->addRow(m_gatewayLabel, m_gateway);
    layout->addLayout(addresses);
    connect(m_loginButton, &QPushButton::clicked, this, &WifiLoginDlg::slot_login);
    connect(m_cancelButton, &QPushButton::clicked, this, &WifiLoginDlg::slot_cancel);
    connect(m_highCfgBox, &QCheckBox::toggled, this, &WifiLoginDlg::slot_highCfgCheck);
    connect(m_refreshTimer, &QTimer::timeout, this, &WifiLoginDlg::slot_timerout);
    // The box starts unticked and toggled() comes only on a change, so the address part is hidden
    // here by a direct call.
    slot_highCfgCheck(false);
    retranslateUi();
}

void WifiLoginDlg::setTexts(const QString &name, const QString &password)
{
    m_nameEdit->setText(name);
    m_passwordEdit->setText(password);
}

// The texts are read before the field is cleared. hide() also ends a running exec(), whose result
// is then the same as after Cancel.
void WifiLoginDlg::slot_login()
{
    UtilsHelper::wifilogin(m_nameEdit->text(), m_passwordEdit->text());
    m_passwordEdit->clear();
    hide();
}

void WifiLoginDlg::slot_cancel()
{
    m_passwordEdit->clear();
    hide();
}

// Only visibility changes here: the timer goes on filling the fields while they are hidden, so
// they are up to date when the box is ticked.
void WifiLoginDlg::slot_highCfgCheck(bool on)
{
    for (QWidget *part : std::initializer_list<QWidget *>{ m_dhcpButton, m_staticButton, m_addressLabel, m_maskLabel,
                                                           m_gatewayLabel, m_address, m_mask, m_gateway })
        part->setVisible(on);
}

void WifiLoginDlg::slot_timerout()
{
    // The addresses start as zeros, so a query that fills nothing in reads as "no address" below.
    unsigned char mac[6], ip[4] = {}, mask[4] = {}, gateway[4] = {};
    UtilsHelper::GetNetConfig("wlan0", mac, ip, mask, gateway);
    // A first byte of 0 means no address yet: the fields then keep what they show. With 192 as
    // first byte all three are rewritten.
    if (ip[0] == 0 || !m_dhcpButton->isChecked())
        return;
    m_address->setText(NetworkEntry::dotted(ip));
    m_mask->setText(NetworkEntry::dotted(mask));
    m_gateway->setText(NetworkEntry::dotted(gateway));
}

// The frame is in no layout, so its size has to follow the dialog by hand.
void WifiLoginDlg::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QDialog::resizeEvent(event);
}

bool WifiLoginDlg::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // DHCP must be checked before slot_timerout() runs below, which does nothing otherwise.
        m_staticButton->setChecked(false);
        m_dhcpButton->setChecked(true);
        // Emptied at each showing, so that an address from an earlier showing is not taken for the
        // present one.
        for (IpLineEdit *field : { m_address, m_mask, m_gateway }) {
            field->setEnabled(false);
            field->setText(NetworkEntry::noAddress());
        }
        m_refreshTimer->start(kRefreshMs);
        // The first timeout comes only after kRefreshMs; this call fills the fields at once.
        slot_timerout();
    } else if (event->type() == QEvent::Hide) {
        m_refreshTimer->stop();
    }
    return QDialog::event(event);
}

void WifiLoginDlg::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

// Runs at the end of the constructor and at each language change, so a new text belongs here and
// not in the constructor.
void WifiLoginDlg::retranslateUi()
{
    setWindowTitle(tr("Wifi Login"));
    m_nameLabel->setText(tr("name"));
    m_passwordLabel->setText(tr("password"));
    m_loginButton->setText(tr("Login"));
    m_cancelButton->setText(tr("Cancel"));
    m_highCfgBox->setText(tr("high cfg"));
    m_dhcpButton->setText(tr("DHCP"));
    m_staticButton->setText(tr("Static"));
    m_addressLabel->setText(tr("IP Address:"));
    m_maskLabel->setText(tr("Subnet Mask:"));
    m_gatewayLabel->setText(tr("GateWay:"));
}
