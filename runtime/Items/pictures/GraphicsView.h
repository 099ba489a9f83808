#ifndef GRAPHICSVIEW_H
#define GRAPHICSVIEW_H

#include "AbstractItem.h"

#include <QPixmap>
#include <QTransform>

// One picture of the project on a screen: stretched over the item or at its
// own size in the middle, mirrored either way, turned and transformed as an
// item. The picture is loaded once per name; resizing does not reload it.
class GraphicsView : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QString pixmapName READ pixmapName WRITE setPixmapName)
    Q_PROPERTY(qreal rotateVal READ rotateVal WRITE setRotateVal)
    Q_PROPERTY(QTransform viewTransform READ viewTransform WRITE setViewTransform)
    Q_PROPERTY(bool flipHorFlag READ flipHorFlag WRITE setFlipHorFlag)
    Q_PROPERTY(bool flipVerFlag READ flipVerFlag WRITE setFlipVerFlag)
    Q_PROPERTY(bool useOriginSize READ useOriginSize WRITE setUseOriginSize)
    Q_PROPERTY(bool flashingEnabled READ flashingEnabled WRITE setFlashingEnabled)

public:
    explicit GraphicsView(QGraphicsItem *parent = nullptr);

    QString pixmapName() const { return m_pixmapName; }
    void setPixmapName(const QString &name);
    qreal rotateVal() const { return m_rotateVal; }
    void setRotateVal(qreal degrees);
    QTransform viewTransform() const { return m_viewTransform; }
    // Replaces the item's transform; it does not combine with the last one.
    void setViewTransform(const QTransform &transform);
    bool flipHorFlag() const { return m_flipHor; }
    void setFlipHorFlag(bool on);
    bool flipVerFlag() const { return m_flipVer; }
    void setFlipVerFlag(bool on);
    bool useOriginSize() const { return m_useOriginSize; }
    void setUseOriginSize(bool on) { m_useOriginSize = on; }
    // Whether flashing may blink the item; the visibility animation writes it.
    bool flashingEnabled() const { return m_flashingEnabled; }
    void setFlashingEnabled(bool on) { m_flashingEnabled = on; }
    // The picture as drawn, mirrored as the flags ask.
    QPixmap displayPixmap() const { return m_displayPixmap; }

    int type() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void mirror();

    QString m_pixmapName;
    QPixmap m_loadedPixmap;
    QPixmap m_displayPixmap;
    bool m_flipHor = false;
    bool m_flipVer = false;
    bool m_useOriginSize = false;
    bool m_flashingEnabled = true;
    qreal m_rotateVal = 0;
    QTransform m_viewTransform;
};

#endif
