#ifndef SETIOTCARD_H
#define SETIOTCARD_H

#include "QSSWidget.h"

#include <QPalette>

class QSSButton;
class QSSLabel;
class QSSLineEdit;

// The 4G card's APN settings on screen (item class 59): the module reports
// its APN name, account and password into the fields; "Set" sends the
// fields, "Restore Default Settings" (after a question) three empty texts
// (command 0xCA04). Each send tells the operator how it went.
class SetIotCard : public QSSWidget
{
    Q_OBJECT
    Q_PROPERTY(QPalette palette READ palette WRITE setItemPalette)

public:
    static constexpr quint16 kApnCommand = 0xCA04;

    explicit SetIotCard(QWidget *parent = nullptr);
    ~SetIotCard() override;

    void setItemPalette(const QPalette &palette);

    // The APN frame of three texts: each a length byte and its bytes in the
    // local 8-bit encoding (at most 255).
    static QByteArray apnFrame(const QString &name, const QString &account, const QString &password);

public slots:
    void slot_SetBtnClicked();
    void slot_SetBtn1Clicked();
    void slot_SetBtn2Clicked();
    void slot_ValueChanged(QString &name, QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void send(const QByteArray &data);

    QList<QSSLabel *> m_labels;
    QSSLineEdit *m_name;
    QSSLineEdit *m_account;
    QSSLineEdit *m_password;
    QSSButton *m_set;
    QSSButton *m_help;
    QSSButton *m_restore;
};

#endif
