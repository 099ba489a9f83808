#ifndef TEXTFIELD_H
#define TEXTFIELD_H

#include "AbstractItem.h"

#include <QRect>

#include <memory>

class LabelStyle;

// A fixed text of one or more lines: captions, labels, running texts. Lines
// are aligned in their boxes, the background is framed by the style sheet's
// border and coloured by its palette, and a running text moves one step per
// main-window tick while its tag (if any) reads 1.
class TextField : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)
    Q_PROPERTY(int offsetSpeed READ offsetSpeed WRITE setOffsetSpeed)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)

public:
    enum Direction { NoDirection = 0, LeftToRight = 1, RightToLeft = 2, TopToBottom = 3, BottomToTop = 4 };
    Q_ENUM(Direction)

    explicit TextField(QGraphicsItem *parent = nullptr);
    ~TextField() override;

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction) { m_direction = direction; }
    int offsetSpeed() const { return m_offsetSpeed; }
    void setOffsetSpeed(int speed) { m_offsetSpeed = speed; }
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &styleSheet);
    bool scrollEnabled() const { return m_scrollEnabled; }

    // A text without a tag runs always; one with a tag waits for its value.
    void setTagId(int id) override;
    int type() const override;
    // A direction, a shown screen and the running condition.
    bool isScrollActive() const;
    // The running-text box is computed afresh at the next step.
    void resetTextMetrics() { m_metricsValid = false; }
    // The running-text box as last drawn; invalid before the first step.
    QRect scrollRect() const { return m_scrollRect; }
    const LabelStyle &labelStyle() const { return *m_labelStyle; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    static void setCurrentI18n(const QString &language);
    static QString currentI18n();
    static void releaseSharedObjects() {}

public slots:
    void slot_tagIdChanged(const QVariant &value, int type, int tagId) override;
    // One running-text step.
    void slot_timeout();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    // The tag of a running text runs it: its outage is shown. A fixed text
    // is the project's whatever its tag does.
    OfflineLook offlineLook() const override
    {
        return m_direction == NoDirection ? OfflineLook::None : OfflineLook::Marked;
    }

private:
    void measureRunningBox();
    void advanceRunningBox();
    void drawLines(QPainter *painter, const QRect &area, const QPalette &palette) const;

    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Direction m_direction = NoDirection;
    int m_offsetSpeed = 1;
    QString m_styleSheet;
    bool m_scrollEnabled = true;
    bool m_metricsValid = false;
    int m_textX = 0;
    int m_textY = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
    QRect m_scrollRect;
    bool m_hovered = false;
    std::unique_ptr<LabelStyle> m_labelStyle;
};

#endif
