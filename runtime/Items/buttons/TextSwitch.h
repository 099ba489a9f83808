#ifndef TEXTSWITCH_H
#define TEXTSWITCH_H

#include "PushButtonItem.h"

#include <QColor>
#include <QRectF>

// A checkable button that switches its tag between 1 and 0 and shows a text
// for each state, drawn as a push button or as a slide switch (a rounded
// chute with a round knob at one end, the text beside it). It takes the
// colour of the tag's limit state and reports it through limitFlash. The
// knob snaps to its end; the chute colour changes at once.
class TextSwitch : public PushButtonItem
{
    Q_OBJECT
    Q_PROPERTY(QString onText READ onText WRITE setOnText)
    Q_PROPERTY(QColor upperLimitColor READ upperLimitColor WRITE setUpperLimitColor)
    Q_PROPERTY(QColor lowerLimitColor READ lowerLimitColor WRITE setLowerLimitColor)
    Q_PROPERTY(bool isSwitch READ isSwitch WRITE setIsSwitch)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(QColor chuteColor READ chuteColor WRITE setChuteColor)
    Q_PROPERTY(int onTextLibraryId READ onTextLibraryId WRITE setOnTextLibraryId)

public:
    explicit TextSwitch(QGraphicsItem *parent = nullptr);

    QString onText() const { return m_onText; }
    void setOnText(const QString &text);
    QColor upperLimitColor() const { return m_upperLimitColor; }
    void setUpperLimitColor(const QColor &color) { m_upperLimitColor = color; }
    QColor lowerLimitColor() const { return m_lowerLimitColor; }
    void setLowerLimitColor(const QColor &color) { m_lowerLimitColor = color; }
    bool isSwitch() const { return m_isSwitch; }
    void setIsSwitch(bool on);
    bool initialized() const { return m_initialized; }
    void setInitialized(bool on);
    QColor chuteColor() const { return m_chuteColor; }
    void setChuteColor(const QColor &color);
    int onTextLibraryId() const { return m_onTextLibraryId; }
    void setOnTextLibraryId(int id) { m_onTextLibraryId = id; }

    bool drawnOn() const { return m_drawnOn; }
    bool inLimitState() const { return m_inLimit; }
    // Where the slide drawing puts the knob and the text, for the current state.
    QRectF knobRect() const;
    QRectF slideTextRect() const;

    void setBrush(const QBrush &brush) override;
    void textSize(qreal *width, qreal *height) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void change();
    void switchon();
    void switchoff();
    void limitFlash(bool on);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_pressed();
    // The knob snaps: the slide animation hooks stay for the bindings and move nothing.
    void slot_slideAnimation() {}
    void animationStart(int) {}
    void slot_singleAnimation() {}
    void getItemHeightAndWidth(qreal &width, qreal &height) { textSize(&width, &height); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    int pressWriteTag() const override { return tagId(); }
    void startPressAnimation() override;
    void startReleaseAnimation() override;

private:
    struct Slide
    {
        int direction = 0;   // 0 square, 1 horizontal, 2 vertical
        QRectF ends[2];
        QRectF middle;
        QRectF text;
        QRectF knobOff;
        QRectF knobOn;
    };
    Slide slide() const;
    bool showsOn() const;
    void paintSlide(QPainter *painter);

    bool m_drawnOn = false;
    QString m_onText { QStringLiteral("1") };
    int m_onTextLibraryId = -2;
    int m_onValue = 1;
    QColor m_upperLimitColor { Qt::red };
    QColor m_lowerLimitColor { Qt::yellow };
    QColor m_normalColor;
    QColor m_shownColor;
    QColor m_penColor;
    QColor m_offColor { Qt::gray };
    QColor m_onColor { Qt::gray };
    QColor m_chuteColor { Qt::gray };
    bool m_isSwitch = true;
    bool m_inLimit = false;
    bool m_initialized = false;
};

#endif
