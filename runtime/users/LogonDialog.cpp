/*
 * Runs the logon dialog from filling the user list to accepting or refusing a logon. setUsers
 * reads from runtime.ini whether the list is shown, and the show, click and OK handlers later take
 * this choice from the combo's visibility. OK hands name and password to the user model, goes
 * through the new-password dialog when the model reports a default password, and checks the
 * requested right last. The users and the right therefore have to be set before the dialog is run.
 */
#include "LogonDialog.h"

#include "LogonForm.h"
#include "LogonPwdLineEdit.h"
#include "NewPasswordDialog.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "ShowTooltips.h"
#include "UserModel.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

LogonDialog::LogonDialog(QWidget *parent)
    : QSSDialog(parent)
    , m_userLabel(new QSSLabel(this))
    , m_passwordLabel(new QSSLabel(this))
    , m_userCombo(new QSSComboBox(this))
    , m_passwordEdit(new LogonPwdLineEdit(this))
    , m_okButton(new QSSPushButton(this))
    , m_cancelButton(new QSSPushButton(this))
{
    QFormLayout *form = buildLogonForm(this, m_okButton, m_cancelButton);
    m_userCombo->setMinimumHeight(32);
    form->addRow(m_userLabel, m_userCombo);
    form->addRow(m_passwordLabel, m_passwordEdit);
    connect(m_passwordEdit, &LogonPwdLineEdit::sig_lineEditClicked, this, &LogonDialog::slot_lineEditClicked);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &LogonDialog::slot_lineEditTooltip);
    connect(m_okButton, &QPushButton::pressed, this, &LogonDialog::slot_buttonOk);
    languageChange();
    sizeLogonDialog(this);
}

void LogonDialog::languageChange()
{
    QFont font = HMIMetaInfo::currentI18nFont();
    // Qt does not accept a pixel size below 1, so small scales are raised: a factor of 0.05 gives
    // int(0.9) = 0, which becomes 1.
    font.setPixelSize(qMax(1, int(18 * HMIMetaInfo::wScaleFactor())));
    for (QWidget *widget : { static_cast<QWidget *>(this), static_cast<QWidget *>(m_userLabel),
                             static_cast<QWidget *>(m_passwordLabel), static_cast<QWidget *>(m_userCombo),
                             static_cast<QWidget *>(m_userCombo->view()), static_cast<QWidget *>(m_passwordEdit),
                             static_cast<QWidget *>(m_okButton), static_cast<QWidget *>(m_cancelButton) })
        widget->setFont(font);
    setWindowTitle(tr("User logon"));
    setTitle(tr("User logon"));
    m_userLabel->setText(tr("User"));
    m_passwordLabel->setText(tr("Password"));
    m_okButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
}

void LogonDialog::setUsers(const QMap<int, QString> &users)
{
    QSettings settings(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const bool listed = settings.value(QStringLiteral("isLoginUserComboBoxEnabled"), true).toBool();
    m_userLabel->setVisible(listed);
    m_userCombo->setVisible(listed);
    // Both lists are emptied before the early return, so that switching the user list off leaves
    // no earlier names behind.
    m_userCombo->clear();
    m_users.clear();
    if (!listed) {
        sizeLogonDialog(this);
        return;
    }
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        const QByteArray key = QStringLiteral("%1_DisplayName").arg(it.key()).toUtf8();
        // translate returns the key itself when there is no translation. For user 3 the key is
        // "3_DisplayName"; if that comes back, the name from the database is shown instead.
        QString shown = QCoreApplication::translate("LogonDialog", key.constData());
        if (shown == QString::fromUtf8(key))
            shown = it.value();
        // The entry shows the translated text but carries the stored name as its data. The
        // DefaultUser look-up and the OK handler use the data, so the language does not affect who
        // is logged on.
        m_userCombo->addItem(shown, it.value());
        m_users.insert(it.key(), shown);
    }
    const QString preferred = settings.value(QStringLiteral("DefaultUser"), QStringLiteral("admin")).toString();
    const int index = m_userCombo->findData(preferred);
    // findData gives -1 for a user who is not listed; the first entry is chosen then.
    m_userCombo->setCurrentIndex(index >= 0 ? index : 0);
}

void LogonDialog::showEvent(QShowEvent *event)
{
    QSSDialog::showEvent(event);
    // isVisibleTo tells whether the combo itself was hidden by setUsers, independent of the dialog
    // being on screen.
    if (m_userCombo->isVisibleTo(this)) {
        if (m_userCombo->currentIndex() >= 0)
            m_passwordEdit->clear();
        m_userCombo->setFocus();
    } else {
        m_passwordEdit->clear();
        m_passwordEdit->setFocus();
    }
}

void LogonDialog::slot_lineEditClicked()
{
    if (!m_userCombo->isVisibleTo(this) || m_userCombo->currentIndex() < 0)
        return;
    // The field's own hints choose the keyboard, the same for every user: a
    // number pad for some users would tell who has a digits-only password.
    m_passwordEdit->activateWindow();
}

void LogonDialog::slot_lineEditTooltip(const QString &text)
{
    showTooltips(m_passwordEdit, QStringLiteral("%1/%2").arg(text.size()).arg(m_passwordEdit->maxLength()));
}

void LogonDialog::slot_buttonOk()
{
    const bool listed = m_userCombo->isVisibleTo(this);
    if (listed && m_userCombo->currentText().isEmpty()) {
        m_userCombo->setFocus();
        return;
    }
    const QString name = listed ? m_userCombo->currentData().toString() : QString();
    const QPointer<LogonDialog> self(this);
    UserModel *model = userModel();
    int defaultPasswordUser = 0;
    // With the list hidden the name is empty, and the model finds the user by the password alone.
    // A refusal that leaves defaultPasswordUser at 0 is a plain failure; any other value is the
    // user who must first choose a new password.
    if (!model->logonUser(name, m_passwordEdit->text(), &defaultPasswordUser)) {
        if (!defaultPasswordUser) {
            m_passwordEdit->setFocus();
            showTooltips(m_passwordEdit, tr("Invalid password!"));
            return;
        }
        if (!replaceDefaultPassword(defaultPasswordUser) || !self)
            return;
    }
    if (!self)
        return;
    // -1 means that no right was asked for. The user is already logged on here, so a missing right
    // keeps the dialog open but does not undo the logon. The false stops the model from opening a
    // logon dialog of its own.
    if (m_authorization != -1 && !model->checkAuthority(m_authorization, false)) {
        m_passwordEdit->setFocus();
        showTooltips(m_passwordEdit, tr("User insufficient authority!"));
        return;
    }
    accept();
}

// The user proved the default password; a new one, given twice, replaces it
// and logs the user on. Cancel leaves the user logged off.
bool LogonDialog::replaceDefaultPassword(int userId)
{
    const QPointer<LogonDialog> self(this);
    NewPasswordDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || !self)
        return false;
    UserModel *model = userModel();
    // The new password must be stored before the logon; if the model refuses it, the logon is not
    // tried.
    if (!model->replaceDefaultPassword(userId, dialog.password()) || !model->logonUserId(userId)) {
        m_passwordEdit->setFocus();
        showTooltips(m_passwordEdit, tr("Invalid password!"));
        return false;
    }
    m_passwordEdit->clear();
    return true;
}
