/*
 * Turns the rows of a live alarm model into one line of text and moves or swaps it once per tick.
 * slot_timeout() drives the work: a hidden scene ends it early, a dirty flag or a fresh appearance
 * leads to rebuild(), then the position or the held row advances and m_textRect is set for
 * paint(). Row signals only set m_textDirty, so a burst of rows costs one rebuild at the next
 * tick. The frame timer merely repaints between ticks, with a shift that glideOffset() derives
 * from the time passed and that never enters m_textX.
 */
#include "AlarmBar.h"

#include "AlarmManager.h"
#include "AlarmModel.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

constexpr qreal kTopZ = 65535;

} // namespace

AlarmBar::AlarmBar(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setZValue(kTopZ);
    m_shownText.setTextFormat(Qt::PlainText);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // No tick for a while: the screen went away or the bar stopped.
        if (m_sinceTick.elapsed() > 2 * kTickMs)
            m_frames.stop();
        updateIfVisible();
    });
}

AlarmBar::~AlarmBar() = default;

// An id without a live model is still remembered, but the bar then keeps its earlier binding and
// text.
void AlarmBar::setModelId(int id)
{
    m_modelId = id;
    AlarmModel *model = AlarmManager::liveModel(id);
    if (!model)
        return;
    // Cuts only this bar's connections. Without it, binding the same model again would call each
    // slot twice per signal.
    if (m_boundModel)
        disconnect(m_boundModel, nullptr, this, nullptr);
    m_boundModel = model;
    connect(model, &QAbstractItemModel::rowsInserted, this, &AlarmBar::slot_rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AlarmBar::slot_rowsRemoved);
    connect(model, &AlarmModel::textChangeFinished, this, &AlarmBar::slot_repaintText);
    slot_repaintText();
}

// The enum value is the table row: MessageAndTime is 4 and picks { true, false, true }. A value
// outside the table leaves the three flags as they were.
void AlarmBar::setTextMode(DisplayType mode)
{
    static const bool parts[7][3] = { { true, false, false }, { false, true, false }, { false, false, true },
                                      { true, true, false },  { true, false, true },  { false, true, true },
                                      { true, true, true } };
    m_textMode = mode;
    if (mode >= OnlyMessage && mode <= ShowAll) {
        m_showMessage = parts[mode][0];
        m_showDate = parts[mode][1];
        m_showTime = parts[mode][2];
    }
    m_textDirty = true;
}

// An item without a scene counts as visible; a scene that never set the property counts as hidden,
// because an invalid variant converts to false.
bool AlarmBar::isSceneVisible() const
{
    const QGraphicsScene *s = scene();
    return !s || s->property("isVisible").toBool();
}

// The message sits at the end that enters the bar first. Right to left gives message, date, time
// and two blanks; left to right gives time, date, message with one blank on either side. Joined
// alarms so stand two blanks apart in both directions.
QString AlarmBar::alarmText(int row) const
{
    if (!m_boundModel)
        return QString();
    const QModelIndex index = m_boundModel->index(row, AlarmModel::TextColumn);
    if (!index.isValid())
        return QString();
    const QString message = AlarmModel::rowText(index);
    const QString date = m_boundModel->index(row, AlarmModel::DateColumn).data().toString();
    const QString time = m_boundModel->index(row, AlarmModel::TimeColumn).data().toString();
    QString text;
    const QChar blank(QLatin1Char(' '));
    if (m_moveDirection == RightToLeft) {
        if (m_showMessage)
            text += message + blank;
        if (m_showDate)
            text += date + blank;
        if (m_showTime)
            text += time + blank;
        return text + blank;
    }
    text = blank;
    if (m_showTime)
        text += time + blank;
    if (m_showDate)
        text += date + blank;
    if (m_showMessage)
        text += message + blank;
    return text;
}

