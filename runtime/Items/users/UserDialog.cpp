/*
 * Builds the form that edits one user row and writes it back through the user model. loadUser()
 * has to run first: it picks the row the other methods work on, fills the fields and lets
 * applyEditRights() decide what the logged-on user may change. slot_buttonOk() then checks the
 * entries, with checkGrade() judging the grade, and hands them to the model. Fingerprint work is
 * passed to the main widget as queued calls, and its answers come back as numbers in
 * slot_FingerprintInfo().
 */
#include "UserDialog.h"

#include "HMIMetaInfo.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "ShowTooltips.h"
#include "UserModel.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QRegExpValidator>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// translate() hands back its source text when there is no translation, so a result equal to the
// key means the group has no display name. Group 3 looks up "3_DisplayName" and, without an entry
// for it, gives an empty string rather than the raw key.
QString displayName(int group)
{
    const QByteArray key = QStringLiteral("%1_DisplayName").arg(group).toUtf8();
    const QString text = QCoreApplication::translate("UserModel", key.constData());
    return text == QString::fromUtf8(key) ? QString() : text;
}

// The list runs up to 20 inclusive, and negative starts are raised to 0. gradesFrom(18) gives 18,
// 19 and 20; a start of 21 gives an empty list.
QStringList gradesFrom(int from)
{
    QStringList grades;
    for (int grade = qMax(0, from); grade <= 20; ++grade)
        grades.append(QString::number(grade));
    return grades;
}

} // namespace

UserDialog::UserDialog(UserModel *model, QWidget *parent)
    : QSSDialog(parent)
    , m_nameEdit(new QSSLineEdit(this))
    , m_passwordEdit(new QSSLineEdit(this))
    , m_confirmEdit(new QSSLineEdit(this))
    , m_groupComboBox(new QSSComboBox(this))
    , m_logoutEdit(new QSSLineEdit(this))
    , m_okButton(new QSSPushButton(this))
    , m_cancelButton(new QSSPushButton(this))
    , m_gradeEdit(new QSSLineEdit(this))
    , m_gradeValidator(new QRegExpValidator(this))
    , m_model(model)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont font = parent && parent == HMIMetaInfo::mainWidget() ? HMIMetaInfo::currentI18nFont()
                                                                : (parent ? parent->font() : this->font());
    font.setPixelSize(qMax(1, int(HMIMetaInfo::wScaleFactor() * 18)));
    setFont(font);

    QVBoxLayout *layout = contentLayout();
    layout->setContentsMargins(11, 1, 11, 11);
    layout->setSpacing(6);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(form);
    for (QSSLabel *&label : m_labels)
        label = new QSSLabel(this);
    const QRegularExpression letters(QStringLiteral("[a-zA-Z0-9]+$"));
    for (QSSLineEdit *edit : { m_nameEdit, m_passwordEdit, m_confirmEdit })
        edit->setMaxLength(UserModel::kMaxTextLength);
    for (QSSLineEdit *edit : { m_passwordEdit, m_confirmEdit }) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setValidator(new QRegularExpressionValidator(letters, edit));
    }
    m_logoutEdit->setValidator(new QIntValidator(0, 60, m_logoutEdit));
    m_logoutEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_gradeEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_groupComboBox->view()->setFont(font);
    // Labels, fields and the texts in languageChange() are matched by position, so a new or moved
    // field has to change in all of these places, and with it the count of 6.
    QWidget *fields[] = { m_nameEdit, m_passwordEdit, m_confirmEdit, m_groupComboBox, m_logoutEdit, m_gradeEdit };
    for (int i = 0; i < 6; ++i) {
        fields[i]->setMinimumHeight(32);
        form->addRow(m_labels[i], fields[i]);
    }

    // Read once per dialog, so a change in runtime.ini shows only in a dialog built afterwards.
    // When the flag is off the fingerprint widgets are not created and their pointers stay null,
    // so code that touches them has to test it first.
    QSettings settings(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    m_fingerprintEnabled = settings.value(QStringLiteral("PrintSettings/FingerprintConnectOpen"), false).toBool();
    if (m_fingerprintEnabled) {
        m_fingerprintBox = new QGroupBox(this);
        m_fingerprintBox->setMinimumHeight(155);
        m_fingerprintBox->setFont(font);
        m_tipsLabel = new QSSLabel(m_fingerprintBox);
        m_tipsLabel->setStyleSheet(QStringLiteral("border:1px solid black"));
        m_tipsLabel->setAlignment(Qt::AlignCenter);
        QFont tipsFont = font;
        tipsFont.setPixelSize(qMax(1, int(HMIMetaInfo::wScaleFactor() * 16)));
        m_tipsLabel->setFont(tipsFont);
        m_addFingerprintButton = new QSSPushButton(m_fingerprintBox);
        m_deleteFingerprintButton = new QSSPushButton(m_fingerprintBox);
        auto *boxLayout = new QVBoxLayout(m_fingerprintBox);
        boxLayout->addWidget(m_tipsLabel, 3);
        auto *row = new QHBoxLayout;
        for (QSSPushButton *button : { m_addFingerprintButton, m_deleteFingerprintButton }) {
            button->setMinimumSize(75, 32);
            row->addWidget(button, 1);
        }
        boxLayout->addLayout(row, 1);
        form->addRow(m_fingerprintBox);
        connect(m_addFingerprintButton, &QPushButton::clicked, this, &UserDialog::slot_addFingerprint);
        connect(m_deleteFingerprintButton, &QPushButton::clicked, this, &UserDialog::slot_deleteFingerprint);
        if (QWidget *main = HMIMetaInfo::mainWidget()) {
            if (main->metaObject()->indexOfSignal("signal_FingerprintInfo(int)") >= 0)
                connect(main, SIGNAL(signal_FingerprintInfo(int)), this, SLOT(slot_FingerprintInfo(int)));
        }
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QSSPushButton *button : { m_okButton, m_cancelButton }) {
        button->setMinimumSize(75, 32);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &UserDialog::slot_buttonOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QSSLineEdit *edit : { m_nameEdit, m_passwordEdit, m_confirmEdit })
        connect(edit, &QLineEdit::textChanged, this, &UserDialog::slot_lineEditTooltip);
    connect(m_logoutEdit, &QLineEdit::textChanged, this, &UserDialog::slot_logoutTooltip);
    languageChange();
}

