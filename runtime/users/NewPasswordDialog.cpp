/*
 * Checks a new password in a fixed order: empty, equal to the default, different from the repeated
 * entry. The first check that fails ends the attempt with a tip at the field concerned. Nothing is
 * stored here; the caller reads the password after the dialog was accepted and hands it on.
 */
#include "NewPasswordDialog.h"

#include "LogonForm.h"
#include "LogonPwdLineEdit.h"
#include "PasswordDigest.h"
#include "QSSLabel.h"
#include "ShowTooltips.h"
#include "UserModel.h"

NewPasswordDialog::NewPasswordDialog(QWidget *parent)
    : QSSDialog(parent)
    , m_passwordLabel(new QSSLabel(this))
    , m_repeatLabel(new QSSLabel(this))
    , m_passwordEdit(new LogonPwdLineEdit(this))
    , m_repeatEdit(new LogonPwdLineEdit(this))
    , m_okButton(new QSSPushButton(this))
    , m_cancelButton(new QSSPushButton(this))
{
    QFormLayout *form = buildLogonForm(this, m_okButton, m_cancelButton);
    form->addRow(m_passwordLabel, m_passwordEdit);
    form->addRow(m_repeatLabel, m_repeatEdit);
    connect(m_okButton, &QPushButton::pressed, this, &NewPasswordDialog::slot_buttonOk);
    languageChange();
    sizeLogonDialog(this);
}

void NewPasswordDialog::languageChange()
{
    setWindowTitle(tr("New password"));
    setTitle(tr("New password"));
    m_passwordLabel->setText(tr("New password"));
    m_repeatLabel->setText(tr("Repeat"));
    m_okButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
}

QString NewPasswordDialog::password() const
{
    return m_passwordEdit->text();
}

void NewPasswordDialog::slot_buttonOk()
{
    const QString typed = m_passwordEdit->text();
    if (typed.isEmpty())
        return refuse(m_passwordEdit, tr("The password cannot be empty!"));
    if (typed == UserModel::defaultPassword())
        return refuse(m_passwordEdit, tr("The default password cannot be kept!"));
    const QByteArray first = typed.toUtf8();
    const QByteArray second = m_repeatEdit->text().toUtf8();
    // The sizes are compared first, so that the digest helper gets arrays of equal length: "abc1"
    // and "abc" are refused on 4 against 3 alone.
    if (first.size() != second.size() || !PasswordDigest::equalConstantTime(first, second))
        return refuse(m_repeatEdit, tr("The two passwords differ!"));
    accept();
}

void NewPasswordDialog::refuse(LogonPwdLineEdit *field, const QString &why)
{
    // Neither field is cleared, so the operator can correct one entry without typing both again.
    field->setFocus();
    showTooltips(field, why);
}