int AlarmBar::textWidthOf(const QString &text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

void AlarmBar::slot_rowsInserted()
{
    m_textDirty = true;
}

void AlarmBar::slot_rowsRemoved()
{
    m_textDirty = true;
}

// Runs a whole tick at once, so the text also moves or its hold advances. The flag may be cleared
// even on a hidden screen, since the next appearance rebuilds anyway.
void AlarmBar::slot_repaintText()
{
    m_textDirty = true;
    slot_timeout();
    m_textDirty = false;
}

// Alarms first, then standing system conditions, then system events; within
// each, the running text takes the order that timeSequence gives (the
// oldest enters first in both directions with rows entering at the top),
// one alarm at a time the model's order.
void AlarmBar::orderRows()
{
    m_order.clear();
    if (!m_boundModel)
        return;
    // For rows 0, 1, 2 with ranks 0, 1, 0 the reversed order is 2, 0, 1 and the plain one 0, 2, 1.
    // rowRank() has to stay within 0 and EventRank, as it indexes this array unchecked.
    QVector<int> ranks[AlarmModel::EventRank + 1];
    const bool reversed = m_moveSpeed != 0 && m_timeSequence;
    const int rows = m_boundModel->rowCount();
    for (int r = 0; r < rows; ++r) {
        QVector<int> &rank = ranks[m_boundModel->rowRank(r)];
        reversed ? rank.prepend(r) : rank.append(r);
    }
    for (const QVector<int> &rank : ranks)
        m_order += rank;
}

void AlarmBar::setRunningText(const QString &text)
{
    m_runningText = text;
    m_shownText.setText(text);
    m_shownText.prepare(QTransform(), font());
}

void AlarmBar::showRow(int index)
{
    setRunningText(alarmText(m_order.value(index, -1)));
}

void AlarmBar::rebuild(int x, int y, int w, int h, bool justShown)
{
    orderRows();
    const QString lead = m_order.isEmpty() ? QString() : alarmText(m_order.first());
    const bool newLead = lead != m_leadText && !m_leadText.isEmpty();
    if (m_moveSpeed == 0) {
        m_textX = x;
        m_textY = y;
        if (newLead) {
            // Another alarm leads: it is shown now, for its whole hold.
            m_currentIndex = 0;
            m_holdCounter = 0;
        } else if (m_order.size() <= m_currentIndex + 1) {
            m_currentIndex = 0;
        }
        showRow(m_currentIndex);
        if (newLead) {
            m_textWidth = textWidthOf(m_runningText);
            m_textHeight = h;
        }
    } else {
        // The text runs in the order the rows enter the bar.
        QString text;
        // Left to right, the right end enters first, so the rows are joined backwards: the order
        // 2, 0, 1 is written as 1, 0, 2.
        for (int i = 0; i < m_order.size(); ++i)
            text += alarmText(m_order.at(m_moveDirection == RightToLeft ? i : m_order.size() - 1 - i));
        // Needed when left-to-right text runs on: growing from 300 to 340 pixels shifts its left
        // edge from 50 to 10, so the right end stays at 350.
        const int widthBefore = m_textWidth;
        setRunningText(text);
        if (text.isEmpty()) {
            m_textX = x;
            m_textY = y;
        } else {
            m_textWidth = textWidthOf(m_runningText);
            m_textHeight = h;
            m_textY = y;
            // Rows coming or going behind the same first alarm let the text
            // run on; a new first alarm starts it again at the bar's edge.
            if (justShown || newLead || m_leadText.isEmpty())
                m_textX = m_moveDirection == LeftToRight ? x - m_textWidth : x + w;
            else if (m_moveDirection == LeftToRight)
                m_textX += widthBefore - m_textWidth;   // its entering end stays where it was
        }
    }
    m_leadText = lead;
    m_textDirty = false;
    updateIfVisible();
}

void AlarmBar::glide(bool on)
{
    if (!on) {
        m_frames.stop();
        return;
    }
    m_sinceTick.restart();
    // Only a bar that a view shows glides; painted elsewhere it stands at its tick's place.
    if (!m_frames.isActive() && scene() && !scene()->views().isEmpty())
        m_frames.start();
}

// Where the text has got to since the last tick, at the bar's speed.
int AlarmBar::glideOffset() const
{
    if (!m_frames.isActive() || m_moveSpeed == 0)
        return 0;
    // At speed 20, 100 ms after a tick, this gives 20 * 100 / 250 = 8 pixels. The cap at one tick
    // keeps a late tick from letting the text run past the place it gets next.
    const int moved = int(m_moveSpeed * qMin<qint64>(m_sinceTick.elapsed(), kTickMs) / kTickMs);
    return m_moveDirection == LeftToRight ? moved : -moved;
}

void AlarmBar::slot_timeout()
{
    if (!isSceneVisible() || !m_boundModel) {
        m_wasVisible = false;
        glide(false);
        return;
    }
    const QRect g = geometry().toRect();
    const int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    const bool justShown = !m_wasVisible;
    m_wasVisible = true;
    if (m_textDirty || justShown)
        rebuild(x, y, w, h, justShown);
    if (m_runningText.isEmpty()) {
        glide(false);
        return;
    }
    if (m_moveSpeed == 0) {
        // The counter passes 10 on the eleventh tick, after 2.75 s.
        if (++m_holdCounter > kHoldTicks || (m_textWidth == 0 && m_textHeight == 0)) {
            m_textX = x;
            m_textY = y;
            m_currentIndex = m_currentIndex + 1 < m_order.size() ? m_currentIndex + 1 : 0;
            showRow(m_currentIndex);
            m_textWidth = textWidthOf(m_runningText);
            m_holdCounter = 0;
            m_textHeight = h;
        }
    } else if (m_moveDirection == LeftToRight) {
        // With the bar at 0, 400 wide, and a text of 300, the text leaves at 400 and starts again
        // at -300, just outside the left edge.
        m_textX += m_moveSpeed;
        if (m_textX >= x + w)
            m_textX = x - m_textWidth;
    } else {
        m_textX -= m_moveSpeed;
        if (m_textX <= x - m_textWidth)
            m_textX = x + w;
    }
    m_textRect = QRect(m_textX, m_textY, m_textWidth, m_textHeight);
    glide(m_moveSpeed != 0);
    updateIfVisible();
}

void AlarmBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setClipRect(option->exposedRect);
    if (m_isTopping)
        setZValue(kTopZ);
    // With autoHide an empty bar drops its background as well; without it the filled bar stays.
    if (!m_boundModel || (m_autoHide && m_runningText.isEmpty()))
        return;
    if (fillStyle() != 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(geometry());
    }
    painter->setPen(pen());
    painter->setFont(font());
    // Centred in the text's rectangle, as far on as the glide has taken it.
    const QSizeF size = m_shownText.size();
    const QPointF at(m_textRect.x() + glideOffset() + (m_textRect.width() - size.width()) / 2,
                     m_textRect.y() + (m_textRect.height() - size.height()) / 2);
    painter->drawStaticText(at, m_shownText);
}
