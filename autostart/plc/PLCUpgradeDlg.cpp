/*
 * Shows one centred label in a frameless window, about half the screen wide, with no way to close
 * it by Escape. The constructor sets the text, style and size, and each show centres the window
 * again.
 */
#include "PLCUpgradeDlg.h"

#include "TransferLook.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

PLCUpgradeDlg::PLCUpgradeDlg(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_label(new QLabel(this))
{
    setFont(QApplication::font());
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral(
        "QLabel { border : 1px solid #9b9b9b; border-radius: 4px; background-color :#C0C0C0; color:#0000D7}"));
    m_label->setText(tr("PLC is upgrading fireware,please wait..."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setMinimumWidth(TransferLook::halfScreenWidth());
    resize(minimumWidth(), TransferLook::scaled(0, 60).height());
    TransferLook::placeOnPanel(this);
}

QString PLCUpgradeDlg::text() const
{
    return m_label->text();
}

void PLCUpgradeDlg::showEvent(QShowEvent *event)
{
    TransferLook::centre(this);
    QWidget::showEvent(event);
}

void PLCUpgradeDlg::keyPressEvent(QKeyEvent *event)
{
    // Returning here leaves the key event accepted, so it stops at this window; the base class
    // would ignore it and pass it to the parent.
    if (TransferLook::isEscape(event))
        return;
    QWidget::keyPressEvent(event);
}
