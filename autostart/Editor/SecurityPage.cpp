/*
 * Changes one of four passwords, picked by the tab row. The chosen tab's id is kept in
 * m_passwordKind, and settingKey turns it into the settings key that slot_applyBtnClicked checks
 * and writes. Showing the page returns it to the Local tab with empty fields. While the local
 * password is still the built-in one, a note is placed by hand between the tabs and the form. A
 * successful change ends in goback after a short delay.
 */
#include "SecurityPage.h"

#include "MessageDlg.h"
#include "PanelAutostartMetaDate.h"
#include "PasswordLineEdit.h"
#include "RuntimeSettings.h"
#include "ShowTooltips.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMaxPasswordLength = 20;
// Time for the success notice to be read before the page asks to be left.
constexpr int kBackAfterMs = 1000;

// One hook for the whole program, held in a function-local static, so it is constructed at first
// use and can be set before a page exists.
std::function<void()> &transferReload()
{
    static std::function<void()> reload;
    return reload;
}

PasswordLineEdit *passwordEdit(QWidget *parent)
{
    auto *edit = new PasswordLineEdit(parent);
    edit->setDigitsOnly(kMaxPasswordLength);
    edit->setMinimumSize(200, 36);
    return edit;
}

} // namespace

SecurityPage::SecurityPage(QWidget *parent)
    : QWidget(parent),
      m_tabs(new QButtonGroup(this)),
      m_firstUseNote(new QLabel(this)),
      m_oldLabel(new QLabel(this)),
      m_newLabel(new QLabel(this)),
      m_confirmLabel(new QLabel(this)),
      m_oldEdit(passwordEdit(this)),
      m_newEdit(passwordEdit(this)),
      m_confirmEdit(passwordEdit(this)),
      m_applyButton(new QPushButton(this))
{
    auto *tabRow = new QHBoxLayout;
    // The button ids are the Kind values themselves, so the enum must stay without gaps from Local
    // to UploadHistory; retranslateUi and slot_applyBtnClicked look the tabs up by these ids.
    for (int kind = Local; kind <= UploadHistory; ++kind) {
        auto *tab = new QPushButton(this);
        tab->setObjectName(QStringLiteral("link"));
        tab->setCheckable(true);
        tab->setMinimumSize(105, 40);
        m_tabs->addButton(tab, kind);
        tabRow->addWidget(tab);
    }
    m_tabs->setExclusive(true);
    m_tabs->button(Local)->setChecked(true);
    m_applyButton->setMinimumSize(120, 40);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setSpacing(24);
    form->addRow(m_oldLabel, m_oldEdit);
    form->addRow(m_newLabel, m_newEdit);
    form->addRow(m_confirmLabel, m_confirmEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(20);
    layout->addLayout(tabRow);
    // Not in the layout: in the room between the tabs and the form, so the
    // page's fields stay where they always are.
    m_firstUseNote->setAlignment(Qt::AlignCenter);
    m_firstUseNote->setStyleSheet(QStringLiteral("QLabel{ color: #c00000; }"));
    m_firstUseNote->hide();
    layout->addStretch(1);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // buttonClicked also comes from click() in code but not from setChecked(), which is why
    // showEvent uses click() to reset the page.
    connect(m_tabs, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &SecurityPage::slot_changePWBtnClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &SecurityPage::slot_applyBtnClicked);
    retranslateUi();
}

void SecurityPage::setTransferPasswordsReload(const std::function<void()> &reload)
{
    transferReload() = reload;
}

// A kind other than the three transfer ones falls to the panel's own password.
const char *SecurityPage::settingKey(int kind)
{
    switch (kind) {
    case Upload:
        return "/password/upload";
    case Download:
        return "/password/download";
    case UploadHistory:
        return "/password/uploadHistory";
    default:
        return "/password/local";
    }
}

// The stored password is a digest, so it cannot be compared with the default as text; the default
// is run through checkPassword as if it had been typed.
bool SecurityPage::localPasswordIsBuiltIn()
{
    const char *local = settingKey(Local);
    return RuntimeSettings::checkPassword(local, RuntimeSettings::defaultValue(local));
}

// Clearing the fields keeps digits typed for one password from being applied to another. It also
// serves as the cleanup after a change.
void SecurityPage::slot_changePWBtnClicked(int kind)
{
    m_passwordKind = kind;
    m_oldEdit->clear();
    m_newEdit->clear();
    m_confirmEdit->clear();
}

void SecurityPage::showEvent(QShowEvent *event)
{
    // Goes through slot_changePWBtnClicked, so the kind and the three fields are reset together
    // with the checked tab.
    m_tabs->button(Local)->click();
    m_notice.clear();
    m_firstUseNote->setVisible(localPasswordIsBuiltIn());
    QWidget::showEvent(event);
    // Brings the geometry of the tabs and the form up to date first, since placeFirstUseNote reads
    // it.
    if (layout())
        layout()->activate();
    placeFirstUseNote();
}

void SecurityPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFirstUseNote();
}

