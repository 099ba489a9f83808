/*
 * Declares a graphics item group that is also a QObject, so a loader can fill it through named Qt
 * properties. The child list and the struct and library values are plain storage: their setters
 * keep what they are given and trigger nothing. Only geometry has behaviour, through the bounding
 * rectangle, the position check in itemChange and the geometryChange slot.
 */
#ifndef GROUP_H
#define GROUP_H

#include "AnimationItem.h"

#include <QByteArray>
#include <QGraphicsItemGroup>
#include <QObject>

// Several screen items bound into one: they move, show, hide and fade
// together, and an animation can drive the whole group. The loader fills it
// from "childIds" once every item of the screen exists. It draws nothing.
class Group : public QObject, public QGraphicsItemGroup, public AnimationItem
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(qreal zValue READ zValue WRITE setZValue)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setVisible)
    Q_PROPERTY(QString childIds READ childIds WRITE setChildIds)
    Q_PROPERTY(QByteArray childRroperty READ childRroperty WRITE setChildRroperty)
    Q_PROPERTY(int structType READ structType WRITE setStructType)
    Q_PROPERTY(int structId READ structId WRITE setStructId)
    Q_PROPERTY(QByteArray structMemberBind READ structMemberBind WRITE setStructMemberBind)
    Q_PROPERTY(QString structName READ structName WRITE setStructName)
    Q_PROPERTY(QByteArray structMember READ structMember WRITE setStructMember)
    Q_PROPERTY(int structBindType READ structBindType WRITE setStructBindType)
    Q_PROPERTY(int libraryItemId READ libraryItemId WRITE setLibraryItemId)

public:
    // The parent is a graphics parent only. The QObject base gets no parent, so ownership runs
    // through the item tree or the scene and not through QObject children.
    explicit Group(QGraphicsItem *parent = nullptr);

    QString childIds() const { return m_childIds; }
    // Keeps the text as it is; setting it neither adds items to the group nor removes them.
    void setChildIds(const QString &ids) { m_childIds = ids; }
    QByteArray childRroperty() const { return m_childRroperty; }
    // The spelling is part of the property's name. QObject::setProperty with any other spelling
    // would create a dynamic property and leave this member untouched.
    void setChildRroperty(const QByteArray &value) { m_childRroperty = value; }
    int structType() const { return m_structType; }
    void setStructType(int value) { m_structType = value; }
    int structId() const { return m_structId; }
    void setStructId(int value) { m_structId = value; }
    QByteArray structMemberBind() const { return m_structMemberBind; }
    void setStructMemberBind(const QByteArray &value) { m_structMemberBind = value; }
    QString structName() const { return m_structName; }
    void setStructName(const QString &value) { m_structName = value; }
    QByteArray structMember() const { return m_structMember; }
    void setStructMember(const QByteArray &value) { m_structMember = value; }
    int structBindType() const { return m_structBindType; }
    void setStructBindType(int value) { m_structBindType = value; }
    int libraryItemId() const { return m_libraryItemId; }
    void setLibraryItemId(int value) { m_libraryItemId = value; }

    QRectF boundingRect() const override;
    // Overridden with an empty body because QGraphicsItemGroup would otherwise draw a dashed frame
    // around a selected group.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // A child's extent changed: the group's bounding rectangle follows.
    void geometryChange() { prepareGeometryChange(); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QString m_childIds;
    QByteArray m_childRroperty;
    int m_structType = 0;
    // The ids start at -1, while the type fields start at 0, so an unset id differs from an id of
    // 0.
    int m_structId = -1;
    QByteArray m_structMemberBind;
    QString m_structName;
    QByteArray m_structMember;
    int m_structBindType = 0;
    int m_libraryItemId = -1;
};

#endif
