/*
 * Edits the two idle times in minutes. Showing the page loads them from RuntimeSettings into the
 * boxes. Apply then works in a fixed order: it stores both values, passes them to the running
 * saver if there is one, notifies the TCP side and asks to go back.
 */
#include "ScreensaverPage.h"

#include "BacklightAndSaver.h"
#include "MainWidget.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "ShowTooltips.h"
#include "TcpServer.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kMaxMinutes = 255;

// Shared by both boxes, so the two times have the same range and the same keyboard.
QSpinBox *minutesBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, kMaxMinutes);
    box->setMinimumSize(200, 36);
    // Minutes: the number keyboard.
    box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return box;
}

} // namespace

ScreensaverPage::ScreensaverPage(QWidget *parent)
    : QWidget(parent),
      m_saverLabel(new QLabel(this)),
      m_saverMinutesBox(minutesBox(this)),
      m_backlightLabel(new QLabel(this)),
      m_backlightMinutesBox(minutesBox(this)),
      m_applyButton(new QPushButton(this))
{
    m_applyButton->setMinimumSize(120, 40);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setSpacing(24);
    form->addRow(m_saverLabel, m_saverMinutesBox);
    form->addRow(m_backlightLabel, m_backlightMinutesBox);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(form);
    layout->setAlignment(form, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_applyButton, &QPushButton::clicked, this, &ScreensaverPage::slot_btnApplyClicked);
    retranslateUi();
}

bool ScreensaverPage::event(QEvent *event)
{
    // Loading on Show drops edits that were left without Apply. The box clamps what it is given: a
    // stored 300 shows as 255, and text that is no number becomes 0.
    if (event->type() == QEvent::Show) {
        m_saverMinutesBox->setValue(RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt());
        m_backlightMinutesBox->setValue(RuntimeSettings::getValue("ScreenSaver/BLWaitTime").toInt());
    } else if (event->type() == QEvent::Hide) {
        // The boxes' range tip belongs to this page only.
        showTooltips(nullptr, QString());
    }
    // The base class must still get the event: it is what dispatches to the specific handlers,
    // changeEvent below among them.
    return QWidget::event(event);
}

void ScreensaverPage::slot_btnApplyClicked()
{
    const int saver = m_saverMinutesBox->value();
    const int backlight = m_backlightMinutesBox->value();
    RuntimeSettings::setValue("ScreenSaver/SCRWaitTime", saver);
    RuntimeSettings::setValue("ScreenSaver/BLWaitTime", backlight);
    // The main widget or its saver may be absent; the times are then stored all the same, just not
    // handed over.
    const MainWidget *widget = PanelAutostartMetaDate::mainWidget();
    if (BacklightAndSaver *idle = widget ? widget->screenSaver() : nullptr)
        idle->setSaverTimes(saver, backlight);
    // The message has no payload, so it is sent after the values are stored, when a receiver can
    // read them from the settings.
    TcpServer::instance()->sendMessage(QStringLiteral("SaverChanged"), QByteArray());
    emit goback();
}

void ScreensaverPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ScreensaverPage::retranslateUi()
{
    setWindowTitle(tr("Screensaver"));
    m_saverLabel->setText(tr("Enter screensaver time(m):"));
    m_backlightLabel->setText(tr("Close backLight time(m):"));
    m_applyButton->setText(tr("Apply"));
}
