#ifndef LOGONDIALOG_H
#define LOGONDIALOG_H

#include "QSSDialog.h"

#include <QMap>

class LogonPwdLineEdit;
class QSSComboBox;
class QSSLabel;
class QSSPushButton;

// The logon dialog: the operator picks a user (or, with the user list
// switched off in runtime.ini, types only a password) and OK logs the user on
// through the user model; opened for a right, it also checks that right
// before it closes. Refusals are tips at the password field; the dialog stays
// open for another try. A user still on the default password gives a new one
// (NewPasswordDialog) before being logged on.
class LogonDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit LogonDialog(QWidget *parent = nullptr);

    void setUsers(const QMap<int, QString> &users);
    void setAuthorization(int authorizationId) { m_authorization = authorizationId; }
    int authorization() const { return m_authorization; }
    void languageChange();

    QSSComboBox *userCombo() const { return m_userCombo; }
    LogonPwdLineEdit *passwordEdit() const { return m_passwordEdit; }
    QSSPushButton *okButton() const { return m_okButton; }
    QSSPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void slot_buttonOk();
    void slot_lineEditTooltip(const QString &text);
    void slot_lineEditClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool replaceDefaultPassword(int userId);

    QMap<int, QString> m_users;
    QSSLabel *m_userLabel;
    QSSLabel *m_passwordLabel;
    QSSComboBox *m_userCombo;
    LogonPwdLineEdit *m_passwordEdit;
    QSSPushButton *m_okButton;
    QSSPushButton *m_cancelButton;
    int m_authorization = -1;
};

#endif
