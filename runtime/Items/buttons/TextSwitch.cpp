/*
 * Keeps one checked flag in step with a tag and draws the item from it. A press flips the flag in
 * the base class, and slot_pressed then writes the matching value to the tag. In the other
 * direction slot_tagIdChanged derives the flag, the face colour and the chute colour from the
 * tag's value and limit state. Painting reads the flag through showsOn, which can still answer off
 * for a checked item, and places knob and text from the geometry that slide computes.
 */
#include "TextSwitch.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "PressGate.h"
#include "QSSButton.h"
#include "WriteInfo.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace {

const QColor kSwitchFace(85, 85, 255);
const QColor kPlainFace(236, 233, 216);

// A tag holding this text makes showsOn answer false, even while the item stays checked.
QString linkDownText() { return QStringLiteral("#####"); }

} // namespace

TextSwitch::TextSwitch(QGraphicsItem *parent)
    : PushButtonItem(parent)
{
    setCheckable(true);
    setRecordOnRelease(false);
    setBackgroundColor(kSwitchFace);
    // Read back by paintSlide as the drawText flags, with word wrap added there.
    setProperty("alignment", 132);
    setText(QStringLiteral("0"));
    connect(this, &PushButtonItem::pressed, this, &TextSwitch::slot_pressed);
    connect(this, &PushButtonItem::pressed, this, &TextSwitch::slot_slideAnimation);
}

// ---- properties ------------------------------------------------------------------------------

void TextSwitch::setOnText(const QString &text)
{
    m_onText = text;
    if (autoResize())
        adjustSize();
}

void TextSwitch::setIsSwitch(bool on)
{
    m_isSwitch = on;
    setBackgroundColor(on ? kSwitchFace : kPlainFace);
}

// Takes the present brush and pen colours as the normal look, whatever `on` is, so it has to run
// after those are set. Until then m_normalColor is invalid, and slot_tagIdChanged leaves the face
// alone outside the limit states.
void TextSwitch::setInitialized(bool on)
{
    m_initialized = on;
    m_normalColor = brush().color();
    m_onColor = m_normalColor;
    m_penColor = pen().color();
}

void TextSwitch::setChuteColor(const QColor &color)
{
    m_chuteColor = color;
    updateIfVisible();
}

void TextSwitch::setBrush(const QBrush &brush)
{
    PushButtonItem::setBrush(brush);
    // The face keeps the project's colour; the chute follows the state.
    m_chuteColor = isChecked() ? m_onColor : m_offColor;
}

// Measures both texts, not just the one shown, so the size stays the same when the state flips.
// The extra 1.5 heights in the width are what slide() takes off again for a horizontal switch,
// leaving the text its widest line plus one average character.
void TextSwitch::textSize(qreal *width, qreal *height) const
{
    const QFontMetricsF metrics(font());
    const QString texts[] = { text(), m_onText };
    int lines = 1;
    qreal widest = 0;
    for (const QString &t : texts) {
        const QStringList parts = t.split(QLatin1Char('\n'));
        lines = std::max(lines, int(parts.size()));
        for (const QString &part : parts)
            widest = std::max(widest, metrics.horizontalAdvance(part));
    }
    const qreal average = metrics.averageCharWidth();
    *height = metrics.lineSpacing() * lines + average * 0.5;
    *width = widest + average + *height * 1.5;
}

// ---- presses and values ----------------------------------------------------------------------

void TextSwitch::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The flag has not flipped yet, so the value this press would write is the opposite of the
    // current state: 0 when checked, m_onValue when not.
    if (swallowPressOutsideLimits(event, isChecked() ? 0 : m_onValue))
        return;
    PushButtonItem::mousePressEvent(event);
}

// Treats the checked flag as the state the press has just produced. The signals go out before the
// tag is looked at, so a switch without a tag still reports its presses.
void TextSwitch::slot_pressed()
{
    if (isChecked())
        emit switchon();
    else
        emit switchoff();
    emit change();
    const int value = isChecked() ? m_onValue : 0;
    HMIService *service = HMIService::getHMIService();
    if (tagId() == -1 || !service)
        return;
    // The old value for the record is the one before this write.
    const QVariant old = service->tagValue(tagId());
    // Operation 101, mode 0, flag bytes 1, 0, 0, 0, 1, 1: the ordinary operator write.
    const WriteInfo info;
    if (service->writeTagValue(tagId(), value, info))
        recordOperation(old, value);
    else
        PressGate::writeFailed("PushButtonItem");
}

void TextSwitch::slot_tagIdChanged(const QVariant &value, int state, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    // States 1 and 4 take the upper limit colour, 2 and 5 the lower one, and any other state the
    // normal colour.
    QColor colour = m_normalColor;
    if (state == 1 || state == 4)
        colour = m_upperLimitColor;
    else if (state == 2 || state == 5)
        colour = m_lowerLimitColor;
    const bool limit = state == 1 || state == 2 || state == 4 || state == 5;
    if (m_shownColor != colour && colour.isValid()) {
        m_shownColor = colour;
        setBackgroundColor(colour);
        setPen(QPen(m_penColor.isValid() ? m_penColor : pen().color()));
    }
    // Reports only entering or leaving the limit states: going from 0 to 1 emits true, from 1 to 2
    // emits nothing, and from 2 to 0 emits false.
    if (m_inLimit != limit) {
        m_inLimit = limit;
        emit limitFlash(limit);
    }
    bool ok = false;
    int v = value.toInt(&ok);
    // A value that is no integer leaves an enabled item's checked state as it was; a disabled item
    // takes it as 0 and goes off.
    if (!ok && isEnabled())
        return;
    if (!ok)
        v = 0;
    // Only an exact match is on: with m_onValue at 1, a tag value of 2 shows as off.
    const bool on = v == m_onValue;
    // Emitted before setChecked, so a directly connected slot still reads the old state.
    if (on != isChecked())
        emit change();
    setChecked(on);
    m_chuteColor = isChecked() ? m_onColor : m_offColor;
    // A limit colour outranks the on and off colours of the chute.
    if (m_inLimit)
        m_chuteColor = backgroundColor();
    updateIfVisible();
}

