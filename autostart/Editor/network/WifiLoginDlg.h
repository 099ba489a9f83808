/*
 * Declares the log-in dialog for one Wi-Fi network. It is built once and can be shown many times:
 * setTexts() comes before each showing, the Show event resets and starts the address refresh, and
 * Login or Cancel ends the showing.
 */
#ifndef WIFILOGINDLG_H
#define WIFILOGINDLG_H

#include <QDialog>

class IpLineEdit;
class PasswordLineEdit;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// Joins the Wi-Fi network the operator tapped: its pass phrase (never shown,
// never logged), Login, and on "high cfg" the address DHCP gave "wlan0".
class WifiLoginDlg : public QDialog
{
    Q_OBJECT

public:
    // Milliseconds between two reads of the live address while the dialog is visible.
    static constexpr int kRefreshMs = 2000;

    explicit WifiLoginDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Replaces both texts; an empty `password` clears what was typed before.
    void setTexts(const QString &name, const QString &password);

    QLineEdit *nameEdit() const { return m_nameEdit; }
    PasswordLineEdit *passwordEdit() const { return m_passwordEdit; }
    QPushButton *loginButton() const { return m_loginButton; }
    QRadioButton *dhcpButton() const { return m_dhcpButton; }
    IpLineEdit *addressEdit() const { return m_address; }

public slots:
    void slot_login();
    void slot_cancel();
    // Shows or hides the mode buttons and the address rows together.
    void slot_highCfgCheck(bool on);
    void slot_timerout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    // Drawn behind all the fields and resized in resizeEvent().
    QFrame *m_background;
    QLabel *m_nameLabel;
    QLineEdit *m_nameEdit;
    QLabel *m_passwordLabel;
    PasswordLineEdit *m_passwordEdit;
    QPushButton *m_loginButton;
    QPushButton *m_cancelButton;
    QCheckBox *m_highCfgBox;
    QRadioButton *m_dhcpButton;
    QRadioButton *m_staticButton;
    QLabel *m_addressLabel;
    QLabel *m_maskLabel;
    QLabel *m_gatewayLabel;
    IpLineEdit *m_address;
    IpLineEdit *m_mask;
    IpLineEdit *m_gateway;
    // Runs only between the Show and the Hide event.
    QTimer *m_refreshTimer;
};

#endif
