#ifndef NETWOKPAGE_H
#define NETWOKPAGE_H

#include <QWidget>

class IpLineEdit;
class MessageDlg;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

// The first Ethernet port's addressing: automatic (DHCP, the live address
// shown every 2 s) or static, checked before it is applied. IoT panels also
// pick the IoT module's networking mode and edit two name servers. What the
// page shows agrees with "/etc/net.conf" and, where the project asks for its
// stored addresses, with those.
class NetWokPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 2000;

    explicit NetWokPage(QWidget *parent = nullptr);

    QRadioButton *autoButton() const { return m_autoButton; }
    QRadioButton *staticButton() const { return m_staticButton; }
    QRadioButton *modeButton(int mode) const;
    IpLineEdit *addressEdit() const { return m_address; }
    IpLineEdit *maskEdit() const { return m_mask; }
    IpLineEdit *gatewayEdit() const { return m_gateway; }
    IpLineEdit *dnsEdit(int index) const { return index == 0 ? m_dns1 : m_dns2; }
    QPushButton *applyButton() const { return m_applyButton; }
    bool isRefreshing() const;

    // Closes a warning left open (before a project update replaces the project).
    void closeMessage();

signals:
    void goback();

public slots:
    void slot_applyBtnClicked();
    void slot_timerout();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void load();
    void showDns();
    // The text that refuses a static entry; empty when it may be applied.
    QString entryFault() const;
    bool isIotNetworkPanel() const;

    QRadioButton *m_ethernetButton;
    QRadioButton *m_wifiButton;
    QRadioButton *m_radioButton;   // 4G
    QButtonGroup *m_modeGroup;
    QRadioButton *m_autoButton;
    QRadioButton *m_staticButton;
    QLabel *m_modeLabel;
    QLabel *m_addressLabel;
    QLabel *m_maskLabel;
    QLabel *m_gatewayLabel;
    QLabel *m_dns1Label;
    QLabel *m_dns2Label;
    IpLineEdit *m_address;
    IpLineEdit *m_mask;
    IpLineEdit *m_gateway;
    IpLineEdit *m_dns1;
    IpLineEdit *m_dns2;
    QPushButton *m_applyButton;
    QTimer *m_refreshTimer;
    MessageDlg *m_message;
};

#endif
