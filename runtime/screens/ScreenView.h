#ifndef SCREENVIEW_H
#define SCREENVIEW_H

#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPointer>

class RepaintThrottle;

// The view that shows one screen: no scroll bars, no frame, no antialiasing.
// A press on an empty place released after more than 2 s is a long click.
// Its repaints are paced by a RepaintThrottle: the scene's changes reach the
// viewport at once after a quiet frame, then at most once a frame; those that
// follow a press, a release or a key at once.
//
// A cover (the soft keyboard's panel, proxied into the scene) is a widget
// that paints every pixel of itself: the scene's background is not painted
// beneath it. The keyboard names its proxy through the property.
class ScreenView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(QGraphicsProxyWidget *cover READ cover WRITE setCover)

public:
    explicit ScreenView(QWidget *parent = nullptr);
    ~ScreenView() override;

    // Shows `scene` and follows its changes (QGraphicsView::setScene is not
    // virtual: a scene set through the base is picked up at the next paint).
    void setScene(QGraphicsScene *scene);

    QGraphicsProxyWidget *cover() const { return m_cover; }
    void setCover(QGraphicsProxyWidget *cover) { m_cover = cover; }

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
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void followScene();
    void sceneChanged(const QList<QRectF> &rects);
    void endPressOnLeavingScene(QGraphicsScene *leaving);
    QRect coveredPixels() const;
    void settleOpaqueness();

    RepaintThrottle *m_throttle = nullptr;
    QPointer<QGraphicsScene> m_followed;
    QPointer<QGraphicsProxyWidget> m_cover;
    // The region being painted, while it is.
    QRegion m_exposed;
    QElapsedTimer m_pressTimer;
    QPointF m_pressScenePos;
    bool m_pressArmed = false;
};

#endif
