#ifndef PORTADDRESSPAGE_H
#define PORTADDRESSPAGE_H

#include <QWidget>

class IpLineEdit;
class MessageDlg;
class QFormLayout;
class QLabel;
class QLayout;
class QPushButton;
class QRadioButton;
class QTimer;

// What the Ethernet pages share: a port's addressing, automatic (the live
// address shown every 2 s) or static (checked before Apply takes it), the
// address, mask and gateway fields and their labels, Apply, and the page's
// warning. A page adds what stands above the choice (its mode or port
// buttons), rows of its own to the address form, and what Apply and a
// refresh do.
class PortAddressPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 2000;

    QRadioButton *autoButton() const { return m_autoButton; }
    QRadioButton *staticButton() const { return m_staticButton; }
    IpLineEdit *addressEdit() const { return m_address; }
    IpLineEdit *maskEdit() const { return m_mask; }
    IpLineEdit *gatewayEdit() const { return m_gateway; }
    QPushButton *applyButton() const { return m_applyButton; }
    bool isRefreshing() const;

    // Closes a warning left open (before a project update replaces the project).
    void closeMessage();

signals:
    void goback();

public slots:
    virtual void slot_applyBtnClicked() = 0;
    virtual void slot_timerout() = 0;

protected:
    explicit PortAddressPage(QWidget *parent);

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // What the page shows, read each time it is shown.
    virtual void load() = 0;
    virtual void retranslateUi() = 0;
    void retranslateAddressUi();

    // The page's column: `top`, the choice of automatic or static, the
    // address form (returned, for the page's own rows), Apply at the foot.
    QFormLayout *layOutPage(QLayout *top, int spacing, int fieldWidth);
    // A field at most `width` wide, open only while static is chosen.
    void followStaticChoice(IpLineEdit *field, int width);
    // Tab from the top of the page to its foot: `top`, the choice, the
    // address fields, `fields`, Apply.
    void chainTabs(const QList<QWidget *> &top, const QList<QWidget *> &fields);

    // The board's network file: whether it was read, the mode it gives in
    // `isStatic`, and its addresses shown where static.
    bool readNetworkFile(const QString &boardPath, bool *isStatic);
    // The addresses stored under `keys` (address, mask, gateway) shown.
    void showStoredAddresses(const char *const keys[3]);
    // The choice shown and the address fields opened for a static one.
    void showChoice(bool isStatic);
    // Automatic: the fields emptied, then filled from the port now and every kRefreshMs.
    void startRefresh();
    void stopRefresh();
    // The port's live address shown; false (fields as they are) while it has
    // none, or while a static entry is being typed.
    bool showLiveAddress(const char *interface);
    // Apply's check: a static entry that may not be applied is refused in the
    // page's warning, the wait cursor taken away; true when refused.
    bool refuseEntry();
    // Apply's end: `result` of the port's change (0: taken). A port that did
    // not take it is told in the page's warning (the page stays); true when
    // taken.
    bool tellApplied(int result);

private:
    QRadioButton *m_autoButton;
    QRadioButton *m_staticButton;
    QLabel *m_addressLabel;
    QLabel *m_maskLabel;
    QLabel *m_gatewayLabel;
    IpLineEdit *m_address;
    IpLineEdit *m_mask;
    IpLineEdit *m_gateway;
    QPushButton *m_applyButton;
    QTimer *m_refreshTimer;
    MessageDlg *m_message;
};

#endif
