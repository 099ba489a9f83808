#ifndef STRINGIOFIELD_H
#define STRINGIOFIELD_H

#include "LineEditItem.h"

#include <QRect>

// The string input and output field: shows a text tag (cut to "#" signs when
// longer than the field allows), takes a typed text with a "<length>/<max>"
// hint counted in controller bytes for byte-string tags, writes it once and
// records the change. An output field can run its text as a marquee in one
// of four directions, one step per 250 ms tick of the main window.
class StringIOField : public LineEditItem
{
    Q_OBJECT
    Q_PROPERTY(EditMode editMode READ editMode WRITE setEditMode)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)
    Q_PROPERTY(int offsetSpeed READ offsetSpeed WRITE setOffsetSpeed)
    Q_PROPERTY(int readWriteSame READ readWriteSame WRITE setReadWriteSame)

public:
    enum EditMode { Input = 0, InOutput = 1, Output = 2 };
    Q_ENUM(EditMode)
    enum Direction { NoDirection = 0, LeftToRight = 1, RightToLeft = 2, TopToBottom = 3, BottomToTop = 4 };
    Q_ENUM(Direction)

    explicit StringIOField(QGraphicsItem *parent = nullptr);

    EditMode editMode() const { return m_editMode; }
    void setEditMode(EditMode mode);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);
    int offsetSpeed() const { return m_offsetSpeed; }
    void setOffsetSpeed(int speed) { m_offsetSpeed = speed; }
    int readWriteSame() const { return m_readWriteSame; }
    void setReadWriteSame(int same) { m_readWriteSame = same; }

    // Whether the 250 ms tick should step the marquee now.
    bool needScroll() const;
    bool isScrolling() const { return m_scrollEnabled; }
    // Where the marquee text is drawn now (null before the first step).
    QRect marqueeRect() const { return m_textRect; }

    void commitText(const QString &text) override;
    QString displayText() const override { return m_shownText; }
    QFont font() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_textEdited();
    void slot_tagEdited();
    void slot_timeout();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    int entryTag() const override;

private:
    // The tag a write goes to in this mode (-1: none); notes whether it is a separate write tag.
    int targetTag();
    void layOutMarquee();

    EditMode m_editMode = InOutput;
    Direction m_direction = NoDirection;
    int m_offsetSpeed = 1;
    int m_readWriteSame = 1;

    QString m_shownText;
    bool m_scrollEnabled = true;
    bool m_layoutReady = false;
    bool m_separateWriteTag = false;
    int m_x = 0;
    int m_y = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
    QRect m_textRect;
};

#endif
