#ifndef QRCODEITEM_H
#define QRCODEITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

#include <QImage>
#include <QPixmap>

// A tag's text as a QR code in the item's pen and brush colours, made in
// memory (no file) once per new text; before the first value the item shows
// the placeholder picture. A text the encoder refuses shows nothing and is
// logged.
class QRCodeItem : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(int level READ level WRITE setLevel)

public:
    // Light margin around the code, in modules, as readers need it.
    static constexpr int MarginModules = 4;

    explicit QRCodeItem(QGraphicsItem *parent = nullptr);

    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &rect);
    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    int level() const { return m_level; }
    void setLevel(int level) { m_level = level; }

    QString encodedText() const { return m_text; }
    const QPixmap &picture() const { return m_picture; }
    int encodings() const { return m_encodings; }
    // The code of `text` at `level` (clamped to 0-3, L to H) in the colours,
    // one pixel a module; a null image when the encoder refuses the text.
    static QImage encode(const QString &text, int level, const QColor &foreground, const QColor &background,
                         int *error = nullptr);

    int type() const override { return ItemType::user(ItemType::QRCode); }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QRectF m_rect;
    int m_tagId = -1;
    int m_level = 0;
    QPixmap m_picture;
    QString m_text;
    int m_encodings = 0;
    mutable QRectF m_bounds;
};

#endif
