/*
 * Loads two beep settings into check boxes each time the page is shown and writes them back when
 * Apply is pressed. The constructor reads settings only to decide whether the alarm box can be
 * operated; the ticks come from showEvent, so changes left without Apply are replaced at the next
 * show. Apply stores both values, switches the click beep, sends the pair to the runtime and last
 * emits goback, which the settings panel answers by leaving the page.
 */
#include "BuzzerPage.h"

#include "HMIMetaInfo.h"
#include "RuntimeSettings.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QCheckBox>
#include <QDataStream>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

// The two flags are read once, so switching the alarm beep off here and applying it does not lock
// the box while this page object lives.
BuzzerPage::BuzzerPage(QWidget *parent)
    : QWidget(parent),
      m_beepClickBox(new QCheckBox(this)),
      m_beepAlarmBox(new QCheckBox(this)),
      m_applyButton(new QPushButton(this)),
      m_beepWhenAlarm(RuntimeSettings::getValue("BeepWhenAlarm").toBool()),
      m_beepAutoStop(RuntimeSettings::getValue("BeepAutoStopWhenAlarm").toBool())
{
    // Scaling only enlarges: a factor of 1.5 gives 36 px, while 0.8 still gives 24.
    const int box = qRound(24 * qMax(1.0, double(HMIMetaInfo::wScaleFactor())));
    setStyleSheet(QStringLiteral("QCheckBox::indicator{ width: %1px;height: %2px;}").arg(box).arg(box));
    // The project forbids the continuous alarm beep.
    m_beepAlarmBox->setEnabled(!(!m_beepWhenAlarm && m_beepAutoStop));
    m_applyButton->setMinimumSize(120, 40);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_beepClickBox, 0, Qt::AlignHCenter);
    layout->addWidget(m_beepAlarmBox, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_applyButton, &QPushButton::clicked, this, &BuzzerPage::slot_applyBtnClicked);
    retranslateUi();
}

void BuzzerPage::showEvent(QShowEvent *event)
{
    const bool click = RuntimeSettings::getValue("BeepWhenClicked").toBool();
    const bool alarm = RuntimeSettings::getValue("BeepWhenAlarm").toBool();
    m_beepClickBox->setChecked(click);
    m_beepAlarmBox->setChecked(alarm);
    // The click flag decides whether the panel's press handler beeps, so it is brought back in
    // line with the stored setting.
    HMIMetaInfo::setBeepClickEnabled(click);
    HMIMetaInfo::setBeepACKEnabled(alarm);
    QWidget::showEvent(event);
}

void BuzzerPage::slot_applyBtnClicked()
{
    const bool click = m_beepClickBox->isChecked();
    const bool alarm = m_beepAlarmBox->isChecked();
    RuntimeSettings::setValue("BeepWhenClicked", click);
    RuntimeSettings::setValue("BeepWhenAlarm", alarm);
    HMIMetaInfo::setBeepClickEnabled(click);
    UtilsHelper::EnableBeeper(click ? 1 : 0);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The receiver has to read the two flags in this order, with the same stream version.
    out << click << alarm;
    TcpServer::instance()->sendMessage(QStringLiteral("beepClickEnabled"), payload);
    emit goback();
}

void BuzzerPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void BuzzerPage::retranslateUi()
{
    setWindowTitle(tr("Buzzer"));
    m_beepClickBox->setText(tr("Beep for clicked"));
    m_beepAlarmBox->setText(tr("Beep for unACK alarms continuely"));
    m_applyButton->setText(tr("Apply"));
}
