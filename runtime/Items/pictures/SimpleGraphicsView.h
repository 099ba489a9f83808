/*
 * Declares a scene item that keeps a pixmap and is set up through Qt properties: a picture name,
 * two flags and five tag ids. Each tag id has a slot of its own that takes a value, a state and a
 * tag id. The inline setters just store what they are given, so writing a property does not by
 * itself move, resize or repaint the item.
 */
#ifndef SIMPLEGRAPHICSVIEW_H
#define SIMPLEGRAPHICSVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QPixmap>

// A picture placed by five tags: the left and top edges as the operator
// sees them (after the item's rotation), its width, height and rotation.
class SimpleGraphicsView : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QString pixmapName READ pixmapName WRITE setPixmapName)
    Q_PROPERTY(bool useOriginSize READ useOriginSize WRITE setUseOriginSize)
    Q_PROPERTY(bool flashingEnabled READ flashingEnabled WRITE setFlashingEnabled)
    Q_PROPERTY(int itemXPosTagId READ itemXPosTagId WRITE setItemXPosTagId)
    Q_PROPERTY(int itemYPosTagId READ itemYPosTagId WRITE setItemYPosTagId)
    Q_PROPERTY(int itemWidthTagId READ itemWidthTagId WRITE setItemWidthTagId)
    Q_PROPERTY(int itemHeightTagId READ itemHeightTagId WRITE setItemHeightTagId)
    Q_PROPERTY(int itemRotateTagId READ itemRotateTagId WRITE setItemRotateTagId)

public:
    explicit SimpleGraphicsView(QGraphicsItem *parent = nullptr);

    QString pixmapName() const { return m_pixmapName; }
    void setPixmapName(const QString &name);
    bool useOriginSize() const { return m_useOriginSize; }
    void setUseOriginSize(bool on) { m_useOriginSize = on; }
    bool flashingEnabled() const { return m_flashingEnabled; }
    void setFlashingEnabled(bool on) { m_flashingEnabled = on; }
    int itemXPosTagId() const { return m_xTagId; }
    // Stores the number without subscribing to the tag or reading it; the same holds for the other
    // four id setters.
    void setItemXPosTagId(int id) { m_xTagId = id; }
    int itemYPosTagId() const { return m_yTagId; }
    void setItemYPosTagId(int id) { m_yTagId = id; }
    int itemWidthTagId() const { return m_widthTagId; }
    void setItemWidthTagId(int id) { m_widthTagId = id; }
    int itemHeightTagId() const { return m_heightTagId; }
    void setItemHeightTagId(int id) { m_heightTagId = id; }
    int itemRotateTagId() const { return m_rotateTagId; }
    void setItemRotateTagId(int id) { m_rotateTagId = id; }
    // Returns a reference to the member, not a copy: it must not outlive the item.
    const QPixmap &picture() const { return m_picture; }

    // Lets code that holds a plain QGraphicsItem pointer recognise this class by number, without a
    // dynamic cast.
    int type() const override { return ItemType::user(ItemType::SimpleGraphicsView); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_itemXPosTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_itemYPosTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_itemWidthTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_itemHeightTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_itemRotateTagIdChanged(const QVariant &value, int state, int tagId);

private:
    bool takes(const QVariant &value, double *v) const;
    void resizeSeen(double extent, bool width);

    QString m_pixmapName;
    bool m_useOriginSize = false;
    // Starts on, unlike m_useOriginSize, so an item whose properties are never written has
    // flashing enabled.
    bool m_flashingEnabled = true;
    // All five tag ids start at -1, which keeps an id nobody has set apart from id 0.
    int m_xTagId = -1;
    int m_yTagId = -1;
    int m_widthTagId = -1;
    int m_heightTagId = -1;
    int m_rotateTagId = -1;
    QPixmap m_picture;
};

#endif
