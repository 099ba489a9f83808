#ifndef GCODE_IPADDRDIALOG_H
#define GCODE_IPADDRDIALOG_H

#include "QSSDialog.h"

class IpLineEdit;
class QLabel;
class QSSPushButton;

namespace gcode {

// Asks for the controller's address before a program download; the address
// stays in the field for the next one. In the program download's namespace:
// the supervisor has a dialog of this name, and a program may link both.
class IpAddrDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit IpAddrDialog(QWidget *parent = nullptr);

    IpLineEdit *ipEdit() const { return m_ip; }
    QString ipText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_label;
    IpLineEdit *m_ip;
    QSSPushButton *m_ok;
    QSSPushButton *m_cancel;
};

} // namespace gcode

#endif
