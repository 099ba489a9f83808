#ifndef ABSTRACTITEM_H
#define ABSTRACTITEM_H

#include "AbstractShapeItem.h"

#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QSize>

// Base of the screen items with a geometry rectangle, a text with its
// per-language fonts and spacing, a bound tag and the rights to see and
// operate them: lines, texts, pictures, gauges and most display and input
// items. It measures and draws its text and can size itself to it while
// keeping inside the scene.
class AbstractItem : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QRectF geometry READ geometry WRITE setGeometry)
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(int writeTagId READ writeTagId WRITE setWriteTagId)
    Q_PROPERTY(int authorizationId READ authorizationId WRITE setAuthorizationId)
    Q_PROPERTY(bool authorizeVisible READ authorizeVisible WRITE setAuthorizeVisible)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)
    Q_PROPERTY(QByteArray i18nFonts READ i18nFonts WRITE setI18nFonts)
    Q_PROPERTY(int wordSpace READ wordSpace WRITE setWordSpace)
    Q_PROPERTY(int letterSpace READ letterSpace WRITE setLetterSpace)
    Q_PROPERTY(int blockSpace READ blockSpace WRITE setBlockSpace)
    Q_PROPERTY(int textLibraryId READ textLibraryId WRITE setTextLibraryId)
    Q_PROPERTY(bool textLibraryState READ textLibraryState WRITE setTextLibraryState)
    Q_PROPERTY(bool onTextLibraryState READ onTextLibraryState WRITE setOnTextLibraryState)
    Q_PROPERTY(bool autoResize READ autoResize WRITE setAutoResize)

public:
    explicit AbstractItem(QGraphicsItem *parent = nullptr);

    QString text() const { return m_text; }
    QRectF geometry() const { return m_geometry; }
    QSize geometrySize() const { return m_geometrySize; }
    int tagId() const { return m_tagId; }
    int writeTagId() const { return m_writeTagId; }
    int authorizationId() const { return m_authorizationId; }
    void setAuthorizationId(int id) { m_authorizationId = id; }
    bool authorizeVisible() const { return m_authorizeVisible; }
    void setAuthorizeVisible(bool on) { m_authorizeVisible = on; }
    bool isTemplate() const { return m_isTemplate; }
    void setIsTemplate(bool on) { m_isTemplate = on; }
    QByteArray i18nFonts() const { return m_i18nFonts; }
    QMap<QString, QFont> fonts() const { return m_fonts; }
    int wordSpace() const { return m_wordSpace; }
    void setWordSpace(int space);
    int letterSpace() const { return m_letterSpace; }
    void setLetterSpace(int space);
    int blockSpace() const { return m_blockSpace; }
    void setBlockSpace(int space);
    int textLibraryId() const { return m_textLibraryId; }
    void setTextLibraryId(int id) { m_textLibraryId = id; }
    bool textLibraryState() const { return m_textLibraryState; }
    void setTextLibraryState(bool on) { m_textLibraryState = on; }
    bool onTextLibraryState() const { return m_onTextLibraryState; }
    void setOnTextLibraryState(bool on) { m_onTextLibraryState = on; }
    QPoint keepInSceneShift() const { return m_keepInSceneShift; }
    // Sets the font of every project language; neither i18nFonts nor a repaint.
    void setFont(const QFont &font);

    virtual void setText(const QString &text);
    virtual QFont font() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    virtual void setGeometry(const QRectF &rect);
    virtual void setTagId(int id) { m_tagId = id; }
    virtual void setWriteTagId(int id) { m_writeTagId = id; }
    virtual void setI18nFonts(const QByteArray &bytes);
    virtual bool autoResize() const { return m_autoResize; }
    virtual void setAutoResize(bool on);
    QRectF boundingRect() const override;
    bool contains(const QPointF &point) const override;
    QPainterPath shape() const override;
    // Whether the item uses an arrow key itself (forward: Right and Down)
    // instead of letting the scene move the focus.
    virtual bool handlesArrowKey(bool forward) const;
    int type() const override;
    // Sizes the item to its text, moving it back inside the scene.
    virtual void adjustSize();
    // The size the text needs, spacing included.
    virtual void textSize(qreal *width, qreal *height) const;
    bool supportsExtension(Extension) const override { return false; }
    void setExtension(Extension, const QVariant &) override {}
    QVariant extension(const QVariant &) const override { return QVariant(); }

    // Puts the item's origin in its centre (push and bit buttons).
    static bool centerOrigin(QObject *object, QGraphicsItem *item);
    // A picture of the project's images folder, drawn at `size` for vector
    // formats; a null pixmap (with a diagnostic) when it cannot be read.
    static QPixmap setupPixmap(const QString &name, const QSize &size);

signals:
    void activate();
    void deactivate();
    void textChanged(const QString &text);

public slots:
    virtual void slot_tagIdChanged(const QVariant &, int, int) {}

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // After a change of text or font: measures the text again into the
    // cached text rectangle when that bounds the item, and repaints.
    void updateTextRect();
    bool styleSheetDirty() const { return m_styleSheetDirty; }
    void setStyleSheetDirty(bool dirty) { m_styleSheetDirty = dirty; }

private:
    void measureTextRect();
    bool hasGeometry() const;

    QString m_text;
    QFont m_lastTextFont;
    QRectF m_geometry { 0, 0, 0, 0 };
    // The position last asked for, before the scene's edges corrected it: a
    // screen sets it before the item's size, so a later size judges it again.
    QPointF m_askedPos;
    bool m_autoResize = false;
    bool m_authorizeVisible = false;
    bool m_isTemplate = false;
    int m_textLibraryId = -2;
    bool m_textLibraryState = false;
    bool m_onTextLibraryState = false;
    QSize m_geometrySize { 0, 0 };
    int m_tagId = -1;
    int m_writeTagId = -2;
    int m_authorizationId = -1;
    int m_wordSpace = 0;
    int m_letterSpace = 0;
    int m_blockSpace = 0;
    QByteArray m_i18nFonts;
    QMap<QString, QFont> m_fonts;
    QPoint m_keepInSceneShift { 0, 0 };
    bool m_styleSheetDirty = false;
};

#endif
