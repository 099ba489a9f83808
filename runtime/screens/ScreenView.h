#ifndef SCREENVIEW_H
#define SCREENVIEW_H

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPointer>

class RepaintThrottle;

// The view that shows one screen: no scroll bars, no frame, no antialiasing.
// A press on an empty place released after more than 2 s is a long click.
// Its repaints are paced by a RepaintThrottle: the scene's changes reach the
// viewport at once after a quiet frame, then at most once a frame; those that
// follow a press, a release or a key at once.
class ScreenView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ScreenView(QWidget *parent = nullptr);
    ~ScreenView() override;

    // Shows `scene` and follows its changes (QGraphicsView::setScene is not
    // virtual: a scene set through the base is picked up at the next paint).
    void setScene(QGraphicsScene *scene);

signals:
    void longClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followScene();
    void sceneChanged(const QList<QRectF> &rects);
    void endPressOnLeavingScene(QGraphicsScene *leaving);

    RepaintThrottle *m_throttle = nullptr;
    QPointer<QGraphicsScene> m_followed;
    QElapsedTimer m_pressTimer;
    QPointF m_pressScenePos;
    bool m_pressArmed = false;
};

#endif
