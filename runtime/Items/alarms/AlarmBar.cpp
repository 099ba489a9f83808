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
}

AlarmBar::~AlarmBar() = default;

void AlarmBar::setModelId(int id)
{
    m_modelId = id;
    AlarmModel *model = AlarmManager::liveModel(id);
    if (!model)
        return;
    if (m_boundModel)
        disconnect(m_boundModel, nullptr, this, nullptr);
    m_boundModel = model;
    connect(model, &QAbstractItemModel::rowsInserted, this, &AlarmBar::slot_rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AlarmBar::slot_rowsRemoved);
    connect(model, &AlarmModel::textChangeFinished, this, &AlarmBar::slot_repaintText);
    slot_repaintText();
}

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

bool AlarmBar::isSceneVisible() const
{
    const QGraphicsScene *s = scene();
    return !s || s->property("isVisible").toBool();
}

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

void AlarmBar::slot_repaintText()
{
    m_textDirty = true;
    slot_timeout();
    m_textDirty = false;
}

void AlarmBar::rebuild(int x, int y, int w, int h)
{
    const int rows = m_boundModel->rowCount();
    if (m_moveSpeed == 0) {
        m_textX = x;
        m_textY = y;
        if (rows <= m_currentIndex + 1)
            m_currentIndex = 0;
        m_runningText = alarmText(m_currentIndex);
    } else {
        QStringList texts;
        const bool front = (m_moveDirection == RightToLeft) == m_timeSequence;
        for (int r = 0; r < rows; ++r) {
            const QString t = alarmText(r);
            front ? texts.prepend(t) : texts.append(t);
        }
        m_runningText = texts.join(QString());
        if (texts.isEmpty()) {
            m_textX = x;
            m_textY = y;
        } else {
            m_textWidth = textWidthOf(m_runningText);
            m_textHeight = h;
            m_textX = m_moveDirection == LeftToRight ? x - m_textWidth : x + w;
            m_textY = y;
        }
    }
    m_textDirty = false;
    updateIfVisible();
}

void AlarmBar::slot_timeout()
{
    if (!isSceneVisible() || !m_boundModel) {
        m_wasVisible = false;
        return;
    }
    const QRect g = geometry().toRect();
    const int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    const bool justShown = !m_wasVisible;
    m_wasVisible = true;
    if (m_textDirty || justShown)
        rebuild(x, y, w, h);
    if (m_runningText.isEmpty())
        return;
    if (m_moveSpeed == 0) {
        if (++m_holdCounter > kHoldTicks || (m_textWidth == 0 && m_textHeight == 0)) {
            m_textX = x;
            m_textY = y;
            m_currentIndex = m_currentIndex + 1 < m_boundModel->rowCount() ? m_currentIndex + 1 : 0;
            m_runningText = alarmText(m_currentIndex);
            m_textWidth = textWidthOf(m_runningText);
            m_holdCounter = 0;
            m_textHeight = h;
        }
    } else if (m_moveDirection == LeftToRight) {
        m_textX += m_moveSpeed;
        if (m_textX >= x + w)
            m_textX = x - m_textWidth;
    } else {
        m_textX -= m_moveSpeed;
        if (m_textX <= x - m_textWidth)
            m_textX = x + w;
    }
    m_textRect = QRect(m_textX, m_textY, m_textWidth, m_textHeight);
    updateIfVisible();
}

void AlarmBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setClipRect(option->exposedRect);
    if (m_isTopping)
        setZValue(kTopZ);
    if (!m_boundModel || (m_autoHide && m_runningText.isEmpty()))
        return;
    if (fillStyle() != 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(geometry());
    }
    painter->setPen(pen());
    painter->setFont(font());
    painter->drawText(m_textRect, Qt::AlignCenter, m_runningText);
}
