#ifndef SUPERPWDDIALOG_H
#define SUPERPWDDIALOG_H

#include "QSSDialog.h"

#include <QMap>

class LogonPwdLineEdit;
class QSSLabel;
class QSSPushButton;

// The super-password dialog: the right super password gives every listed
// user the default password back. A wrong (or missing) super password
// changes nothing and says so at the field.
class SuperPwdDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit SuperPwdDialog(QWidget *parent = nullptr);

    void setUsers(const QMap<int, QString> &users) { m_users = users; }
    void setSuperPassword(const QString &password) { m_superPassword = password; }
    void languageChange();

    LogonPwdLineEdit *passwordEdit() const { return m_passwordEdit; }
    QSSPushButton *okButton() const { return m_okButton; }

public slots:
    void slot_lineEditClicked();
    void slot_buttonOk();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QMap<int, QString> m_users;
    QSSLabel *m_label;
    LogonPwdLineEdit *m_passwordEdit;
    QSSPushButton *m_okButton;
    QSSPushButton *m_cancelButton;
    QString m_superPassword;
};

#endif
