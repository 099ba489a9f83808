#ifndef DLGLOADER_H
#define DLGLOADER_H

#include <QtWidgets/QDialog>

class QProgressBar;

// The small progress bar the supervisor shows while the PC tool transfers a
// project or firmware, with a button that hides it. Showing it marks the
// supervisor busy (gzmod 1); hiding it ends that and, when a transfer asked
// for the runtime to be loaded, restarts the runtime.
class DlgLoader : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kInitialProgress = 40;
    static constexpr int kHideDelayMs = 1000;

    explicit DlgLoader(QWidget *parent);

    void showLoader();
    void setProgress(int value);
    void hideLater();
    int progress() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QProgressBar *m_progress;
};

#endif
