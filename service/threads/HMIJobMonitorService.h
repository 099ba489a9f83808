#ifndef HMIJOBMONITORSERVICE_H
#define HMIJOBMONITORSERVICE_H

#include "MonitorSetting.h"
#include "SystemMonitorInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QRecursiveMutex>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <functional>

// Watches processor load, memory use and flash use at the period of
// "HMIMonitor.ini" and tells registered slots when a measure rises above its
// overload threshold (argument 255) and when it falls back below its
// recovery threshold (argument 0). Which measure and thresholds apply to a
// registration comes from the group "<object name>_<slot name>" of the file.
//
// The notices run in the monitor's own thread, directly on the receiver.
// Registrations may be added and removed from any thread at any time; once
// unregistFunction() returned, the slot is not called any more, and a
// receiver destroyed without unregistering is skipped.
class HMIJobMonitorService : public QThread
{
    Q_OBJECT
public:
    static constexpr int OverloadNotice = 255;
    static constexpr int RecoverNotice = 0;
    static constexpr int StopWaitMs = 10000;

    // Value of a measure (ESystemInfoType); negative when not measurable.
    using LoadSource = std::function<int(int type)>;

    // The process-wide monitor, created on first use from the file beside
    // the program (or the file named by setSettingsFile()).
    static HMIJobMonitorService *instance();
    // Where instance() reads its settings; call before the first instance().
    static void setSettingsFile(const QString &path);
    static QString settingsFile();

    // A monitor of its own (tests, tools); `source` empty: the panel's measures.
    explicit HMIJobMonitorService(const QString &settingsPath, LoadSource source = LoadSource(),
                                  QObject *parent = nullptr);
    ~HMIJobMonitorService() override;

    // Registration id, or -1 when the file gives the registration no measure.
    int registFunction(QObject *receiver, QString slotName);
    void unregistFunction(ESystemInfoType type, int id);
    // Removes every registration of `receiver` (for its destructor).
    void unregistReceiver(const QObject *receiver);

    void startService();
    // Ends the thread within `timeoutMs`; false (logged) when a notice or
    // a cache release still runs then.
    bool stopService(int timeoutMs = StopWaitMs);

    // One measuring cycle: every watched measure is read once and judged for
    // each of its registrations in registration order.
    void process();

    int period() const { return m_period; }
    void setLoadSource(LoadSource source);
    int registrationCount() const;

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private slots:
    void slot_releaseCache(int);

private:
    void readSettings(const QString &path);
    int measure(int type) const;
    void doTask(int value, SystemMonitorInfo &info);
    static int panelMeasure(int type);

    int m_timerId = -1;
    int m_nextId = 0;
    int m_period = 1;
    QHash<int, QList<SystemMonitorInfo>> m_functions;
    QHash<QString, MonitorSetting> m_settings;
    LoadSource m_source;
    QThread *m_homeThread = nullptr;
    mutable QRecursiveMutex m_lock;
};

#endif