void UserDialog::languageChange()
{
    setWindowTitle(tr("User editor"));
    setTitle(tr("User editor"));
    const char *const texts[] = { QT_TR_NOOP("Name"), QT_TR_NOOP("Password"), QT_TR_NOOP("ConfirmPassword"),
                                  QT_TR_NOOP("Group"), QT_TR_NOOP("Logout time"), QT_TR_NOOP("User grade") };
    for (int i = 0; i < 6; ++i)
        m_labels[i]->setText(tr(texts[i]));
    m_okButton->setText(QCoreApplication::translate("", "OK"));
    m_cancelButton->setText(QCoreApplication::translate("", "Cancel"));
    if (m_fingerprintEnabled) {
        m_fingerprintBox->setTitle(tr("Fingerprint Manage"));
        m_tipsLabel->setText(tr("Operation Tips"));
        m_addFingerprintButton->setText(tr("Add Fingerprint"));
        m_deleteFingerprintButton->setText(tr("Del Fingerprint"));
    }
}

int UserDialog::editedUserId() const
{
    return m_model->index(m_editedRow, UserModel::IdColumn).data(Qt::EditRole).toInt();
}

void UserDialog::loadUser(int row)
{
    // Set before anything else, since applyEditRights() and refreshFingerprints() find the user
    // through this row.
    m_editedRow = row;
    m_nameEdit->setEnabled(m_model->flags(m_model->index(row, UserModel::NameColumn)) & Qt::ItemIsEditable);
    m_groupComboBox->setEnabled(m_model->flags(m_model->index(row, UserModel::GroupColumn)) & Qt::ItemIsEditable);
    m_groupComboBox->clear();
    // Group 2 is offered only to a logged-on user who belongs to it. For anyone else editing a
    // member of group 2, findData() below gives -1, the box shows no selection, and
    // slot_buttonOk() then leaves the stored group alone.
    const bool inGroup2 = m_model->userInGroup2(m_model->currentUserId());
    for (int group : m_model->groupIds()) {
        if (group == 2 && !inGroup2)
            continue;
        m_groupComboBox->addItem(displayName(group), group);
    }
    m_nameEdit->setText(m_model->index(row, UserModel::NameColumn).data().toString());
    const QString password = m_model->index(row, UserModel::PasswordColumn).data(Qt::EditRole).toString();
    m_passwordEdit->setText(password);
    m_confirmEdit->setText(password);
    const int group = m_model->index(row, UserModel::GroupColumn).data(Qt::EditRole).toInt();
    m_groupComboBox->setCurrentIndex(m_groupComboBox->findData(group));
    m_logoutEdit->setText(m_model->index(row, UserModel::LogoffColumn).data(Qt::EditRole).toString());
    m_gradeEdit->setText(m_model->index(row, UserModel::GradeColumn).data().toString());
    applyEditRights();
    if (m_fingerprintEnabled)
        refreshFingerprints();
}

