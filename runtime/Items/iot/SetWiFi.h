#ifndef SETWIFI_H
#define SETWIFI_H

#include "QSSWidget.h"

#include <QPalette>

class QSSButton;
class QSSComboBox;
class QSSLabel;
class QSSLineEdit;
class WiFiNameComboBox;

// The IoT module's Wi-Fi settings on screen (item class 58): the module's
// reports fill the value labels (and, once per program run, the boxes);
// "Flush" asks the module for a scan (0xCA18), "Set" sends switch, mode,
// encryption, name and pass phrase (0xCA00) and tells the operator how it
// went. A pass phrase is only sent, never kept beyond what the module
// reported.
class SetWiFi : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(QPalette palette READ palette WRITE setItemPalette)

public:
    static constexpr quint16 kWifiCommand = 0xCA00;
    static constexpr quint16 kScanCommand = 0xCA18;
    static constexpr int kMinPassphrase = 8;

    explicit SetWiFi(QWidget *parent = nullptr);
    ~SetWiFi() override;

    void setItemPalette(const QPalette &palette);
    // The Wi-Fi frame: three bytes, then name and pass phrase each as a
    // length byte and its bytes in the local 8-bit encoding (at most 255).
    static QByteArray wifiFrame(int wifiSwitch, int mode, int encryption, const QString &name, const QString &password);
    // The boxes follow the module's first report of each key once per
    // program run; tests start a run anew.
    static void resetFirstReports();

public slots:
    void coboxWifiChange(int index);
    void slot_WiFiNameGet(int index);
    void slot_SetBtnClicked();
    void slot_FlushBtnClicked();
    void slot_ValueChanged(QString &name, QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Reported
    {
        int wifiSwitch = 0;
        int mode = 0;
        int encryption = 0;
        QString name;
        QString password;
    };

    void retranslate();
    void send(quint16 command, const QByteArray &data);
    // A Wi-Fi settings frame, and how it went said to the operator.
    void sendSettings(const QByteArray &data);
    void warn(const char *text);
    void sendClose();
    void sendOpen();

    Reported m_reported;
    QList<QSSLabel *> m_captions;
    QSSLabel *m_switchValue;
    QSSLabel *m_modeValue;
    QSSLabel *m_encryptionValue;
    QSSLabel *m_nameValue;
    QSSLabel *m_passwordValue;
    QSSComboBox *m_switch;
    QSSComboBox *m_mode;
    QSSComboBox *m_encryption;
    WiFiNameComboBox *m_name;
    QSSLineEdit *m_password;
    QSSButton *m_flush;
    QSSButton *m_set;
};

#endif
