#ifndef CONFIGPANEL_H
#define CONFIGPANEL_H

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class ActivityCounter;
class ImportExportPage;
class LoginPage;
class MainPanel;
class MessageDlg;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class RemovableWatch;

// The supervisor's settings panel (a child of the main widget): a header
// with the page title and Back, the menu, the log-in page and the settings
// pages, created on first use and kept. Nothing but the log-in page is
// reached before the local password was given; five minutes without a press
// on the panel log off (presses on the runtime's screens do not count, so a
// log-on ends while the runtime is used). Back on the menu or the log-in page leaves the panel: the main
// widget hides over a running runtime, or the runtime is started when it
// does not run.
//
// It also watches every input of the application: the operator-activity word
// shared with the runtime, the click beep, the log-off timer and the log-in
// page's calibration countdown.
//
// And the board's devices ("/dev/", "/dev/input"): 2 s after a change the
// mount poll scans the removable disks and the USB input devices (the
// runtime is told, code readers get their readers), opens the import and
// export page when a disk comes while the panel is hidden ("ShowDownloadPage")
// and leaves it when the disk goes; a mouse shows the cursor, a Wi-Fi stick
// the Wi-Fi entry. (ConfigPanelDisks.cpp)
class ConfigPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLogoffMs = 300000;

    explicit ConfigPanel(QWidget *parent = nullptr);
    ~ConfigPanel() override;

    void stopLoginCountdown();
    void updateLayout();
    // Rejects the panel's open question (a project update is coming).
    void closeAllMessages();
    // Rejects a warning the network page left open.
    void closeNetworkPageMessage();
    QWidget *findPage(int id) const;
    void retranslateUi();

    static constexpr int kMountPollMs = 2000;
    // The first look at the disks, once, at start-up.
    void initMountWatch();
    // The import and export page's controls and progress bar (the runtime's
    // alarm export), when the page exists.
    void setDownloadPageEnabled(bool enable);
    void setDownloadProgress(int value);
    bool scanRemovableDisks(bool *diskAdded);
    bool scanUsbInputDevices();
    void closeUsbThread();
    bool enteredByDisk() const { return m_enteredByDisk; }
    RemovableWatch *removableWatch() const { return m_watch; }
    QTimer *mountTimer() const { return m_mountTimer; }
    ImportExportPage *downloadPage() const;

    bool isLogon() const { return m_isLogon; }
    int currentPageId() const { return m_currentPageId; }
    LoginPage *loginPage() const { return m_loginPage; }
    MainPanel *mainPanel() const { return m_mainPanel; }
    MessageDlg *messageBox() const { return m_messageBox; }
    QPushButton *backButton() const { return m_backButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QTimer *logoffTimer() const { return m_logoffTimer; }
    const ActivityCounter &activity() const { return *m_activity; }
    // Tests shorten the log-off time (PANEL_SETTINGS_LOGOFF_MS for a test of
    // the whole supervisor).
    void setLogoffInterval(int ms) { m_logoffMs = ms; }

signals:
    void changeLayout();
    void closeMessageBox();

public slots:
    void slot_changePage(int id);
    void slot_pageBack();
    void slot_mountDevTimeout();
    void slot_autoLogoff();
    void slot_logon();
    void slot_lineEditTooltip(const QString &text);
    void slot_spinBoxTooltip();

private slots:
    // An OK notice over the panel (the main widget is shown for it). It does
    // not wait: the GUI thread also runs the runtime's restarts.
    void slot_showMessage(const QString &text);
    void slot_fileChanged(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool leaves(int id) const;
    void leavePanel();
    QWidget *pageFor(int id);
    QWidget *makePage(int id);
    void askReboot();
    void onPress(QObject *pressed);
    // Input that reaches the supervisor's own widgets, not the runtime's
    // screen: only that keeps the log-on alive.
    bool isPanelInput(const QObject *target) const;
    void countActivity(const QEvent *event);
    // ConfigPanelDisks.cpp
    void watchDevices();
    int downloadPageId() const;
    void mouseChanged();

    bool m_isLogon;
    int m_currentPageId;
    MainPanel *m_mainPanel;
    LoginPage *m_loginPage;
    QLabel *m_titleLabel;
    QPushButton *m_backButton;
    QVBoxLayout *m_mainLayout;
    QTimer *m_logoffTimer;
    QHash<int, QWidget *> m_pages;
    MessageDlg *m_messageBox;
    std::unique_ptr<ActivityCounter> m_activity;
    int m_logoffMs = kLogoffMs;
    bool m_enteredByDisk = false;
    QTimer *m_mountTimer;
    QFileSystemWatcher *m_dirWatcher;
    RemovableWatch *m_watch;
    bool m_mousePresent = false;
    bool m_mountWatchStarted = false;
    bool m_firstPollSkipped = false;
};

#endif
