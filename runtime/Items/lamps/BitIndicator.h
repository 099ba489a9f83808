#ifndef BITINDICATOR_H
#define BITINDICATOR_H

#include "AbstractItem.h"
#include "IndicatorState.h"
#include "ItemType.h"

#include <QList>
#include <QPixmap>
#include <QRect>

class QTimer;

// A lamp that shows a bit tag as state 0 (value 0) or state 1 (any other
// value), each state with its text, picture, colours, fonts, alignment and
// flashing. Base of the word lamp and of the bit and word buttons, which
// share its states, their selection and flashing and the "statusData" bytes.
class BitIndicator : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QByteArray statusData READ statusData WRITE setStatusData)
    Q_PROPERTY(bool outputReverse READ outputReverse WRITE setOutputReverse)
    Q_PROPERTY(bool flashingEnabled READ flashingEnabled WRITE setFlashingEnabled)
    Q_PROPERTY(QString ChangeElementName READ changeElementName WRITE setChangeElementName)

public:
    explicit BitIndicator(QGraphicsItem *parent = nullptr);
    ~BitIndicator() override;

    QByteArray statusData() const { return m_statusData; }
    void setStatusData(const QByteArray &bytes);
    bool outputReverse() const { return m_outputReverse; }
    void setOutputReverse(bool on) { m_outputReverse = on; }
    bool flashingEnabled() const { return m_flashingEnabled; }
    void setFlashingEnabled(bool on) { m_flashingEnabled = on; }
    QString changeElementName() const { return m_changeElementName; }
    void setChangeElementName(const QString &name) { m_changeElementName = name; }

    const QList<IndicatorState> &states() const { return m_states; }
    const IndicatorState &currentState() const { return m_current; }
    int currentIndex() const { return m_currentIndex; }
    QRect pictureRect() const { return m_pictureRect; }
    int textFlags() const { return m_textFlags; }
    const QPixmap &statePicture() const { return m_picture; }
    bool hasCustomBackground() const { return m_hasCustomBackground; }
    bool isFlashTimerConnected() const { return m_flashConnected; }

    // The statusData format (see IndicatorState.h); the screen loader scales
    // the fonts of a screen's states through them.
    static bool readStatusData(const QByteArray &bytes, QList<IndicatorState> *states);
    static QByteArray writeStatusData(const QList<IndicatorState> &states);
    // Qt alignment flags of an alignment code (unknown codes: centred).
    static int textFlagsFor(int alignmentCode);
    // Where the picture goes beside the text (codes 9 to 12) in `rect`.
    static QRect pictureRect(const IndicatorState &state, const QRect &rect);
    // Width and height a text needs, as the picture placement measures it.
    static QSizeF measureText(const QString &text, const QFont &font);
    // The state's font for the language in use, its "default" font, the
    // scene's font, or a default font.
    static QFont stateFont(const IndicatorState &state, const QGraphicsScene *scene);

    int type() const override { return ItemType::user(ItemType::BitIndicator); }
    // Also places and loads the state picture again for the new size.
    void setGeometry(const QRectF &rect) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    virtual void slot_flashTimeout();
    virtual void slot_statusChanged(int index);
    // Texts of the states again in the language now in use.
    void retranslate();

protected:
    // Shows `state`: flash timer, visibility, and its look unless that is the
    // look already shown.
    void applyState(const IndicatorState &state);
    // Picture place, text flags, picture and colours of the current state.
    void updateStateLook();
    // The state the bit rule gives `value` (outputReverse swaps); -1 when the
    // value is no number.
    int bitIndexOf(const QVariant &value) const;
    // The first state matching `value`, else 0 (-1 without states or number).
    int wordIndexOf(const QVariant &value) const;
    // Word lamps and buttons: one empty state until the project gives theirs,
    // and the state matching a new value shown.
    void useWordStates();
    void showWordValue(const QVariant &value);
    void setStates(const QList<IndicatorState> &states);
    void setCurrentIndex(int index) { m_currentIndex = index; }
    // Draws picture and text of the current state into `rect`.
    void paintStateContent(QPainter *painter, const QRectF &rect) const;

private:
    void updatePicture();

    QByteArray m_statusData;
    bool m_outputReverse = false;
    bool m_flashingEnabled = true;
    QString m_changeElementName;
    QList<IndicatorState> m_states;
    IndicatorState m_current;
    int m_currentIndex = 0;
    QRect m_pictureRect;
    int m_textFlags = Qt::AlignCenter;
    QPixmap m_picture;
    QTimer *m_flashTimer;
    bool m_flashConnected = false;
    bool m_hasCustomBackground = false;
};

#endif
