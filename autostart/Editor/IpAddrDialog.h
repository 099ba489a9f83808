#ifndef IPADDRDIALOG_H
#define IPADDRDIALOG_H

#include "MessageDlg.h"

class IpLineEdit;

// A question box with an IPv4 address editor beside its text; its owner
// presets and reads the address through ipEdit().
class IpAddrDialog : public MessageDlg
{
    Q_OBJECT

public:
    explicit IpAddrDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    IpLineEdit *ipEdit() const { return m_ipEdit; }

private:
    IpLineEdit *m_ipEdit;
};

#endif
