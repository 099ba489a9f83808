#ifndef SUPERVISOR_SAVERVIEW_H
#define SUPERVISOR_SAVERVIEW_H

#include <QGraphicsView>

#include <functional>

namespace Supervisor {

class BezierItem;

// The supervisor's own screen saver: black, full screen, the bouncing
// curves. Any input hides it; a move first wakes the panel. It is made
// hidden: the owner puts it where it belongs (the panel screen's scene)
// before it shows it.
class SaverView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit SaverView(const QRect &screen, const std::function<void()> &wakeUp, QWidget *parent = nullptr);

    BezierItem *curveItem() const { return m_curveItem; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BezierItem *m_curveItem = nullptr;
    std::function<void()> m_wakeUp;
};

} // namespace Supervisor

#endif
