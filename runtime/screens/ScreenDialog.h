#ifndef SCREENDIALOG_H
#define SCREENDIALOG_H

#include "QSSDialog.h"

#include <QPalette>

class ScreenScene;
class ScreenView;

// The popup window of popup screens: a styled dialog holding a screen view,
// dressed from the popup screen's scene (title bar, close button,
// transparency) and sized to it.
class ScreenDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit ScreenDialog(QWidget *parent = nullptr);
    ~ScreenDialog() override;

    ScreenView *view() const { return m_view; }
    // Dresses and sizes the dialog for the scene.
    void applyScene(ScreenScene *scene);
    // Gives the close button the focus and rejects the dialog.
    void dismiss();
    bool isInExec() const { return m_inExec; }

public slots:
    // Shows the dialog, modally (own event loop) or not; showing it again
    // while its own loop runs only shows it.
    void showPopup();
    void slot_autoHide();
    // The size and position remembered in the scene.
    void slotDelatShow();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ScreenScene *shownScene() const;
    void applyTitle(ScreenScene *scene);

    ScreenView *m_view = nullptr;
    QPalette m_savedPalette;
    bool m_inExec = false;
};

#endif
