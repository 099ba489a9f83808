#ifndef GRAPHICIOFIELD_H
#define GRAPHICIOFIELD_H

#include "AbstractIOField.h"
#include "ItemType.h"

#include <QPixmap>

// The picture-list field: a tag's entry of a project picture list; arrows
// step through the pictures and a tap on the picture writes its value. The
// picture changes at most once a 250 ms tick of the main window (the latest
// value waits for the next one), so a fast tag costs one rendering a tick.
class GraphicIOField : public AbstractIOField
{
    Q_OBJECT
    Q_PROPERTY(int graphListId READ graphListId WRITE setGraphListId)
    Q_PROPERTY(bool isHorizonal READ isHorizonal WRITE setHorizonal)
    Q_PROPERTY(bool flashingEnabled READ flashingEnabled WRITE setFlashingEnabled)

public:
    explicit GraphicIOField(QGraphicsItem *parent = nullptr);

    int graphListId() const { return m_graphListId; }
    void setGraphListId(int id);
    bool isHorizonal() const { return m_horizontal; }
    void setHorizonal(bool on);
    bool flashingEnabled() const { return m_flashingEnabled; }
    void setFlashingEnabled(bool on) { m_flashingEnabled = on; }
    QPixmap picture() const { return m_picture; }
    bool hasPicture() const { return !m_noPicture; }
    // How many pictures were made so far (one per shown index change).
    int renderCount() const { return m_renders; }

    int indexOfValue(qint64 value) const override;
    qint64 valueOfIndex(int index) const override;
    void setCurrentIndex(int index) override;
    int type() const override { return ItemType::user(ItemType::GraphicIOField); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    bool isSceneVisible() const;
    bool canStep(bool forward) const;
    // Shows the previous or next picture; nothing is written until a tap on it.
    void step(bool forward);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_timeout();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void render();
    QRectF arrowRect(bool forward) const;

    int m_graphListId = -1;
    bool m_horizontal = false;
    bool m_flashingEnabled = true;
    QPixmap m_picture;
    bool m_noPicture = true;
    QVariant m_lastReceived;
    int m_changes = 0;
    int m_renders = 0;
};

#endif
