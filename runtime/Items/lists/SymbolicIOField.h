/*
 * Shows one entry of a text list and translates between a tag's value and an entry's index through
 * indexOfValue and valueOfIndex. Tag values come in through three slots with the same arguments:
 * one for the value shown, one for the symbolic tag and one for the display mode. Scripts have a
 * way in of their own, handing over texts and values in separate calls. The Qt properties let the
 * settings be written by name, and the setters written inline here only store what they get.
 */
#ifndef SYMBOLICIOFIELD_H
#define SYMBOLICIOFIELD_H

#include "AbstractIOField.h"
#include "ItemType.h"

#include <QColor>
#include <QPalette>

class ComboBoxListView;
class QSSComboBox;

// The text-list field: a tag's entry of a project text list, drawn as a
// combo box (or a label when output only), coloured while the tag is beyond
// a limit; a tap opens the shared drop-down list and the picked text's value
// is written. The list can be chosen by another tag, or set by a script.
class SymbolicIOField : public AbstractIOField
{
    Q_OBJECT
    Q_PROPERTY(int textListId READ textListId WRITE setTextListId)
    Q_PROPERTY(int maxVisibleItems READ maxVisibleItems WRITE setMaxVisibleItems)
    Q_PROPERTY(QColor upperLimitColor READ upperLimitColor WRITE setUpperLimitColor)
    Q_PROPERTY(QColor lowerLimitColor READ lowerLimitColor WRITE setLowerLimitColor)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(int popupDirection READ popupDirection WRITE setPopupDirection)
    Q_PROPERTY(int symbolicTagId READ symbolicTagId WRITE setSymbolicTagId)
    Q_PROPERTY(int displayModeId READ displayModeId WRITE setDisplayModeId)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)

public:
    static constexpr int kMaxScriptedEntries = 2048;
    static constexpr int kMaxScriptedText = 512;

    explicit SymbolicIOField(QGraphicsItem *parent = nullptr);

    int textListId() const { return m_textListId; }
    void setTextListId(int id);
    int maxVisibleItems() const { return m_maxVisibleItems; }
    // Stores the number without a range check or a repaint, so a change counts from the next time
    // the member is read.
    void setMaxVisibleItems(int rows) { m_maxVisibleItems = rows; }
    QColor upperLimitColor() const { return m_upperLimitColor; }
    // Leaves m_appliedColor as it is, so a field already coloured does not follow a new limit
    // colour by this call alone. The lower limit's setter works the same way.
    void setUpperLimitColor(const QColor &color) { m_upperLimitColor = color; }
    QColor lowerLimitColor() const { return m_lowerLimitColor; }
    void setLowerLimitColor(const QColor &color) { m_lowerLimitColor = color; }
    bool initialized() const { return m_initialized; }
    void setInitialized(bool on);
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet);
    int popupDirection() const { return m_popupDirection; }
    void setPopupDirection(int direction) { m_popupDirection = direction; }
    int symbolicTagId() const { return m_symbolicTagId; }
    // Keeps the id and connects nothing; the tag's values need their own connection to
    // slot_symbolicTagIdChanged.
    void setSymbolicTagId(int id) { m_symbolicTagId = id; }
    int displayModeId() const { return m_displayModeId; }
    void setDisplayModeId(int mode) { m_displayModeId = mode; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    bool isPopupOpen() const { return m_popupOpen; }
    bool isScripted() const { return m_scripted; }
    // Invalid until a colour is first assigned, because a default QColor is; test isValid() before
    // drawing with it.
    QColor appliedColor() const { return m_appliedColor; }

    // The reverse lookup of valueOfIndex. Both use qint64 while scripted values are held as int,
    // so a tag value such as 3000000000 must not be narrowed before it is compared.
    int indexOfValue(qint64 value) const override;
    qint64 valueOfIndex(int index) const override;
    void setPen(const QPen &pen) override;
    void setBrush(const QBrush &brush) override;
    void setFillStyle(int style) override;
    void setBackgroundColor(const QColor &color) override;
    int type() const override { return ItemType::user(ItemType::SymbolicIOField); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Opens the shared list below (or beside) the field.
    void showPopup();

    // The list and the style source all fields share (null before the first field).
    static ComboBoxListView *sharedList();
    static void releaseSharedObjects();

signals:
    void limitFlash(bool on);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    // Not an override, unlike slot_tagIdChanged with the same arguments, so a connection made for
    // the base class's slot does not reach it.
    void slot_symbolicTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_displayModeIdChanged(const QVariant &value, int state, int tagId);
    void setScriptedEnabled(bool on);
    // Texts and values arrive in two calls, so code pairing them must cope with lists of different
    // length in between.
    void setEntryTexts(const QStringList &texts);
    void setEntryValues(const QList<int> &values);
    void updateContentByTag();
    // Loads and translates the texts again (a language change).
    void updateEntryTexts();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // Qt delivers hover events only to items that accept them, and focusInEvent only to focusable
    // ones.
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void loadTexts();
    void applyLimitColour(int state);
    void paintLabel(QPainter *painter);
    void paintCombo(QPainter *painter);
    QRect popupGeometry(ComboBoxListView *list) const;

    int m_textListId = -1;
    int m_maxVisibleItems = 10;
    QColor m_upperLimitColor = Qt::red;
    QColor m_lowerLimitColor = Qt::yellow;
    // This colour and the two below start out invalid, unlike the limit colours above, which have
    // usable defaults.
    QColor m_normalBackground;
    QColor m_appliedColor;
    QColor m_normalTextColor;
    bool m_limitFlag = false;
    bool m_initialized = false;
    bool m_popupOpen = false;
    bool m_hover = false;
    bool m_scripted = false;
    QString m_styleSheet;
    int m_popupDirection = 0;
    int m_symbolicTagId = -1;
    int m_displayModeId = 0;
    // Holds both axes in one value. A caller wanting right alignment passes AlignRight together
    // with AlignVCenter, since setting AlignRight alone names no vertical place.
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QPalette m_enabledPalette;
    QPalette m_disabledPalette;
    QList<int> m_scriptValues;
};

#endif
