#ifndef SINGLETONEIP_H
#define SINGLETONEIP_H

#include "EipStackTypes.h"

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <map>
#include <memory>
#include <thread>

namespace ethernetip {
class CEipCommon;
}

// The process's one scanner object: it starts the scanner and its main-task thread,
// opens and closes the engines' connections, keeps the engine and the response
// semaphore of each connection instance, and turns the scanner's events into the
// engines' system codes and reply handling. The process lock guards both tables and is
// held for a whole callback.
class SingletonEip
{
public:
    static SingletonEip *instance();

    SingletonEip(const SingletonEip &) = delete;
    SingletonEip &operator=(const SingletonEip &) = delete;

    // 0 when the panel has an address to reach the target from, else -1.
    int claimHostAddress(const QString &target);
    bool isHostClaimed() const;
    bool isRunning() const { return m_running; }

    // The stale connection's close, then the open under the next instance number; that
    // number, or -1 when the scanner refused the open.
    int openConnection(EtIPConnectionConfig config, ethernetip::CEipCommon *engine, const QString &address, int port);
    // 0, or -2 when the scanner refused the open.
    int reopenConnection(EtIPConnectionConfig config, const QString &address, int port, int instance);
    void closeConnection(int instance);

    ethernetip::CEipCommon *engineOf(int instance);
    int resetResponse(int instance);
    // 0 a reply came, -2 time-out, -1 no such instance.
    int waitResponse(int instance, int timeoutMs);
    QSemaphore *responseSemaphore(int instance);
    // Runs the engine's reply handling; -1 when no engine has the instance. Callback only.
    int dispatchResponse(int instance);
    // Releases one permit of the instance's semaphore; callback only (the lock is held).
    void releaseResponseHeld(int instance);

    // The engine's system code of a scanner event: 1 -> 212 (up), 2, 3, 5, 6 -> 213 to 216,
    // 4 (open refused) -> 6; 0 for the others.
    static int systemCodeOf(int event);
    // The panel's address toward a target: 127.0.0.1 for a loopback target, else the
    // first interface not named "lo" that has an IPv4 address; empty when there is none.
    static QString hostAddressFor(const QString &target);
    // The 18 data bytes of the Forward Close that ends what a previous run left open
    // under the identity the connection of `instance` takes.
    static QByteArray staleCloseData(const QString &hostAddress, int instance);
    // Most connections one process opens over its life.
    int connectionCount() const;

private:
    SingletonEip();
    ~SingletonEip();
    friend struct SingletonEipHolder;

    int init();
    void sendStaleClose(const QString &target, int instance);
    static void callbackFuction(int event, int instance);

    int m_connectionCounter = 0;
    bool m_hostClaimed = false;
    mutable QMutex m_lock;
    std::map<int, ethernetip::CEipCommon *> m_engines;
    std::map<int, std::unique_ptr<QSemaphore>> m_semaphores;
    std::thread m_mainTask;
    bool m_running = false;
};

#endif // SINGLETONEIP_H
