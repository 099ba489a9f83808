#ifndef LINEEDITITEM_H
#define LINEEDITITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QTextLayout>
#include <QTimer>

class QSSLineEdit;
class QRegularExpressionValidator;
class QValidator;

// The one-line text field the operator types into, drawn in the scene (not a
// widget): text layout, blinking caret, selection, keys, input-method
// commits, mouse, validation, length limit, the commit step and the
// operation record of a write. Base of the numeric, string and date-time
// fields, which decide what the shown text is (displayText) and what a
// commit writes (commitText). The soft keyboard works it by name only: the
// slots below, the properties toolTip, echoMode and text, and event 199
// sent to the view on a release.
class LineEditItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(EchoMode echoMode READ echoMode WRITE setEchoMode)
    Q_PROPERTY(bool inputEnabled READ inputEnabled WRITE setInputEnabled)
    Q_PROPERTY(bool comfirmBeforeOperation READ comfirmBeforeOperation WRITE setComfirmBeforeOperation)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
    Q_PROPERTY(QString ChangeElementName READ changeElementName WRITE setChangeElementName)
    Q_PROPERTY(bool keypadEntry READ keypadEntry WRITE setKeypadEntry)

public:
    enum EchoMode { Normal = 0, Password = 1 };
    Q_ENUM(EchoMode)

    explicit LineEditItem(QGraphicsItem *parent = nullptr);
    ~LineEditItem() override;

    EchoMode echoMode() const { return m_echoMode; }
    void setEchoMode(EchoMode mode);
    bool inputEnabled() const { return m_inputEnabled; }
    void setInputEnabled(bool on);
    bool comfirmBeforeOperation() const { return m_confirm; }
    void setComfirmBeforeOperation(bool on) { m_confirm = on; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet);
    QString changeElementName() const { return m_changeElementName; }
    void setChangeElementName(const QString &name) { m_changeElementName = name; }
    // Set while the soft keyboard holds the operator's entry on its own
    // line: a field that writes a tag then goes on showing the tag's value,
    // so that what the controller holds is never mistaken for what was typed.
    bool keypadEntry() const { return m_keypadEntry; }
    void setKeypadEntry(bool on);

    // Not owned; null: every text is accepted.
    void setValidator(const QValidator *validator) { m_validator = validator; }
    const QValidator *validator() const { return m_validator; }

    int cursorPosition() const { return m_caret; }
    int selectionStart() const { return m_selectionStart; }
    int selectionLength() const { return m_selectionLength; }
    bool isEditing() const { return m_editing; }
    bool isCursorVisible() const { return m_caretVisible; }
    // The text as drawn: masked in Password mode.
    QString layoutText() const { return m_layout.text(); }

    virtual int effectiveMaxLength(const QString &typed) const;
    virtual void commitText(const QString &text);
    virtual QString displayText() const;
    virtual int numUnitType() const;
    virtual QString numUnit() const;
    // Whether a periodic refresh is due at `now` (at most every IOUpdateTime
    // ms of "setting.ini" beside the program, at least 500).
    virtual bool updateDue(const QDateTime &now);
    // Records a successful write of a subclass (when recording is on).
    virtual void recordOperation(const QVariant &oldValue, const QVariant &newValue, const QString &tagName);
    // The characters of `keys` that an entry can ever hold (the number
    // keyboard's "." and "-"): the keyboard offers only the keys the field
    // takes, asking by name once an opening.
    Q_INVOKABLE QString takenKeys(const QString &keys) const;

    // The IOUpdateTime of group LineEditItem in the INI file at `path`,
    // raised to 500 ms when smaller or missing.
    static int updateInterval(const QString &settingsPath);
    // Frees the hidden style source and the fixed validators (the main
    // window's destructor).
    static void releaseSharedObjects();

    void setText(const QString &text) override;
    QFont font() const override;
    // A field is its box, whatever its text: a screen places it (and keeps
    // it inside the scene) by the box alone, also before its size is set.
    QRectF boundingRect() const override { return geometry(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setBrush(const QBrush &brush) override;
    void setBackgroundColor(const QColor &color) override;
    bool handlesArrowKey(bool forward) const override;
    int type() const override { return ItemType::user(ItemType::LineEdit); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void returnPressed();
    void escPressed();
    void textEdited();
    void tagEdited();

public slots:
    void clear();
    void blinkCursor();
    void slot_returnPressed();
    void slot_selectAll();
    void slot_selectNotAll();
    void slot_setCursorPosition();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

    void setSelection(int start, int length);
    void dropSelection() { setSelection(-1, 0); }
    bool hasSelection() const { return m_selectionStart >= 0 && m_selectionLength > 0; }
    void setCursorPosition(int position) { m_caret = position; }
    void setEditing(bool on) { m_editing = on; }
    // The length limit counts bytes for byte-string tags, characters else.
    int textLength(const QString &text) const;
    // The validator's verdict on `text` typed at `position` (see .cpp).
    bool acceptsText(QString &text, int position) const;
    // takenKeys for one character; the base asks the validator.
    virtual bool takesCharacter(QChar key) const;
    // Where the text starts inside the field (alignment), in pixels.
    int horizontalTextOffset() const;
    // The caret index under the item x coordinate `x` while editing.
    int cursorAt(qreal x) const;
    // The hidden line edit the fields draw through (created on first use).
    static QSSLineEdit *styleSource();
    // The decimal-entry validators of the numeric field ("%1" = decimals).
    QValidator *decimalValidator(bool isSigned, int decimals);
    // True when the operator may edit; a refusal offers the logon.
    bool checkRight();
    // The tag an entry of the field writes; -1: none (an output field).
    virtual int entryTag() const { return -1; }
    // The styled line-edit panel under the text (fields that draw their text themselves).
    void drawFieldFrame(QPainter *painter, const QStyleOptionGraphicsItem *option);

private:
    QSSLineEdit *styledSource() const;
    void rebuildLayout();
    void drawFrame(QPainter *painter, const QStyleOptionGraphicsItem *option, QSSLineEdit *source);
    void drawIdle(QPainter *painter, const QString &shown);
    // Whether the field shows its tag's value while the keyboard holds an entry.
    bool showsValueUnderKeypad() const;
    void drawEditing(QPainter *painter);
    bool drawWhollySelected(QPainter *painter, const QTextLine &line, const QPointF &origin) const;
    void recolourStyleSheet();

    EchoMode m_echoMode = Normal;
    bool m_inputEnabled = true;
    bool m_confirm = false;
    int m_maxLength = 16;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString m_styleSheet;
    QString m_changeElementName;

    int m_caret = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    bool m_caretVisible = true;
    bool m_editing = false;
    bool m_hover = false;
    bool m_firstPressDone = false;
    bool m_pressRefused = false;
    bool m_keypadEntry = false;
    QString m_initialStyleSheet;
    QPointF m_pressPosition;
    double m_horizontalScroll = 0;
    QTimer m_blinkTimer;
    const QValidator *m_validator = nullptr;
    QVector<QTextLayout::FormatRange> m_selectionFormats;
    QTextLayout m_layout;
    struct SheetColours
    {
        QString sheet;
        qint64 applicationPalette = 0;
        bool resolved = false;
        bool found = false;
        QColor text;
        QColor base;
    } m_sheetColours;
    // The shown text's width, kept for the text and font it was measured in:
    // every repaint (caret blink, selection) needs it.
    mutable qreal m_textWidth = 0;
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
    mutable bool m_widthMeasured = false;
    QRegularExpressionValidator *m_unsignedDecimals = nullptr;
    QRegularExpressionValidator *m_signedDecimals = nullptr;
    QDateTime m_lastUpdate;
};

#endif