void UserDialog::setPasswordEnabled(bool on)
{
    m_passwordEdit->setEnabled(on);
    m_confirmEdit->setEnabled(on);
}

// Weighs the ids, grades and management rights of both users. The first half picks the grades that
// may be entered and the state of the group and grade fields; the second half settles the password
// and closes grade and group for the user's own row, so it must come after the first.
void UserDialog::applyEditRights()
{
    const int current = m_model->currentUserId();
    const int currentGrade = m_model->userGrade(current);
    const bool adminCurrent = m_model->currentHasUserManagementRight();
    const int id = editedUserId();
    const bool adminRow = m_model->hasUserManagementRight(id);
    const int rowGrade = m_model->userGrade(id);
    m_gradeEdit->setEnabled(true);
    setPasswordEnabled(true);
    QStringList allowed;
    // Neither side manages users: only a row with a higher grade gets a list, and it starts above
    // the current user's own grade. With a current grade of 5 and a row at 7 the list is 6 to 20;
    // with a row at 5 it stays empty.
    if (!adminRow && !adminCurrent) {
        if (rowGrade > currentGrade) {
            allowed = gradesFrom(currentGrade + 1);
            m_gradePattern = allowed.join(QLatin1Char('|'));
        }
    } else if (!adminRow && adminCurrent) {
        allowed = gradesFrom(current == 1 ? 0 : 1);
        m_gradePattern = allowed.join(QLatin1Char('|'));
    } else if (adminRow && adminCurrent) {
        if (current == 1) {
            m_groupComboBox->setEnabled(true);
        } else if (id == 1) {
            m_groupComboBox->setEnabled(false);
            m_gradeEdit->setEnabled(false);
            setPasswordEnabled(false);
        } else {
            m_groupComboBox->setEnabled(false);
            m_gradeEdit->setEnabled(false);
        }
        allowed = gradesFrom(currentGrade + 1);
    } else {
        m_gradeEdit->setEnabled(false);
        m_groupComboBox->setEnabled(false);
    }
    // An allowed list of 18, 19 and 20 gives ^(18|19|20)$: a typed 1 is kept as a possible start,
    // while 21 is turned down. An empty list gives ^()$, which matches only empty text.
    m_gradeValidator->setRegExp(QRegExp(QStringLiteral("^(%1)$").arg(allowed.join(QLatin1Char('|')))));
    m_gradeEdit->setValidator(m_gradeValidator);

    // The order of these tests matters. One's own row comes first, so user 1 editing itself also
    // loses grade and group; next, user 1 gets the password of the other rows, and only then is
    // the password of user 1 closed to everyone else.
    if (id == current) {
        m_gradeEdit->setEnabled(false);
        m_groupComboBox->setEnabled(false);
        setPasswordEnabled(true);
    } else if (current == 1) {
        setPasswordEnabled(true);
    } else if (id == 1) {
        setPasswordEnabled(false);
    } else if (!adminRow && adminCurrent) {
    } else if (!adminRow || (adminCurrent && currentGrade < rowGrade)) {
        // Reached by a non-manager editing a non-manager, or by a manager editing a manager with a
        // higher grade. A manager editing a non-manager keeps the enabled state set at the top.
        setPasswordEnabled(m_model->passwdChangeable(id));
    } else {
        setPasswordEnabled(false);
    }
}

