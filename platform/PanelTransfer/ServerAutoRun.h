#ifndef SERVERAUTORUN_H
#define SERVERAUTORUN_H

#include "BaseServer.h"
#include "PanelTransferGlobal.h"
#include "TransferEvent.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BaseDriver;
class ClientRemoteCall;
class NetServerDriver;

// The versions a PC tool is told at HELLO.
struct tagVersionsInfo {
    QString autostart;
    QString runtime;
    QString system;
};

// A PC-tool server on one driver: the serial link (one session for as long
// as it runs), a TCP port (up to kMaxTcpSessions sessions side by side, each
// in a thread of its own) or a UDP port (discovery answers only). The loop
// runs in the server's own thread; what it reports goes to the parent object
// as posted TransferEvents, and the callbacks run in the GUI thread, each
// wait bounded.
//
// The settings (folders, device information, password verifiers, callbacks)
// are process-wide: the supervisor's three links share them.
class PANELTRANSFER_EXPORT ServerAutoRun : public QObject, public BaseServer
{
    Q_OBJECT

public:
    enum eUser { UserLocal = 0, UserUpload = 1, UserDownload = 2, UserUploadHistory = 3, UserCount = 4 };
    enum ePath { PathProject = 0, PathFirmware = 1, PathHistory = 2, PathLogs = 3, PathTemp = 4, PathTmp = 5, PathCount = 6 };

    // `bufferSize` bounds the frames this link takes (at most the codec's).
    ServerAutoRun(QObject *parent, int bufferSize);
    ~ServerAutoRun() override;

    void setDriver(BaseDriver *driver);
    void setDriver(NetServerDriver *driver);
    // The port a network link listens on (after start; 0 for the serial link).
    unsigned short localPort() const;

    static void setPath(int kind, const QString &folder);
    static QString path(int kind);
    static void setDevInfo(const QString &, const QString &model, const QString &, const QString &,
                           const tagVersionsInfo &versions);
    // `stored` is the password's stored digest ("" none set). A clear value
    // is digested here and kept only as its verifier; a clear value over 20
    // characters refuses that user. The clear text is never kept.
    static void setPassword(eUser user, const QString &stored);
    // `builtIn`: the stored password is still a value the panel ships with
    // (user 0's default, a new user's): that user is refused on every link,
    // with no word of the password, until it is changed at the panel.
    static void setPassword(eUser user, const QString &stored, bool builtIn);
    static void setDisableUpLoad(bool disabled);

    static void setFuncCheckFile(std::function<bool()> check);
    static void setFuncUpLoadSettingCheck(std::function<bool(bool)> check);
    static void setFuncUploadCheck(std::function<bool()> check);
    static void setFuncstopRuntime(std::function<void()> stop);
    static void setFuncstartRuntime(std::function<void()> start);
    // Asked in the GUI thread before a peer (its numeric address, or
    // kSerialPeer for the serial line) gets a right whose password is empty:
    // `answer` is called once, in the GUI thread, with the operator's word,
    // now or later; the question must not wait for it. False, or no answer
    // within kConfirmTimeoutMs, refuses the right. One question at a time:
    // the others wait their turn (QuestionBounds).
    using AccessAnswer = std::function<void(bool accepted)>;
    using AccessQuestion = std::function<void(const QString &peer, int user, const AccessAnswer &answer)>;
    static void setFuncConfirmAccess(AccessQuestion ask);
    static constexpr int kConfirmTimeoutMs = 35000;
    static constexpr const char *kSerialPeer = "serial";
    // Told, in the GUI thread and without a wait, of each log-on refused
    // without a question (`reason` in plain words, never translated), so
    // that the supervisor's log holds it beside the questions' answers.
    using AccessRefusal = std::function<void(const QString &peer, int user, const QString &reason)>;
    static void setFuncAccessRefused(AccessRefusal told);

    // How the operator's questions are paced. A peer whose question was
    // refused or left unanswered is refused unasked for `firstPauseMs`,
    // doubled after each further such question up to `maxPauseMs` (a Yes, or
    // a quiet spell longer than `maxPauseMs`, starts it afresh); at most
    // `perWindow` questions start in any `windowMs`; a log-on that needs a
    // question while another is open waits its turn for at most
    // `turnWaitMs`, then is refused; an open question is answered within
    // `answerWaitMs` or refused. A PC tool waits kLogonAnswerMs for its AUTH's
    // answer: a turn and a question fit in it.
    struct QuestionBounds {
        int firstPauseMs = 60000;
        int maxPauseMs = 30 * 60000;
        int windowMs = 60000;
        int perWindow = 3;
        int turnWaitMs = 45000;
        int answerWaitMs = kConfirmTimeoutMs;
    };
    static constexpr int kLogonAnswerMs = 120000;
    // Test seam: shorter bounds (they also forget every pause).
    static void setQuestionBounds(const QuestionBounds &bounds);

    // TCP: sessions served side by side. With all of them taken and a
    // client waiting, a session is closed for it: one nobody logged on to
    // that has been open kCrowdedIdleMs or more first, else the one of a
    // logged-on user whose last request is the session's own idle bound
    // (setTimeouts, 30 s) ago; one in the middle of a request never is.
    static constexpr int kMaxTcpSessions = 4;
    static constexpr int kCrowdedIdleMs = 3000;

    // The update's result for the session waiting on it.
    static void setUpdateResult(unsigned short result);
    // True when the last received archive arrived whole; `crc` gets its CRC-32.
    static bool isDowloadFileOk(quint32 *crc);

    // The process-wide client of the runtime server (made on first use).
    static ClientRemoteCall *getClientRuntime();
    static std::atomic<bool> loadruntime;

    // How a TUNNEL borrows a serial port from the runtime and gives it back
    // (`lend` false); the runtime's answer, negative without one. By default
    // the runtime's "passthroughRequest".
    static void setFuncLendPort(std::function<int(int port, bool lend)> lend);

    // Test seam: how long a session waits for the next frame (a TCP session
    // then ends; the serial line's right ends), for an update's result, and
    // how long a tunnel may stay without traffic.
    static void setTimeouts(int idleMs, int updateMs, int tunnelIdleMs = kTunnelIdleMs);
    static constexpr int kTunnelIdleMs = 60000;

protected:
    bool prepare() override;
    void serve() override;
    void finish() override;

private:
    void serveSerial();
    void serveTcp();
    struct TcpSession;
    // A slot for the client waiting on the listening socket: true when one
    // is free, else the idlest session is asked to end when it may be.
    bool roomForClient(std::vector<std::unique_ptr<TcpSession>> &sessions);
    void startTcpSession(int fd, std::vector<std::unique_ptr<TcpSession>> &sessions);
    void serveUdp();

    BaseDriver *m_serial = nullptr;
    NetServerDriver *m_net = nullptr;
    int m_bufferSize;
};

#endif
