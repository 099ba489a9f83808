#ifndef DUALNETWOKPAGE_H
#define DUALNETWOKPAGE_H

#include "PortAddressPage.h"

class QButtonGroup;
class QPushButton;

// The addressing of the two Ethernet ports of the two-port panel, one port
// at a time (its buttons above): automatic or static, checked before it is
// applied. Where the project asks for its stored addresses, the port's
// stored mode and addresses are what the page shows.
class DualNetWokPage : public PortAddressPage
{
    Q_OBJECT

public:
    explicit DualNetWokPage(QWidget *parent = nullptr);

    QPushButton *portButton(int port) const;
    int port() const { return m_port; }

public slots:
    void slot_applyBtnClicked() override;
    void slot_timerout() override;
    void slot_changeNetBtnClicked(int port);

protected:
    void retranslateUi() override;
    void load() override;

private:
    // The port's runtime-settings keys: stored addresses wanted, automatic,
    // address, mask, gateway.
    const char *key(int role) const;

    QPushButton *m_port1Button;
    QPushButton *m_port2Button;
    QButtonGroup *m_portGroup;
    int m_port = 0;
};

#endif
