#ifndef ACTIONITEM_H
#define ACTIONITEM_H

#include <QGraphicsItem>
#include <QPixmap>
#include <QString>

// One step of a flow diagram: a 48 x 36 picture of the graphic list entry
// `actionId`, outlined with a dotted frame while selected. `indexId` is the
// operator's two-digit index, `left` the lane inside the parent's branch
// block (0 on the main sequence). Selectable, never moved by hand: the
// diagram lays it out.
class ActionItem : public QGraphicsItem
{
public:
    static constexpr int Width = 48;
    static constexpr int Height = 36;

    ActionItem(const QString &actionId = QString(), const QString &indexId = QString(), int left = -1);

    QString actionId() const { return m_actionId; }
    void setActionId(const QString &id) { m_actionId = id; }
    QString indexId() const { return m_indexId; }
    void setIndexId(const QString &id) { m_indexId = id; }
    int left() const { return m_left; }
    void setLeft(int left) { m_left = left; }
    const QPixmap &picture() const { return m_picture; }

    // The picture of the project's images folder `name`, 48 x 36; an empty
    // or unreadable name gives a transparent one.
    void setPicture(const QString &name);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPixmap m_picture;
    QString m_actionId;
    QString m_indexId;
    int m_left;
};

#endif
