#ifndef PRO_HMISERVER_H
#define PRO_HMISERVER_H

#include <QtCore/QList>
#include <QtCore/QObject>

class DlgLoader;
class QWidget;

// The update server: the one place where the supervisor's restart decisions
// are carried out. The watchdog and the pull thread post their events here,
// so every stop and start of the runtime happens in the GUI thread, one at a
// time: a restart event that arrives while a stop or start runs (they wait
// with the event loop running) is handled after it.
//
// So far it holds the loader dialog and the pull thread and handles the
// restarts; the PC-tool links come with the update server's links.
class PRO_HMIServer : public QObject
{
    Q_OBJECT

public:
    // `mainWidget` parents the dialogs.
    explicit PRO_HMIServer(QWidget *mainWidget);
    ~PRO_HMIServer() override;

    // Starts the PC-tool links (none yet).
    void start();
    static void setGzmod(int value);
    DlgLoader *loaderDialog() const { return m_loader; }

public slots:
    // Hides the loader dialog, only while the runtime runs.
    void hideLoader();

protected:
    bool event(QEvent *event) override;

private:
    bool isRestartEvent(int type) const;
    void handleRestart(int type);
    void releaseDeferred();

    DlgLoader *m_loader;
    QList<int> m_deferred;
    bool m_handling = false;
};

#endif
