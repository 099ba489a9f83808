#ifndef BARCODE_H
#define BARCODE_H

#include "AbstractItem.h"
#include "ItemType.h"
#include "ZintSymbol.h"

// A tag's text as a Code 128 bar code with its text line under the bars.
// A new text is encoded once; colours are taken at paint, so a colour
// change does not encode again. An empty text keeps the last code.
class BarCode : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)
    Q_PROPERTY(bool hideText READ hideText WRITE setHideText)

public:
    explicit BarCode(QGraphicsItem *parent = nullptr);

    QRectF rect() const { return geometry(); }
    void setRect(const QRectF &rect);
    bool hideText() const { return m_symbol.hideText(); }
    void setHideText(bool hide);
    QString encodedText() const { return m_text; }
    const ZintSymbol &symbol() const { return m_symbol; }

    int type() const override { return ItemType::user(ItemType::BarCode); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;

private:
    QString m_text;
    ZintSymbol m_symbol;
};

#endif