// Fills the room between the tabs and the first form row, with 2 pixels kept free at both ends.
// With the tabs' bottom at 80 and the row's top at 140 the note runs from 82 to 138, 56 high; if
// its text needs more, the size hint wins.
void SecurityPage::placeFirstUseNote()
{
    const int top = m_tabs->button(Local)->geometry().bottom() + 2;
    const int bottom = qMin(m_oldLabel->geometry().top(), m_oldEdit->geometry().top()) - 2;
    m_firstUseNote->setGeometry(4, top, width() - 8, qMax(m_firstUseNote->sizeHint().height(), bottom - top));
}

// The text is kept as well as shown, so notice() can give it back after the tip is gone.
void SecurityPage::tell(const QString &text)
{
    m_notice = text;
    showTooltips(m_applyButton, text);
}

bool SecurityPage::emptyPasswordConfirmed()
{
    MessageDlg ask(this);
    ask.setMessage(tr("The new password is empty: the settings are then open to everyone. Use it?"),
                   MessageDlg::Question);
    return ask.exec() == QDialog::Accepted;
}

// The checks run from the cheapest to the one that needs the user: the two new entries must match,
// the old password must be right, and an empty new one must be confirmed. Nothing is stored until
// they have passed, and a refusal leaves the fields as typed.
void SecurityPage::slot_applyBtnClicked()
{
    const QString entered = m_newEdit->text();
    if (entered != m_confirmEdit->text()) {
        tell(tr("The password and confirm password do not match"));
        return;
    }
    const char *key = settingKey(m_passwordKind);
    if (!RuntimeSettings::checkPassword(key, m_oldEdit->text())) {
        tell(tr("The old password is not correct"));
        return;
    }
    if (entered.isEmpty() && !emptyPasswordConfirmed())
        return;
    RuntimeSettings::setPassword(key, entered);
    // The log line names the settings key, not the password.
    PanelAutostartMetaDate::log(1, "settings panel: password %s changed", key);
    // Runs after setPassword, so a reload reads the new value; it is called for a Local change
    // too.
    if (transferReload())
        transferReload()();
    tell(tr("change %1 successfully").arg(m_tabs->button(m_passwordKind)->text()));
    if (m_passwordKind == Local)
        m_firstUseNote->hide();
    // Keeps the current kind and just empties the fields.
    slot_changePWBtnClicked(m_passwordKind);
    // Bound to this page: if it is destroyed within the second, the signal is not sent.
    QTimer::singleShot(kBackAfterMs, this, &SecurityPage::goback);
}

void SecurityPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void SecurityPage::retranslateUi()
{
    setWindowTitle(tr("Security"));
    m_tabs->button(Local)->setText(tr("Local"));
    m_tabs->button(Upload)->setText(tr("Upload"));
    m_tabs->button(Download)->setText(tr("Download"));
    m_tabs->button(UploadHistory)->setText(tr("Upload His."));
    m_oldLabel->setText(tr("Old Password:"));
    m_newLabel->setText(tr("New Password:"));
    m_confirmLabel->setText(tr("Confirm Password:"));
    m_applyButton->setText(tr("Apply"));
    m_firstUseNote->setText(tr("The factory password must be changed before the panel can be used:\n"
                               "give it as the old password, then a new one twice."));
}
