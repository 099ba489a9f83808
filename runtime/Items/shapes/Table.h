#ifndef TABLE_H
#define TABLE_H

#include "ItemType.h"
#include "RectShape.h"

#include <QPixmap>

// A static grid: a framed rectangle divided by equally spaced lines. The
// grid is drawn once into a picture of the item's size and redrawn only
// after a size change or a count change; the blinking swaps pen and
// background colour and then calls renderPixmap itself.
class Table : public RectShape
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount)

public:
    explicit Table(QGraphicsItem *parent = nullptr);

    int rowCount() const { return m_rowCount; }
    void setRowCount(int count);
    int columnCount() const { return m_columnCount; }
    void setColumnCount(int count);

    // Draws the grid into the cached picture.
    void renderPixmap();
    const QPixmap &tablePixmap() const { return m_pixmap; }
    int renders() const { return m_renders; }

    int type() const override { return ItemType::user(ItemType::Table); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int m_rowCount = 8;
    int m_columnCount = 6;
    QPixmap m_pixmap;
    bool m_changed = true;
    int m_renders = 0;
};

#endif
