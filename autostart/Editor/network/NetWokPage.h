#ifndef NETWOKPAGE_H
#define NETWOKPAGE_H

#include "PortAddressPage.h"

class IpLineEdit;
class QButtonGroup;
class QLabel;
class QRadioButton;

// The first Ethernet port's addressing: automatic (DHCP, the live address
// shown every 2 s) or static, checked before it is applied. IoT panels also
// pick the IoT module's networking mode and edit two name servers. What the
// page shows agrees with "/etc/net.conf" and, where the project asks for its
// stored addresses, with those.
class NetWokPage : public PortAddressPage
{
    Q_OBJECT

public:
    explicit NetWokPage(QWidget *parent = nullptr);

    QRadioButton *modeButton(int mode) const;
    IpLineEdit *dnsEdit(int index) const { return index == 0 ? m_dns1 : m_dns2; }

public slots:
    void slot_applyBtnClicked() override;
    void slot_timerout() override;

protected:
    void retranslateUi() override;
    void load() override;

private:
    void showDns();
    bool isIotNetworkPanel() const;

    QRadioButton *m_ethernetButton;
    QRadioButton *m_wifiButton;
    QRadioButton *m_radioButton;   // 4G
    QButtonGroup *m_modeGroup;
    QLabel *m_modeLabel;
    QLabel *m_dns1Label;
    QLabel *m_dns2Label;
    IpLineEdit *m_dns1;
    IpLineEdit *m_dns2;
};

#endif
