#ifndef SIGNALQUITTER_H
#define SIGNALQUITTER_H

#include "PanelSharedGlobal.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class QSocketNotifier;

// SIGINT and SIGTERM leave the event loop (exit code 0), so that the
// program's teardown runs; a second signal ends the program at once. The
// signal handler only writes into a pipe; the event loop reads it. One per
// process at a time (both programs make theirs in main).
class PANELSHARED_EXPORT SignalQuitter : public QObject
{
    Q_OBJECT

public:
    explicit SignalQuitter(QObject *parent = nullptr);
    ~SignalQuitter() override;

    bool isInstalled() const { return m_notifier != nullptr; }
    // A quit signal arrived (perhaps before the event loop ran).
    bool hasQuitRequest() const { return m_requested; }

signals:
    void quitRequested(int signalNumber);

private slots:
    void onSignal();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
    QList<int> m_handled;
};

#endif
