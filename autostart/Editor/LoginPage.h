#ifndef LOGINPAGE_H
#define LOGINPAGE_H

#include <QtWidgets/QWidget>

class PasswordLineEdit;
class QLabel;
class QPushButton;
class QTimer;

// The settings panel's first page: the model and the software versions, the
// local password, and the start-up calibration countdown (20 down to 1, then
// the touch calibration starts by itself). Any press on the panel while the
// page is up stops the countdown for good; hiding the page only pauses it.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCountdownStart = 20;
    static constexpr int kTickMs = 1000;
    static constexpr int kPasswordLength = 40;
    static constexpr const char *kVersionDate = "2024-07-02";

    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    // Only the first call acts.
    void stopCalibrateCountdown();
    bool isCountdownStopped() const { return m_countdownStopped; }
    int countdownLeft() const { return m_countdownLeft; }
    bool isCountdownRunning() const;
    // Why the page came up by itself: a disk was put in (the panel opens
    // its page after the log-on). Shown until the next log-on.
    void setDiskNoteShown(bool shown);
    QLabel *diskNote() const { return m_diskNote; }
    // Tests shorten the tick.
    void setTickInterval(int ms) { m_tickMs = ms; }

    PasswordLineEdit *passwordEdit() const { return m_passwordEdit; }
    QPushButton *loginButton() const { return m_loginButton; }
    QLabel *countdownValue() const { return m_countdownValue; }
    QLabel *deviceTypeValue() const { return m_deviceTypeValue; }

signals:
    void logon();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void slot_login();
    void slot_checkTimeout();

private:
    void retranslate();
    void showVersions();

    QLabel *m_countdownLabel;
    QLabel *m_countdownValue;
    QLabel *m_deviceTypeLabel;
    QLabel *m_deviceTypeValue;
    QLabel *m_runtimeVersionLabel;
    QLabel *m_runtimeVersionValue;
    QLabel *m_autostartVersionLabel;
    QLabel *m_autostartVersionValue;
    QLabel *m_passwordLabel;
    QLabel *m_diskNote;
    PasswordLineEdit *m_passwordEdit;
    QPushButton *m_loginButton;
    QTimer *m_countdownTimer;
    int m_countdownLeft = kCountdownStart;
    bool m_countdownStopped = false;
    int m_tickMs = kTickMs;
};

#endif