void UserDialog::slot_lineEditTooltip(const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit)
        showTooltips(edit, QStringLiteral("%1/%2").arg(text.size()).arg(edit->maxLength()));
}

void UserDialog::slot_logoutTooltip()
{
    // Shows the permitted range, not a length; it has to agree with the limits of the
    // QIntValidator in the constructor.
    showTooltips(m_logoutEdit, QStringLiteral("%1/%2").arg(0).arg(60));
}

// Sorts the typed grade into a verdict without writing to the model. An empty field is refused
// even when it is disabled, and in that case *grade is left as the caller set it.
UserDialog::GradeVerdict UserDialog::checkGrade(int *grade) const
{
    const QString stored = m_model->index(m_editedRow, UserModel::GradeColumn).data().toString();
    const QString text = m_gradeEdit->text();
    if (text.isEmpty()) {
        QToolTip::showText(QCursor::pos(), QCoreApplication::translate("UserView",
                                                                        "Invalid number entered, Please try again!"));
        return GradeVerdict::Refused;
    }
    *grade = text.toInt();
    // Whole list entries are compared, so 1 is not accepted merely because 10 is in the list.
    // Grade 0 is judged by the management right alone, and user 1 may enter other numbers without
    // a look at the list.
    const QStringList allowed = m_gradePattern.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const bool accepted = *grade == 0 ? m_model->hasUserManagementRight(m_model->currentUserId())
                                      : m_model->currentUserId() == 1 || allowed.contains(QString::number(*grade));
    if (accepted)
        return GradeVerdict::Write;
    // A grade that is not accepted is no obstacle while it is untouched: with a stored 5 outside
    // the list, an unchanged 5 gives Keep and the other fields can still be saved, while a 4, also
    // outside it, is refused if the field is enabled.
    if (m_gradeEdit->isEnabled() && (*grade == 0 || text != stored)) {
        QToolTip::showText(QCursor::pos(), QCoreApplication::translate(
            "UserView", "Only numbers greater than the current user grade can be entered, Please try again!"));
        m_gradeEdit->selectAll();
        return GradeVerdict::Refused;
    }
    return GradeVerdict::Keep;
}

void UserDialog::slot_buttonOk()
{
    // Blanks are trimmed first, so a name of spaces alone also counts as empty and removes the
    // user, before the password and grade are looked at.
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        // The row no longer names this user once removed: nothing more is written.
        m_model->removeUserAt(m_editedRow);
        hide();
        return;
    }
    // Every field is checked before anything is written: the model writes
    // through to the database, so a refused row must leave the user as it
    // was (and Cancel then has nothing to undo).
    if (m_passwordEdit->text() != m_confirmEdit->text()) {
        QSSMessageBox(QSSMessageBox::Warning, tr("Input error"), tr("confirm password is not equal with password!"), this)
            .exec();
        return;
    }
    if (m_passwordEdit->text().isEmpty()) {
        QSSMessageBox(QSSMessageBox::Warning, tr("Input error"),
                      tr("the length of password must be greater than or equal to  %1!").arg(1), this)
            .exec();
        return;
    }
    int grade = 0;
    const GradeVerdict verdict = checkGrade(&grade);
    if (verdict == GradeVerdict::Refused)
        return;
    // The scan includes the edited row itself, so an unchanged name is found there and not written
    // again. The comparison is case-sensitive.
    bool taken = false;
    for (int row = 0; row < m_model->rowCount(); ++row)
        taken = taken || m_model->index(row, UserModel::NameColumn).data().toString() == name;
    if (!taken)
        m_model->setData(m_model->index(m_editedRow, UserModel::NameColumn), name);
    m_model->setData(m_model->index(m_editedRow, UserModel::PasswordColumn), m_passwordEdit->text());
    if (m_groupComboBox->currentIndex() >= 0)
        m_model->setData(m_model->index(m_editedRow, UserModel::GroupColumn), m_groupComboBox->currentData());
    m_model->setData(m_model->index(m_editedRow, UserModel::LogoffColumn), m_logoutEdit->text().toInt());
    if (verdict == GradeVerdict::Write) {
        m_model->setData(m_model->index(m_editedRow, UserModel::GradeColumn), grade);
        // Reloading comes after the last setData(), because m_editedRow is only a position in the
        // model and nothing below relies on it.
        m_model->reloadUsers();
    }
    if (m_fingerprintEnabled) {
        if (QWidget *main = HMIMetaInfo::mainWidget())
            QMetaObject::invokeMethod(main, "slot_updateFingerprintInfo", Qt::QueuedConnection);
    }
    hide();
}

