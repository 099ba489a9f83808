#ifndef JOBTIMER_H
#define JOBTIMER_H

#include <QObject>

#include <functional>
#include <memory>

class BacklightAndSaver;
class QTimer;

namespace Supervisor {
class SaverView;
}

// The second step of the idle handling (the backlight going off after the
// saver, or the saver after the backlight), and the saver itself: the
// supervisor's curves, or the runtime's saver screen, told by message.
class JobTimer : public QObject
{
    Q_OBJECT

public:
    enum Job { NoJob = 0, BacklightOff = 1, ShowSaver = 2 };

    explicit JobTimer(BacklightAndSaver *saver);
    ~JobTimer() override;

    void startJob(int job, int minutes);
    void stopJob();
    bool isJobPending() const;
    // false: the saver starts (the curves, or the runtime's screen); true:
    // it ends, and the backlight comes on.
    void switchSaverView(bool wake);
    // The argument of the last switchSaverView; false before the first.
    bool awake() const { return m_awake; }
    Supervisor::SaverView *saverView() const { return m_saverView.get(); }
    void deleteSaverView();

public slots:
    void slot_timeout();

private:
    BacklightAndSaver *m_saver;
    int m_job = NoJob;
    QTimer *m_timer = nullptr;
    std::unique_ptr<Supervisor::SaverView> m_saverView;
    bool m_awake = false;
};

#endif
