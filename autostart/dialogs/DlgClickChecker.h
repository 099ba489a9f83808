#ifndef DLGCLICKCHECKER_H
#define DLGCLICKCHECKER_H

#include <QtWidgets/QDialog>

class QTimer;

// The short window after start-up in which a long press on the touch screen
// leads into the settings panel: a frameless dialog over its parent that
// watches every press and release passing the watched object (the
// application, so every widget's input) and returns what the operator chose:
// 0 nothing, 2 the settings panel. A press counts as long by its own timer or
// by the time between the press's and the release's event stamps, so a
// press the busy start-up takes late still counts. (1, calibration, has a hint but no way in:
// calibration at start-up comes from a missing or invalid calibration file.)
class DlgClickChecker : public QDialog
{
    Q_OBJECT

public:
    enum State { Waiting = 0, Calibration = 1, SettingsPanel = 2 };

    static constexpr int kDefaultLongPressMs = 2000;
    static constexpr int kDefaultTotalMs = 5000;
    static constexpr int kExtensionMs = 10000;

    explicit DlgClickChecker(QWidget *parent);
    ~DlgClickChecker() override;

    // Shows the dialog modally; returns the state reached, 0 when the dialog
    // was rejected (closed from outside).
    int run(QObject *watched, int longPressMs, int totalMs);
    // The extension a press late in the window gets (tests shorten it).
    void setExtensionMs(int ms) { m_extensionMs = ms; }
    int state() const { return m_state; }
    QString hint() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void slot_checkTimeout();
    void slot_totalTimeTimeout();

private:
    bool heldLongEnough(ulong releaseStamp) const;

    QObject *m_watched = nullptr;
    int m_longPressMs = kDefaultLongPressMs;
    int m_totalMs = kDefaultTotalMs;
    int m_extensionMs = kExtensionMs;
    QTimer *m_checkTimer = nullptr;
    QTimer *m_totalTimer = nullptr;
    int m_state = Waiting;
    bool m_extended = false;
    bool m_pressed = false;
    ulong m_pressStamp = 0;
};

#endif
