#ifndef SAVERVIEW_H
#define SAVERVIEW_H

#include <QtWidgets/QGraphicsView>

// The full-screen window that shows the project's saver screen while the
// supervisor's screen saver runs, above everything else. The operator's
// first touch, key, move or wheel turn ends the saver: the supervisor is
// told ("deleteSaver") and the view hides; the event goes no further, so the
// touch that wakes the panel operates nothing.
class SaverView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit SaverView(QWidget *mainWindow);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void wake(QEvent *event);
};

#endif
