#ifndef PRO_HMISERVER_H
#define PRO_HMISERVER_H

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "ProjectUpdate.h"

#include <functional>
#include <memory>

class DlgLoader;
class MessageDlg;
class NetServerDriver;
class QWidget;
class ServerAutoRun;
class TransferEvent;
class UartDriver;

// The update server: the one place where the supervisor's restart decisions
// are carried out. The watchdog and the pull thread post their events here,
// so every stop and start of the runtime happens in the GUI thread, one at a
// time: a restart event that arrives while a stop or start runs (they wait
// with the event loop running) is handled after it.
//
// It also runs the PC tool's links (serial line, TCP port 5000, UDP
// discovery on 5001; PANEL_PCLINK_TCP_PORT and PANEL_PCLINK_UDP_PORT choose
// others, 0 any free one) and handles what they report.
class PRO_HMIServer : public QObject
{
    Q_OBJECT

public:
    // `mainWidget` parents the dialogs.
    explicit PRO_HMIServer(QWidget *mainWidget);
    ~PRO_HMIServer() override;

    // Configures and starts the PC-tool links.
    void start();
    static void setGzmod(int value);
    DlgLoader *loaderDialog() const { return m_loader; }
    // The port a link listens on (0 serial, 1 TCP, 2 UDP).
    quint16 linkPort(int link) const;
    void stopLinkServers();
    // Stops the runtime and the watchdog (A40i: runtime first), the links, and ends the process.
    void quitSupervisor();
    // The PC tool's local time moved by the panel's zone offset, then set.
    void setClockFromPcTool(const QDateTime &received);
    // Test seam: the operator's answer when a PC logs on to a right without
    // a password (by default a question on the panel, refused after
    // kConfirmWaitMs without an answer).
    void setConfirmFunction(std::function<bool(const QString &address, int user)> confirm) { m_confirm = std::move(confirm); }
    // Test seam: the modal questions (version reduction, disk space).
    void setQuestionFunction(std::function<bool(const QString &text)> ask) { m_ask = std::move(ask); }
    void setWatchdogStop(std::function<void()> stop) { m_stopWatchdog = std::move(stop); }
    // Test seam: how a project installed at start turns the panel (by
    // default the main widget, its parent, applies the rotation with calibration).
    void setRotationFunction(std::function<void(bool calibrate)> rotate) { m_rotate = std::move(rotate); }
    // What a project update asks of the supervisor (runtime restart and
    // stop, the steps once a new project is in place); also the import page's.
    static ProjectUpdate::Hooks updateHooks();
    // A firmware archive with this server's hooks (the import page's too).
    int updateFirmware(const QString &archive);
    static constexpr int kConfirmWaitMs = 30000;
    // Test seam: how the process ends.
    static void setExitFunction(std::function<void(int)> exitFunction);

public slots:
    // Hides the loader dialog, only while the runtime runs.
    void hideLoader();

protected:
    bool event(QEvent *event) override;

private:
    void handleTransfer(TransferEvent *event);
    void handleUpdate(int value);
    void turnForNewProject();
    void transferEnded(int value);
    // Shows the question for `user`'s right to `peer` and answers when the
    // operator does, or refuses after kConfirmWaitMs: the GUI thread never
    // waits for it.
    void askAccess(const QString &peer, int user, const std::function<void(bool)> &answer);
    // A log-on refused without a question, written to the supervisor's log.
    void accessNotAsked(const QString &peer, int user, const QString &reason);
    // The question names all that Yes gives the user.
    QString accessQuestionText(const QString &peer, int user) const;
    // The log's words for it ("download from 10.0.0.5"), never translated.
    static QByteArray accessLogText(const QString &peer, int user);
    bool ask(const QString &text);
    bool isRestartEvent(int type) const;
    void handleRestart(int type);
    void releaseDeferred();

    DlgLoader *m_loader;
    std::unique_ptr<UartDriver> m_uart;
    std::unique_ptr<NetServerDriver> m_tcp;
    std::unique_ptr<NetServerDriver> m_udp;
    ServerAutoRun *m_servers[3] = { nullptr, nullptr, nullptr };
    std::function<bool(const QString &, int)> m_confirm;
    QPointer<MessageDlg> m_accessQuestion;
    std::function<void()> m_stopWatchdog;
    std::function<bool(const QString &)> m_ask;
    std::function<void(bool)> m_rotate;
    static std::function<void(int)> s_exit;
    QList<int> m_deferred;
    bool m_handling = false;
};

#endif
