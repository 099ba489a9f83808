#ifndef DATETIMEPAGE_H
#define DATETIMEPAGE_H

#include <QtWidgets/QWidget>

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
class DateTimePage : public QWidget
{
    Q_OBJECT

public:
    enum Tab { TimeTab, ZoneTab, IotNtpTab, NtpSettingsTab };
    static constexpr int kZoneCount = 38;

    explicit DateTimePage(QWidget *parent = nullptr);

    Supervisor::Calendar *calendar() const { return m_calendar; }
    QPushButton *tabButton(int tab) const;
    QComboBox *zoneBox() const { return m_zoneBox; }
    QCheckBox *iotNtpBox() const { return m_iotNtpBox; }
    QCheckBox *ntpEnableBox() const { return m_ntpEnableBox; }
    QCheckBox *ntpAtStartBox() const { return m_ntpAtStartBox; }
    QLineEdit *serverEdit() const { return m_serverEdit; }
    QSpinBox *cycleBox() const { return m_cycleBox; }
    QPushButton *applyButton() const { return m_applyButton; }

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
};

#endif
