/*
 * Asks before a factory restore and then runs it. A click on the button enters
 * slot_applyBtnClicked, which may stop at the password prompt, and goes on to
 * slot_passwdOkClicked, which sets the clock and calls UtilsHelper::Restore. The outcome leaves as
 * a signal: restored when that call returns 0, goback otherwise.
 */
#include "RestorePage.h"

#include "DownloadPasswordPage.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The zone goes first and the reading is written after it, so the wall clock shows the same time
// in the new zone: 14:00 stays 14:00.
void setClock(const QString &zone, const QDateTime &reading)
{
    UtilsHelper::SetHMITimeZone(zone);
    QDateTime moment = reading;
    UtilsHelper::SetDateTime(moment);
}

} // namespace

RestorePage::RestorePage(QWidget *parent)
    : QWidget(parent),
      m_questionLabel(new QLabel(this)),
      m_restoreButton(new QPushButton(this)),
      m_passwordPrompt(new DownloadPasswordPage(this))
{
    m_questionLabel->setAlignment(Qt::AlignCenter);
    m_restoreButton->setObjectName(QStringLiteral("restore"));
    m_restoreButton->setMinimumSize(120, 40);
    m_passwordPrompt->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch(1);
    layout->addWidget(m_questionLabel);
    layout->addWidget(m_restoreButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_restoreButton, &QPushButton::clicked, this, &RestorePage::slot_applyBtnClicked);
    retranslateUi();
}

void RestorePage::slot_applyBtnClicked()
{
    // Both conditions must hold for the prompt to come up: with no download password set, the flag
    // alone asks for nothing.
    if (!RuntimeSettings::getValue("/password/download").toString().isEmpty()
        && RuntimeSettings::getValue("isPasswordForFactoryRecovery").toBool()) {
        m_passwordPrompt->exec();
        // Without the right password the page stays as it is and neither signal is sent.
        if (!m_passwordPrompt->isPasswordRight())
            return;
    }
    slot_passwdOkClicked();
}

void RestorePage::slot_passwdOkClicked()
{
    // Taken before the clock is touched, because the failure path below needs the old zone and
    // reading.
    const QDateTime reading = UtilsHelper::getCurrentDateTime();
    const QString zone = RuntimeSettings::getValue("TimeZone").toString();
    setClock(QStringLiteral("UTC"), reading);
    PanelAutostartMetaDate::log(1, "factory restore from the settings panel");
    if (UtilsHelper::Restore() == 0) {
        emit restored();
        return;
    }
    // Nothing was restored: the panel keeps its zone and its reading.
    PanelAutostartMetaDate::log(0, "factory restore failed: time zone %s given back", qPrintable(zone));
    setClock(zone, reading);
    emit goback();
}

void RestorePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void RestorePage::retranslateUi()
{
    setWindowTitle(tr("Restore"));
    m_questionLabel->setText(tr("Are you sure to Restore Factory Setting?"));
    m_restoreButton->setText(tr("YES"));
}
