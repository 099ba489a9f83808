/*
 * Shows the device type and versions, takes the local password and runs a countdown that ends in a
 * screen calibration. The countdown ticks while the page is shown: showEvent() starts the timer,
 * hideEvent() halts it with the remaining count kept, and stopCalibrateCountdown() ends it for
 * later shows too. The login button and the Return key both lead to slot_login(), which emits
 * logon() on a match. Each show also empties the password field and reads the versions again.
 */
#include "LoginPage.h"

#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PasswordLineEdit.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolTip>

namespace {

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("606060"));
    return label;
}

bool isLandscape()
{
    // Rotations 0 and 2 count as landscape and every other value as portrait; the page's spacing
    // and the version format depend on this.
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 0 || rotation == 2;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent),
      m_countdownLabel(new QLabel(this)),
      m_countdownValue(new QLabel(QStringLiteral("20"), this)),
      m_deviceTypeLabel(new QLabel(this)),
      m_deviceTypeValue(valueLabel(this)),
      m_runtimeVersionLabel(new QLabel(this)),
      m_runtimeVersionValue(valueLabel(this)),
      m_autostartVersionLabel(new QLabel(this)),
      m_autostartVersionValue(valueLabel(this)),
      m_passwordLabel(new QLabel(this)),
      m_diskNote(new QLabel(this)),
      m_passwordEdit(new PasswordLineEdit(this)),
      m_loginButton(new QPushButton(this)),
      m_countdownTimer(new QTimer)
{
    m_countdownValue->setStyleSheet(QStringLiteral("QLabel{ color: red; }"));
    m_passwordEdit->setDigitsOnly(kPasswordLength);
    m_passwordEdit->setMinimumSize(200, 36);
    m_loginButton->setMinimumSize(120, 40);
    // The model name is read once, here, unlike the versions, which showVersions() renews at every
    // show.
    m_deviceTypeValue->setText(RuntimeSettings::modelName(HMIMetaInfo::deviceType()));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(m_countdownLabel, m_countdownValue);
    form->addRow(m_deviceTypeLabel, m_deviceTypeValue);
    form->addRow(m_runtimeVersionLabel, m_runtimeVersionValue);
    form->addRow(m_autostartVersionLabel, m_autostartVersionValue);
    form->addRow(m_passwordLabel, m_passwordEdit);
    // Portrait has less width to spare, so the side spacers ask for 10 pixels instead of 20 and
    // the gap between label and value shrinks from 24 to 10.
    const int side = isLandscape() ? 20 : 10;
    form->setHorizontalSpacing(isLandscape() ? 24 : 10);
    auto *formRow = new QHBoxLayout;
    formRow->addSpacerItem(new QSpacerItem(side, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formRow->addLayout(form);
    formRow->addSpacerItem(new QSpacerItem(side, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_loginButton);
    buttonRow->addStretch();
    m_diskNote->setAlignment(Qt::AlignCenter);
    m_diskNote->setWordWrap(true);
    m_diskNote->setStyleSheet(QStringLiteral("QLabel{ color: #c00000; }"));
    m_diskNote->hide();
    auto *page = new QVBoxLayout(this);
    page->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(m_diskNote);
    page->addLayout(formRow);
    page->addLayout(buttonRow);
    page->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(m_countdownTimer, &QTimer::timeout, this, &LoginPage::slot_checkTimeout);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPage::slot_login);
    connect(m_passwordEdit, &QLineEdit::returnPressed, this, &LoginPage::slot_login);
    retranslate();
}

LoginPage::~LoginPage()
{
    // The timer was created without a parent, so no other object deletes it.
    delete m_countdownTimer;
}

bool LoginPage::isCountdownRunning() const
{
    return m_countdownTimer->isActive();
}

void LoginPage::retranslate()
{
    setWindowTitle(tr("Login"));
    m_countdownLabel->setText(tr("Enter Calibrate countdown:"));
    m_deviceTypeLabel->setText(tr("HMI device type:"));
    m_runtimeVersionLabel->setText(tr("PanelRuntime version:"));
    m_autostartVersionLabel->setText(tr("PanelAutoStart version:"));
    m_passwordLabel->setText(tr("Enter password:"));
    m_loginButton->setText(tr("Login"));
    m_diskNote->setText(tr("A USB disk or SD card was put in: log in to open the Download page."));
}

void LoginPage::setDiskNoteShown(bool shown)
{
    m_diskNote->setVisible(shown);
}

void LoginPage::showVersions()
{
    // Landscape puts the date in brackets behind the version on one line, while portrait breaks
    // the line before the bracket to keep the column narrow. Passing both values to one arg() call
    // fills them in a single pass, so a percent sign in the version could not be taken for a place
    // marker.
    const QString form = isLandscape() ? QStringLiteral("%1(%2)") : QStringLiteral("%1\n(%2)");
    const QString date = QLatin1String(kVersionDate);
    m_runtimeVersionValue->setText(
        form.arg(UtilsHelper::newVersionToString(PanelAutostartMetaDate::runtimeVersion(), true), date));
    m_autostartVersionValue->setText(
        form.arg(UtilsHelper::newVersionToString(PanelAutostartMetaDate::autostartVersion(), true), date));
}

void LoginPage::showEvent(QShowEvent *event)
{
    m_passwordEdit->setFocus();
    m_passwordEdit->clear();
    showVersions();
    // start() begins a full tick, so the part of a tick that had passed before a hide is counted
    // again. Once the countdown was stopped for good, the flag keeps a new show from reviving it.
    if (!m_countdownStopped)
        m_countdownTimer->start(m_tickMs);
    QWidget::showEvent(event);
}

void LoginPage::hideEvent(QHideEvent *event)
{
    // The operator is elsewhere (the menu, or the runtime's screens): a
    // calibration must not start under them. The count goes on at the next show.
    m_countdownTimer->stop();
    QWidget::hideEvent(event);
}

void LoginPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LoginPage::slot_checkTimeout()
{
    // The value is shown first and lowered afterwards, so 0 never appears. With 2 left, the next
    // two ticks show 2 and 1 and the third one starts the calibration.
    if (m_countdownLeft > 0) {
        m_countdownValue->setText(QString::number(m_countdownLeft));
        --m_countdownLeft;
        return;
    }
    // The timer is stopped before calibrate() is called, so no further tick can start a second
    // calibration while the first is under way.
    m_countdownTimer->stop();
    m_countdownLabel->hide();
    m_countdownValue->hide();
    PanelAutostartMetaDate::log(1, "calibration countdown ended: calibrating");
    UtilsHelper::calibrate(RuntimeSettings::getValue("CursorVisible").toBool());
}

void LoginPage::stopCalibrateCountdown()
{
    if (m_countdownStopped)
        return;
    // Unlike the pause in hideEvent(), this sets the flag that showEvent() tests, and it removes
    // the countdown row's texts from view. Further calls return early and change nothing.
    m_countdownStopped = true;
    m_countdownTimer->stop();
    m_countdownLabel->hide();
    m_countdownValue->hide();
}

void LoginPage::slot_login()
{
    const QString entry = m_passwordEdit->text();
    if (RuntimeSettings::checkPassword("/password/local", entry)) {
        // The field is emptied before logon() goes out, so the password is gone from the page by
        // the time a receiver moves on.
        m_passwordEdit->clear();
        emit logon();
        return;
    }
    // A wrong entry stays in the field for correction, and the note appears at the mouse pointer,
    // which after a click lies on the login button.
    QToolTip::showText(QCursor::pos(), tr("Password error!"));
}
