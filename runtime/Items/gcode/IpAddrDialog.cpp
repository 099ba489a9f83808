/*
 * Asks for an IP address with OK and Cancel. The constructor builds the widgets once, and
 * retranslate() fills in their texts, both then and at each language change.
 */
#include "IpAddrDialog.h"

#include "IpLineEdit.h"
#include "QSSLabel.h"
#include "QSSPushButton.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>

namespace gcode {

IpAddrDialog::IpAddrDialog(QWidget *parent)
    : QSSDialog(parent)
    , m_label(new QSSLabel(this))
    , m_ip(new IpLineEdit(this))
    , m_ok(new QSSPushButton(this))
    , m_cancel(new QSSPushButton(this))
{
    // Style sheet selectors such as #ip and findChild() match these object names, so renaming one
    // silently breaks them.
    m_ip->setObjectName(QStringLiteral("ip"));
    m_ip->setMinimumHeight(32);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    for (QSSPushButton *button : { m_ok, m_cancel })
        button->setMinimumSize(75, 32);
    auto *form = new QFormLayout;
    form->addRow(m_label, m_ip);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    // Both layouts were created without a parent; addLayout() hands them to the content layout,
    // which then deletes them.
    contentLayout()->addLayout(form);
    contentLayout()->addLayout(buttons);
    setMinimumSize(320, 120);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Without this call the label and buttons would stay blank until a language change.
    retranslate();
}

QString IpAddrDialog::ipText() const
{
    return m_ip->IPText();
}

void IpAddrDialog::retranslate()
{
    setWindowTitle(tr("download"));
    setTitle(tr("download"));
    m_label->setText(tr("IP Address:"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

void IpAddrDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QSSDialog::changeEvent(event);
}

} // namespace gcode
