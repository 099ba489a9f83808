#ifndef GRAPHICSWIDGET_H
#define GRAPHICSWIDGET_H

#include "AnimationItem.h"

#include <QFont>
#include <QGraphicsWidget>
#include <QMap>
#include <QStringList>
#include <QTransform>
#include <QVariant>

// Base of the screen items laid out like widgets that hold child items
// (alarm view, trend view, its chart and value table). It keeps Qt's
// QGraphicsWidget type and carries the operation-record settings, the
// template flag and the per-language fonts of the drawn items.
class GraphicsWidget : public QGraphicsWidget, public AnimationItem
{
    Q_OBJECT
    Q_PROPERTY(qreal zValue READ zValue WRITE setZValue)
    Q_PROPERTY(QTransform transform READ transform WRITE combineTransform)
    Q_PROPERTY(bool operationRecordEnabled READ operationRecordEnabled WRITE setOperationRecordEnabled)
    Q_PROPERTY(int operationRecordTagId READ operationRecordTagId WRITE setOperationRecordTagId)
    Q_PROPERTY(QVariant operationRecord READ operationRecord WRITE setOperationRecord)
    Q_PROPERTY(QStringList operationNames READ operationNames)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)
    Q_PROPERTY(QByteArray i18nFonts READ i18nFonts WRITE setI18nFonts)

public:
    explicit GraphicsWidget(QGraphicsItem *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Writing the transform multiplies it onto the current one.
    void combineTransform(const QTransform &transform) { setTransform(transform, true); }
    bool operationRecordEnabled() const { return m_operationRecordEnabled; }
    void setOperationRecordEnabled(bool on) { m_operationRecordEnabled = on; }
    int operationRecordTagId() const { return m_operationRecordTagId; }
    void setOperationRecordTagId(int id) { m_operationRecordTagId = id; }
    bool isTemplate() const { return m_isTemplate; }
    void setIsTemplate(bool on) { m_isTemplate = on; }
    QByteArray i18nFonts() const { return m_i18nFonts; }
    void updateIfVisible(const QRectF &rect = QRectF());

    // The widget's own font for projects before 0.8.8.9, else the language font.
    virtual QFont font() const;
    virtual void setI18nFonts(const QByteArray &bytes);
    virtual QStringList operationNames() const { return QStringList(); }
    virtual QVariant operationRecord() const { return m_operationRecord; }
    virtual void setOperationRecord(const QVariant &record) { m_operationRecord = record; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    // The item carries its own font for the current project language.
    bool hasLanguageFont() const;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool m_isTemplate = false;
    bool m_operationRecordEnabled = true;
    int m_operationRecordTagId = -1;
    QVariant m_operationRecord;
    QByteArray m_i18nFonts;
    QMap<QString, QFont> m_fonts;
};

#endif
