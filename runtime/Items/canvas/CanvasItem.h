#ifndef CANVASITEM_H
#define CANVASITEM_H

#include "Draw2D.h"
#include "RectShape.h"

#include <QImage>

#include <memory>

class CanvasFrame;

// A rectangle that project scripts draw on: draw2d() gives the calling
// script its Draw2D context, which draws in the script thread and hands
// finished frames over through the shared CanvasFrame. A repaint shows the
// last frame handed over. The context goes after the item, in its own
// thread: a script drawing when the item is deleted finishes on its own
// picture.
class CanvasItem : public RectShape
{
    Q_OBJECT

public:
    explicit CanvasItem(QGraphicsItem *parent = nullptr);
    ~CanvasItem() override;

    int type() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The shared frame once draw2d() was called (tests).
    std::shared_ptr<CanvasFrame> frame() const { return m_frame; }

signals:
    // Relays of the same signals of the item's screen.
    void loaded();
    void cleared();

public slots:
    // The picture is sized to the rectangle at the first call and keeps that
    // size; later calls give the same context.
    CanvasHandle draw2d();
    void slot_draw2dChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    std::shared_ptr<CanvasFrame> m_frame;
    QImage m_shown;
};

#endif
