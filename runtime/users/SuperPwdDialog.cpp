/*
 * Compares the typed super password with the one handed in and, on a match, writes the default
 * password to each listed user through the user model. The users and the super password have to be
 * set before the dialog is shown, because the OK handler works from these copies.
 */
#include "SuperPwdDialog.h"

#include "LogonForm.h"
#include "LogonPwdLineEdit.h"
#include "PasswordDigest.h"
#include "QSSLabel.h"
#include "QSSMessageBox.h"
#include "ShowTooltips.h"
#include "UserModel.h"

SuperPwdDialog::SuperPwdDialog(QWidget *parent)
    : QSSDialog(parent)
    , m_label(new QSSLabel(this))
    , m_passwordEdit(new LogonPwdLineEdit(this))
    , m_okButton(new QSSPushButton(this))
    , m_cancelButton(new QSSPushButton(this))
{
    QFormLayout *form = buildLogonForm(this, m_okButton, m_cancelButton);
    m_passwordEdit->setMinimumWidth(100);
    form->addRow(m_label, m_passwordEdit);
    connect(m_passwordEdit, &LogonPwdLineEdit::sig_lineEditClicked, this, &SuperPwdDialog::slot_lineEditClicked);
    connect(m_okButton, &QPushButton::pressed, this, &SuperPwdDialog::slot_buttonOk);
    languageChange();
    sizeLogonDialog(this);
    // With a parent the dialog opens 380 pixels to the right of and 250 below the parent's
    // position.
    if (parent)
        move(parent->pos() + QPoint(380, 250));
}

void SuperPwdDialog::languageChange()
{
    setWindowTitle(tr("Restore default password"));
    setTitle(tr("Restore default password"));
    m_label->setText(tr("SuperPassword"));
    m_okButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
}

void SuperPwdDialog::showEvent(QShowEvent *event)
{
    QSSDialog::showEvent(event);
    // The same dialog object can be shown repeatedly, so an earlier entry is removed each time.
    m_passwordEdit->clear();
    m_passwordEdit->setFocus();
}

void SuperPwdDialog::slot_lineEditClicked()
{
    // The field's own hints choose the keyboard: a number pad would tell
    // the super password's kind.
    m_passwordEdit->activateWindow();
}

void SuperPwdDialog::slot_buttonOk()
{
    const QByteArray typed = m_passwordEdit->text().toUtf8();
    const QByteArray expected = m_superPassword.toUtf8();
    // An empty super password would let anybody reset every user.
    if (expected.isEmpty() || typed.size() != expected.size()
        || !PasswordDigest::equalConstantTime(typed, expected)) {
        m_passwordEdit->setFocus();
        showTooltips(m_passwordEdit, tr("Invalid superPassword!"));
        return;
    }
    const QString password = UserModel::defaultPassword();
    // The model finds each user by name and leaves a stored digest alone if it already matches the
    // default password.
    for (const QString &name : qAsConst(m_users))
        userModel()->setPassword(name, password);
    // accept hides the dialog before the message opens. This slot runs inside the dialog's event
    // loop, so its exec returns only after the message box is closed.
    accept();
    // The default password itself is not shown: it is a secret of the site.
    QSSMessageBox box(QSSMessageBox::Warning, tr("Restore default password"),
                      tr("Restore %1's default password(%2) success!").arg(tr("All Users"), UserModel::passwordPlaceholder()),
                      HMIMetaInfo::mainWidget());
    box.exec();
}
