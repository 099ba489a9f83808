#ifndef NEWPASSWORDDIALOG_H
#define NEWPASSWORDDIALOG_H

#include "QSSDialog.h"

class LogonPwdLineEdit;
class QSSLabel;
class QSSPushButton;

// Asked by the logon dialog when the user's password is still the default
// one every panel ships with: the operator types a new password twice. OK
// accepts only a new password that is not empty, not the default and the
// same in both fields (the fields take at most 40 letters and digits);
// a refusal is a tip at the field, and the dialog stays open.
class NewPasswordDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit NewPasswordDialog(QWidget *parent = nullptr);

    void languageChange();
    // The password accepted by OK.
    QString password() const;

    LogonPwdLineEdit *passwordEdit() const { return m_passwordEdit; }
    LogonPwdLineEdit *repeatEdit() const { return m_repeatEdit; }
    QSSPushButton *okButton() const { return m_okButton; }

public slots:
    void slot_buttonOk();

private:
    void refuse(LogonPwdLineEdit *field, const QString &why);

    QSSLabel *m_passwordLabel;
    QSSLabel *m_repeatLabel;
    LogonPwdLineEdit *m_passwordEdit;
    LogonPwdLineEdit *m_repeatEdit;
    QSSPushButton *m_okButton;
    QSSPushButton *m_cancelButton;
};

#endif
