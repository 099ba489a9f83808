/*
 * Declares a proxy item that is configured through Qt properties. The operation-record values and
 * the template flag are simply stored and read back, while writing the transform or the fonts does
 * work at once. The decoded fonts and the template flag then meet in font(), which paint uses to
 * dress the hosted widget.
 */
#ifndef GRAPHICSPROXYWIDGET_H
#define GRAPHICSPROXYWIDGET_H

#include "AnimationItem.h"

#include <QFont>
#include <QGraphicsProxyWidget>
#include <QMap>
#include <QStringList>
#include <QTransform>
#include <QVariant>

// The screen item that hosts a widget (views, recipe and record tables):
// Qt's proxy item with the shared screen-item settings. From project
// version 0.8.8.9 the hosted widget takes the language font at each paint.
class GraphicsProxyWidget : public QGraphicsProxyWidget, public AnimationItem
{
    Q_OBJECT
    Q_PROPERTY(qreal zValue READ zValue WRITE setZValue)
    Q_PROPERTY(QTransform transform READ transform WRITE combineTransform)
    Q_PROPERTY(bool operationRecordEnabled READ operationRecordEnabled WRITE setOperationRecordEnabled)
    Q_PROPERTY(int operationRecordTagId READ operationRecordTagId WRITE setOperationRecordTagId)
    Q_PROPERTY(QVariant operationRecord READ operationRecord WRITE setOperationRecord)
    Q_PROPERTY(QStringList operationNames READ operationNames)
    Q_PROPERTY(QByteArray i18nFonts READ i18nFonts WRITE setI18nFonts)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)

public:
    explicit GraphicsProxyWidget(QGraphicsItem *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Multiplies onto the current transform, so order and repetition count: writing a scale of 3
    // over a scale of 2 gives 6, and writing it again gives 18. Reading the property returns the
    // product, not the value last written.
    void combineTransform(const QTransform &transform) { setTransform(transform, true); }
    bool operationRecordEnabled() const { return m_operationRecordEnabled; }
    void setOperationRecordEnabled(bool on) { m_operationRecordEnabled = on; }
    int operationRecordTagId() const { return m_operationRecordTagId; }
    void setOperationRecordTagId(int id) { m_operationRecordTagId = id; }
    bool isTemplate() const { return m_isTemplate; }
    void setIsTemplate(bool on) { m_isTemplate = on; }
    QByteArray i18nFonts() const { return m_i18nFonts; }

    // Hides QGraphicsWidget::font, which is not virtual: a call through a QGraphicsWidget pointer
    // gets Qt's own font instead.
    virtual QFont font() const;
    // Keeps the bytes and decodes them straight away, so that painting does not have to.
    virtual void setI18nFonts(const QByteArray &bytes);
    // The hosted widget's "operationNames" property.
    virtual QStringList operationNames() const;
    virtual QVariant operationRecord() const { return m_operationRecord; }
    virtual void setOperationRecord(const QVariant &record) { m_operationRecord = record; }

    // The widget parameter is the one being painted on, not the hosted one.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool m_isTemplate = false;
    bool m_operationRecordEnabled = true;
    // Stays -1 until an id is set.
    int m_operationRecordTagId = -1;
    QVariant m_operationRecord;
    // The undecoded form, kept so that the property reads back exactly what was written.
    QByteArray m_i18nFonts;
    // Decoded from m_i18nFonts; setI18nFonts sets both together, and they must stay in step.
    QMap<QString, QFont> m_fonts;
};

#endif
