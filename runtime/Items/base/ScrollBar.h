#ifndef SCROLLBAR_H
#define SCROLLBAR_H

#include <QGraphicsItem>
#include <QPixmap>

// The thin scroll indicator of list items (16 pixels wide), drawn from the
// picture ":/images/scrollbar.png" stretched over its length. Given no rows,
// it is the thumb itself, of the given length, placed by its owner (the alarm
// view). Given rows, it is a plain track of the given length with the picture
// as a thumb that follows the shown part of the rows (no thumb without rows to
// scroll, or without room for one).
class ScrollBar : public QGraphicsItem
{
public:
    static constexpr int kWidth = 16;
    // The colour under the picture.
    static constexpr QRgb kBackground = 0xFFE6E4E5;

    explicit ScrollBar(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setLength(int length);
    int length() const { return m_length; }
    // Total rows, rows that fit, first shown row.
    void setRows(int total, int visible, int top);
    // The thumb in item coordinates; empty when there is none.
    QRectF thumbRect() const;

private:
    int m_length = 0;
    int m_total = 0;
    int m_visible = 0;
    int m_top = 0;
    QPixmap m_picture;
};

#endif