void TextSwitch::startPressAnimation()
{
    if (!m_isSwitch)
        PushButtonItem::startPressAnimation();
}

void TextSwitch::startReleaseAnimation()
{
    if (!m_isSwitch)
        PushButtonItem::startReleaseAnimation();
}

// ---- painting --------------------------------------------------------------------------------

TextSwitch::Slide TextSwitch::slide() const
{
    const QRectF g = geometry();
    const qreal x = g.x(), y = g.y(), w = g.width(), h = g.height();
    Slide s;
    // For 100 by 40 at the origin, the round ends sit at x 0 and 60, the middle spans 20 to 80,
    // and the text gets 40 to 80, right of the off knob. When on, callers shift the text left by
    // half the height, to 20 to 60, where the on knob begins.
    if (w > h) {
        s.direction = 1;
        s.ends[0] = QRectF(x, y, h, h);
        s.ends[1] = QRectF(x + w - h, y, h, h);
        s.middle = QRectF(x + h / 2, y, w - h, h);
        s.text = QRectF(x + h, y, std::max<qreal>(0, w - 1.5 * h), h);
        s.knobOff = QRectF(x, y, h, h);
        s.knobOn = QRectF(x + w - h, y, h, h);
    } else if (h > w) {
        s.direction = 2;
        s.ends[0] = QRectF(x, y, w, w);
        s.ends[1] = QRectF(x, y + h - w, w, w);
        s.middle = QRectF(x, y + w / 2, w, h - w);
        s.text = QRectF(x, y + w, w, std::max<qreal>(0, h - 1.5 * w));
        s.knobOff = QRectF(x, y, w, w);
        s.knobOn = QRectF(x, y + h - w, w, w);
    } else {
        // A square has no room to slide: both knob places coincide and the middle stays empty.
        s.ends[0] = s.ends[1] = g;
        s.text = s.knobOff = s.knobOn = g;
    }
    return s;
}

bool TextSwitch::showsOn() const
{
    if (!isChecked() || tagId() == -1)
        return false;
    HMIService *service = HMIService::getHMIService();
    // Without a service there is no value to compare, so the checked flag alone decides.
    return !service || service->tagValue(tagId()) != QVariant(linkDownText());
}

QRectF TextSwitch::knobRect() const
{
    const Slide s = slide();
    return showsOn() ? s.knobOn : s.knobOff;
}

QRectF TextSwitch::slideTextRect() const
{
    const Slide s = slide();
    QRectF text = s.text;
    if (showsOn()) {
        if (s.direction == 1)
            text.translate(-geometry().height() / 2, 0);
        else if (s.direction == 2)
            text.translate(0, -geometry().width() / 2);
    }
    return text;
}

void TextSwitch::paintSlide(QPainter *painter)
{
    const Slide s = slide();
    if (s.direction != 0)
        m_drawnOn = showsOn();
    const QRectF knob = m_drawnOn ? s.knobOn : s.knobOff;
    QRectF textRect = s.text;
    if (m_drawnOn) {
        if (s.direction == 1)
            textRect.translate(-geometry().height() / 2, 0);
        else if (s.direction == 2)
            textRect.translate(0, -geometry().width() / 2);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath chute;
    // The middle overlaps half of each round end; the default odd-even rule would leave those
    // overlaps unfilled.
    chute.setFillRule(Qt::WindingFill);
    chute.addEllipse(s.ends[0]);
    chute.addEllipse(s.ends[1]);
    chute.addRect(s.middle);
    painter->fillPath(chute, m_chuteColor);
    painter->setBrush(QColor(216, 216, 216));
    painter->drawEllipse(knob.adjusted(2, 2, -2, -2));
    painter->setBrush(QColor(211, 211, 211));
    painter->drawEllipse(knob.adjusted(1, 1, -1, -1));
    // Inset by 3 over a grey disc inset by 1, the white leaves a grey rim 2 units wide.
    painter->setBrush(Qt::white);
    painter->drawEllipse(knob.adjusted(3, 3, -3, -3));
    painter->setFont(font());
    painter->setPen(pen());
    const int flags = property("alignment").toInt() | Qt::TextWordWrap;
    painter->drawText(textRect, flags, m_drawnOn ? m_onText : text());
    painter->restore();
}

void TextSwitch::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (m_isSwitch) {
        paintSlide(painter);
        return;
    }
    QStyleOptionToolButton button;
    button.initFrom(styleButton());
    initStyleOption(&button, option);
    button.text = isChecked() ? m_onText : text();
    paintButton(painter, button);
}
