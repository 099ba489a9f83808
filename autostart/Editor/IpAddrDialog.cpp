/*
 * Puts an IpLineEdit into the input row of the MessageDlg frame.
 */
#include "IpAddrDialog.h"

#include "IpLineEdit.h"

#include <QtWidgets/QBoxLayout>

IpAddrDialog::IpAddrDialog(QWidget *parent, Qt::WindowFlags flags)
    : MessageDlg(parent, flags), m_ipEdit(new IpLineEdit(this))
{
    makeInputRow()->addWidget(m_ipEdit);
}
