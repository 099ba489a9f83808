#ifndef DUALNETWOKPAGE_H
#define DUALNETWOKPAGE_H

#include <QWidget>

class IpLineEdit;
class MessageDlg;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

// The addressing of the two Ethernet ports of the two-port panel, one port
// at a time (its buttons above): automatic or static, checked before it is
// applied. Where the project asks for its stored addresses, the port's
// stored mode and addresses are what the page shows.
class DualNetWokPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 2000;

    explicit DualNetWokPage(QWidget *parent = nullptr);

    QRadioButton *autoButton() const { return m_autoButton; }
    QRadioButton *staticButton() const { return m_staticButton; }
    IpLineEdit *addressEdit() const { return m_address; }
    IpLineEdit *maskEdit() const { return m_mask; }
    IpLineEdit *gatewayEdit() const { return m_gateway; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *portButton(int port) const;
    int port() const { return m_port; }
    bool isRefreshing() const;

    void closeMessage();

signals:
    void goback();

public slots:
    void slot_applyBtnClicked();
    void slot_timerout();
    void slot_changeNetBtnClicked(int port);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void load();
    // The port's runtime-settings keys: stored addresses wanted, automatic,
    // address, mask, gateway.
    const char *key(int role) const;

    QRadioButton *m_autoButton;
    QRadioButton *m_staticButton;
    QLabel *m_addressLabel;
    QLabel *m_maskLabel;
    QLabel *m_gatewayLabel;
    IpLineEdit *m_address;
    IpLineEdit *m_mask;
    IpLineEdit *m_gateway;
    QPushButton *m_applyButton;
    QTimer *m_refreshTimer;
    QPushButton *m_port1Button;
    QPushButton *m_port2Button;
    QButtonGroup *m_portGroup;
    int m_port = 0;
    MessageDlg *m_message;
};

#endif
