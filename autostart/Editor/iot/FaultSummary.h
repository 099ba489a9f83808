#ifndef FAULTSUMMARY_H
#define FAULTSUMMARY_H

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <array>
#include <memory>

class IotSysValue;
class LinkStatus;
class QPushButton;
class QTableWidget;
class QTimer;

// The IoT module's status page: a notice, the module's system values, the
// panel's links, the module's errors and (4G panels) the SIM data, one view
// at a time. While shown it asks the runtime for fresh values every 5 s and
// shows what the store received before; it also reboots the module after a
// question.
class FaultSummary : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 5000;
    enum View { NoticeView, SysView, LinkView, ErrorView, SimView, ViewCount };
    enum Button { RebootButton, SimButton, SysButton, ErrorButton, LinkButton, ButtonCount };

    // `values` is the supervisor's store; without one (a panel whose module
    // reports nothing) the page shows an empty store of its own.
    explicit FaultSummary(IotSysValue *values, QWidget *parent = nullptr);
    ~FaultSummary() override;

    QTableWidget *view(View which) const { return m_views[which]; }
    QPushButton *button(Button which) const { return m_buttons[which]; }
    bool isRefreshing() const;

public slots:
    void slot_reboot_mod_btnClicked();
    void slot_reboot_btnClicked();
    void slot_linkip_btnClicked();
    void slot_err_btnClicked();
    void slot_iotcard_btnClicked();
    void slot_timerout();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildViews();
    void buildButtons();
    void retranslateUi();
    void showView(View which);
    void refresh(bool withLinks);
    void refreshAddress();
    void refreshFixedTexts();
    void refreshValues();
    void refreshLinks();
    void refreshErrors();
    void refreshNotice();
    void refreshSim();
    void takeLinkRows();
    void takeErrorRows();

    IotSysValue *m_values;
    std::unique_ptr<IotSysValue> m_ownValues;
    std::array<QTableWidget *, ViewCount> m_views {};
    std::array<QPushButton *, ButtonCount> m_buttons {};
    QTimer *m_timer;
    int m_linkRows = 0;
    QHash<int, LinkStatus *> m_links;   // owned
    QString m_ownAddress;
};

#endif