// ---- fingerprints -----------------------------------------------------------------------------

QString UserDialog::countText() const
{
    return tr("You Can Also Add %1 Fingerprint.").arg(kMaxFingerprints - m_fingerprintCount);
}

void UserDialog::refreshFingerprints()
{
    // Starting from 0, a failed query or a user without a record counts as having no fingerprints:
    // adding is open and deleting closed. Otherwise the comma-separated entries are counted; "3,7"
    // gives 2, which leaves both buttons on. At 5 only deleting remains.
    m_fingerprintCount = 0;
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("select FingerprintIdList from PeripheralUsers where userid=?"));
    query.addBindValue(editedUserId());
    if (query.exec() && query.next())
        m_fingerprintCount = query.value(0).toString().split(QLatin1Char(',')).size();
    m_tipsLabel->setText(countText());
    m_addFingerprintButton->setEnabled(m_fingerprintCount < kMaxFingerprints);
    m_deleteFingerprintButton->setEnabled(m_fingerprintCount >= 1);
}

void UserDialog::slot_addFingerprint()
{
    m_tipsLabel->setText(tr("Please repeatedly press finger 4-6 times."));
    // Locks the whole dialog, OK and Cancel included, while a finger is being read. Codes 3, 4, 5
    // and 11 in slot_FingerprintInfo() unlock it.
    setEnabled(false);
    if (QWidget *main = HMIMetaInfo::mainWidget())
        QMetaObject::invokeMethod(main, "slot_addFingerprint", Qt::QueuedConnection, Q_ARG(int, editedUserId()));
}

void UserDialog::slot_deleteFingerprint()
{
    QSSMessageBox box(QSSMessageBox::Question, tr("PanelRuntime"),
                      tr("Delete all fingerprint information for this user?"), this);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // An answer other than 1 leaves the fingerprints alone. The dialog stays usable during the
    // deletion; codes 6 and 7 refresh the count and the buttons.
    if (box.exec() != 1)
        return;
    if (QWidget *main = HMIMetaInfo::mainWidget())
        QMetaObject::invokeMethod(main, "slot_deleteFingerprint", Qt::QueuedConnection, Q_ARG(int, editedUserId()));
}

void UserDialog::slot_FingerprintInfo(int type)
{
    qDebug() << "slot_FingerprintInfo:" << type;
    if (!m_fingerprintEnabled)
        return;
    const QString lineBreak = QStringLiteral("\n");
    switch (type) {
    case 1:
        m_tipsLabel->setText(tr("Register Mode."));
        break;
    case 2:
        m_tipsLabel->setText(tr("Please repeatedly press finger 4-6 times."));
        break;
    case 3:
        // refreshFingerprints() sets the tips label itself, so the result text has to follow it.
        // With three fingerprints now stored, the label reads "Entry Success." with "You Can Also
        // Add 2 Fingerprint." below.
        refreshFingerprints();
        m_tipsLabel->setText(tr("Entry Success.") + lineBreak + countText());
        setEnabled(true);
        break;
    case 4:
        refreshFingerprints();
        m_tipsLabel->setText(tr("Entry Fail.") + lineBreak + countText());
        setEnabled(true);
        break;
    case 5:
        m_tipsLabel->setText(tr("Entry TimeOut."));
        setEnabled(true);
        break;
    case 6:
        refreshFingerprints();
        m_tipsLabel->setText(tr("Delete Success.") + lineBreak + countText());
        break;
    case 7:
        refreshFingerprints();
        m_tipsLabel->setText(tr("Delete Fail.") + lineBreak + countText());
        break;
    case 8:
        m_tipsLabel->setText(tr("No DataTo Delete"));
        break;
    case 11:
        m_tipsLabel->setText(tr("Connect Error"));
        setEnabled(true);
        break;
    default:
        break;
    }
}
