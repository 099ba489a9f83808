/*
 * Lets the user pick which screen starts first. The choice is held in the order of the stored
 * "ScreenList": showEvent copies the list into m_screenList and the box, and Apply reorders that
 * copy, stores it and sends a notice.
 */
#include "StartScreenPage.h"

#include "RuntimeSettings.h"
#include "TcpServer.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StartScreenPage::StartScreenPage(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_screenBox(new QComboBox(this)), m_applyButton(new QPushButton(this))
{
    m_screenBox->setMinimumSize(200, 36);
    m_applyButton->setMinimumSize(120, 40);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_label);
    row->addWidget(m_screenBox);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addWidget(m_applyButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_applyButton, &QPushButton::clicked, this, &StartScreenPage::slot_applyBtnClicked);
    retranslateUi();
}

void StartScreenPage::showEvent(QShowEvent *event)
{
    // Without a stored list the box and m_screenList keep what they had.
    if (RuntimeSettings::contains("ScreenList")) {
        m_screenList = RuntimeSettings::getValue("ScreenList").toStringList();
        m_screenBox->clear();
        m_screenBox->addItems(m_screenList);
        // Entry 0 is the present start screen, so Apply without a new choice keeps it in front.
        m_screenBox->setCurrentIndex(0);
    }
    QWidget::showEvent(event);
}

void StartScreenPage::slot_applyBtnClicked()
{
    const QString chosen = m_screenBox->currentText();
    // Removing before prepending keeps the name from appearing twice, and the others hold their
    // order: from A, B, C the choice C gives C, A, B.
    m_screenList.removeAll(chosen);
    m_screenList.prepend(chosen);
    RuntimeSettings::setValue("ScreenList", m_screenList);
    // Sent after storing, since the message itself carries no list.
    TcpServer::instance()->sendMessage(QStringLiteral("ScreenListChange"), QByteArray());
    emit goback();
}

void StartScreenPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void StartScreenPage::retranslateUi()
{
    setWindowTitle(tr("Start Screen"));
    m_label->setText(tr("Start Screen"));
    m_applyButton->setText(tr("Apply"));
}
