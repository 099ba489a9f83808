#ifndef DATETIMEPAGE_H
#define DATETIMEPAGE_H

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class MessageDlg;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Supervisor {
class Calendar;
}

// The settings panel's clock page: the clock set on the calendar's wheels,
// the time zone picked from a fixed list of UTC offsets, the IoT module's own
// time synchronisation (IoT panels) and the time-server client's settings.
// Apply acts on the tab shown and returns to the menu; every showing reloads
// the controls from the settings files.
//
// The wheels show the clock as the page opened; Apply sets what they show
// plus the time since they were last set (shown or turned), so a page left
// open a while never turns the clock back. A new zone reaches PanelRuntime when it starts again: Apply
// offers that restart while the runtime runs. A time server that is no
// address or host name is refused with the reason.
class DateTimePage : public QWidget
{
    Q_OBJECT

public:
    enum Tab { TimeTab, ZoneTab, IotNtpTab, NtpSettingsTab };
    static constexpr int kZoneCount = 38;

    explicit DateTimePage(QWidget *parent = nullptr);
    ~DateTimePage() override;

    // Whether PanelRuntime runs, and its restart (the loader's and the
    // update server's unless a test gives its own).
    void setRuntimeControl(std::function<bool()> running, std::function<void()> restart);

    Supervisor::Calendar *calendar() const { return m_calendar; }
    QPushButton *tabButton(int tab) const;
    QComboBox *zoneBox() const { return m_zoneBox; }
    QCheckBox *iotNtpBox() const { return m_iotNtpBox; }
    QCheckBox *ntpEnableBox() const { return m_ntpEnableBox; }
    QCheckBox *ntpAtStartBox() const { return m_ntpAtStartBox; }
    QLineEdit *serverEdit() const { return m_serverEdit; }
    QSpinBox *cycleBox() const { return m_cycleBox; }
    QPushButton *applyButton() const { return m_applyButton; }
    MessageDlg *messageBox() const { return m_messageBox.get(); }

signals:
    void goback();

public slots:
    void slot_applyBtnClicked();
    void slot_sizeRejust();
    void slot_changePWBtnClicked(int id);
    // Makes the zone between the parentheses of `text` the panel's.
    void slot_commitData(const QString &text);
    void slot_updateComboBox();
    void slot_NTPEnableChanged(bool enabled);
    void slot_NTPServerAdressCheck();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void sizePageArea(int height);
    void selectStoredZone();
    void applyClock();
    // The zone of the entry, applied; false when it was the panel's already
    // (or no zone).
    bool applyZone(const QString &entryText);
    void offerRuntimeRestart();
    void boxAnswered(int result);
    // The server field holds a time server (or nothing); else the stored
    // one comes back and the operator is told why.
    bool checkServer();
    void showBox(const QString &text, int mode);
    void fitBox();

    Supervisor::Calendar *m_calendar;
    QPushButton *m_applyButton;
    QLabel *m_iotDescription;
    QWidget *m_pageArea;
    QPushButton *m_tabs[4];
    QButtonGroup *m_tabGroup;
    QCheckBox *m_iotNtpBox;
    QComboBox *m_zoneBox;
    QCheckBox *m_ntpEnableBox;
    QCheckBox *m_ntpAtStartBox;
    QLabel *m_serverLabel;
    QLineEdit *m_serverEdit;
    QLabel *m_cycleLabel;
    QSpinBox *m_cycleBox;
    // A window of its own above the panel (a box inside the page's window
    // would take no taps); the page owns it.
    std::unique_ptr<MessageDlg> m_messageBox;
    // A refusal told once the focus change that found it is over: the tap
    // that moved the focus (Apply's) must not act on the server put back.
    bool m_refusalPending = false;
    // Since the wheels were last set (the page shown or a wheel turned).
    QElapsedTimer m_wheelsSet;
    bool m_restartAsked = false;
    std::function<bool()> m_runtimeRunning;
    std::function<void()> m_restartRuntime;
};

#endif
