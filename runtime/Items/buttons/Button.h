#ifndef BUTTON_H
#define BUTTON_H

#include "PushButtonItem.h"

#include <QList>
#include <QStringList>

// The plain operator button: it writes no tag itself; the event bindings and
// scripts connected to its signals decide what a press does. It shows a
// text, a picture, the entry of a text or graphic list chosen by its tag,
// a text-library text or nothing (an invisible touch area), optionally
// another text and picture while pressed.
class Button : public PushButtonItem
{
    Q_OBJECT
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName)
    Q_PROPERTY(QString onIconName READ onIconName WRITE setOnIconName)
    Q_PROPERTY(QIcon onIcon READ onIcon WRITE setOnIcon)
    Q_PROPERTY(ButtonMode buttonMode READ buttonMode WRITE setButtonMode)
    Q_PROPERTY(int showText READ showText WRITE setShowText)
    Q_PROPERTY(bool isOnTextEnable READ isOnTextEnable WRITE setIsOnTextEnable)
    Q_PROPERTY(bool isOnGraphEnable READ isOnGraphEnable WRITE setIsOnGraphEnable)
    Q_PROPERTY(QString onText READ onText WRITE setOnText)
    Q_PROPERTY(int bitPos READ bitPos WRITE setBitPos)
    Q_PROPERTY(int textListId READ textListId WRITE setTextListId)
    Q_PROPERTY(int graphListId READ graphListId WRITE setGraphListId)
    Q_PROPERTY(int oldTextLibraryId READ oldTextLibraryId WRITE setOldTextLibraryId)

public:
    enum ButtonMode { Text = 0, TextList = 1, Graphic = 2, GraphicList = 3, Invisible = 4, TextLibrary = 5 };
    Q_ENUM(ButtonMode)

    explicit Button(QGraphicsItem *parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);
    QString onIconName() const { return m_onIconName; }
    void setOnIconName(const QString &name);
    QIcon onIcon() const { return m_onIcon; }
    void setOnIcon(const QIcon &icon);
    ButtonMode buttonMode() const { return m_buttonMode; }
    void setButtonMode(ButtonMode mode);
    int showText() const { return m_showText; }
    void setShowText(int show);
    bool isOnTextEnable() const { return m_onTextEnable; }
    void setIsOnTextEnable(bool on) { m_onTextEnable = on; }
    bool isOnGraphEnable() const { return m_onGraphEnable; }
    void setIsOnGraphEnable(bool on) { m_onGraphEnable = on; }
    QString onText() const { return m_onText; }
    void setOnText(const QString &text) { m_onText = text; }
    int bitPos() const { return m_bitPos; }
    void setBitPos(int bit) { m_bitPos = bit; }
    int textListId() const { return m_textListId; }
    void setTextListId(int id);
    int graphListId() const { return m_graphListId; }
    void setGraphListId(int id);
    int oldTextLibraryId() const { return m_oldTextLibraryId; }
    void setOldTextLibraryId(int id) { m_oldTextLibraryId = id; }

    int entryIndex() const { return m_entryIndex; }
    QString listPictureName() const { return m_listPictureName; }
    // The list entry holding `value` (a bit number or a value), -1 for none.
    int listEntryIndex(int value) const;

    void setBrush(const QBrush &brush) override;
    void setBackgroundColor(const QColor &color) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void change();

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    // The language changed: the text list's entries again, translated.
    void updateTextList();

protected:
    void initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const override;
    // Only a face chosen by the tag follows it.
    OfflineLook offlineLook() const override
    {
        return m_buttonMode == TextList || m_buttonMode == GraphicList || m_buttonMode == TextLibrary
            ? OfflineLook::Marked : OfflineLook::None;
    }

private:
    void applyToolButtonStyle();
    void setPicture(const QString &name);
    int selectorOf(qint64 value) const;
    bool isGraphicMode() const { return m_buttonMode == Graphic || m_buttonMode == GraphicList; }

    QString m_iconName;
    QString m_listPictureName;
    QString m_onIconName;
    QIcon m_onIcon;
    QString m_onText;
    bool m_onTextEnable = false;
    bool m_onGraphEnable = false;
    bool m_showTextChanged = false;
    int m_loadedWidth = -1;
    int m_loadedHeight = -1;
    int m_showText = 0;
    ButtonMode m_buttonMode = Text;
    int m_bitPos = 0;
    int m_textListId = -1;
    int m_graphListId = -1;
    int m_listMode = -1;
    int m_tagDataType = -1;
    int m_highestBit = -1;
    int m_entryIndex = -1;
    QStringList m_listPictures;
    QStringList m_listTexts;
    QStringList m_shownList;
    QList<int> m_listBits;
    int m_oldTextLibraryId = -1;
};

#endif
