/*
 * Picks one of a list of states from a tag value and paints that state's picture and text,
 * optionally flashing. A value reaches a slot, bitIndexOf or wordIndexOf turns it into an index,
 * and applyState sets up flashing and visibility. If the look differs, updateStateLook caches
 * picture, placement, text flags and colours, and paint works from that cache. The shown state is
 * a copy in m_current, so a change to m_states appears only after another applyState.
 */
#include "BitIndicator.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kDefaultFlashMs = 1000;
const QColor kDefaultBackground(236, 233, 216);

IndicatorState defaultState(const QString &value, const QString &text)
{
    IndicatorState state;
    state.value = value;
    state.text = text;
    state.deriveMatch();
    return state;
}

int truncated(qreal value)
{
    return int(std::trunc(value));
}

} // namespace

BitIndicator::BitIndicator(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_flashTimer(new QTimer(this))
{
    m_states = { defaultState(QStringLiteral("0"), QStringLiteral("OFF")),
                 defaultState(QStringLiteral("1"), QStringLiteral("ON")) };
    applyState(m_states.first());
    // The timer runs from here on whether or not a state flashes; applyState only connects or
    // disconnects its timeout signal.
    m_flashTimer->start(kDefaultFlashMs);
}

BitIndicator::~BitIndicator() = default;

bool BitIndicator::readStatusData(const QByteArray &bytes, QList<IndicatorState> *states)
{
    return StatusData::read(bytes, states);
}

QByteArray BitIndicator::writeStatusData(const QList<IndicatorState> &states)
{
    return StatusData::write(states);
}

void BitIndicator::setStatusData(const QByteArray &bytes)
{
    // The bytes are kept as given, so the property returns them unchanged and texts changed later
    // by retranslate don't enter them.
    m_statusData = bytes;
    QList<IndicatorState> states;
    readStatusData(bytes, &states);
    setStates(states);
}

void BitIndicator::setStates(const QList<IndicatorState> &states)
{
    m_states = states;
    // An empty list is allowed: a default-constructed state is shown, and the slots then reject
    // every index.
    if (m_states.isEmpty()) {
        applyState(IndicatorState());
        return;
    }
    applyState(m_states.first());
    m_hasCustomBackground = false;
    for (const IndicatorState &state : qAsConst(m_states)) {
        if (state.backgroundColor != kDefaultBackground)
            m_hasCustomBackground = true;
    }
}

// Zero gives 0 and any other number, negative ones too, gives 1; with m_outputReverse 0 gives 1
// and 5 gives 0. The -1 for a non-number makes the caller keep the present state.
int BitIndicator::bitIndexOf(const QVariant &value) const
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return -1;
    const bool on = m_outputReverse ? number == 0 : number != 0;
    return on ? 1 : 0;
}

int BitIndicator::wordIndexOf(const QVariant &value) const
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || m_states.isEmpty())
        return -1;
    // Searches upward, so where ranges overlap the lower index is shown. WordButton::performWrite
    // searches downward and takes the higher one.
    for (int i = 0; i < m_states.size(); ++i) {
        if (m_states.at(i).matches(number))
            return i;
    }
    return 0;
}

// Called from the word classes' constructors, where it replaces the OFF and ON pair that the
// BitIndicator constructor has already set.
void BitIndicator::useWordStates()
{
    IndicatorState state;
    state.value.clear();
    state.deriveMatch();
    setStates({ state });
}

void BitIndicator::showWordValue(const QVariant &value)
{
    // A value arriving while the scene is hidden is dropped, not queued; state and index stay as
    // they were.
    if (ItemSupport::sceneIsHidden(this))
        return;
    const int index = wordIndexOf(value);
    if (index < 0)
        return;
    applyState(states().at(index));
    setCurrentIndex(index);
}

void BitIndicator::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    const int index = bitIndexOf(value);
    // With a single state in the list, a value of 1 gives index 1, which is out of range, and the
    // lamp keeps its look.
    if (index < 0 || index >= m_states.size())
        return;
    applyState(m_states.at(index));
    m_currentIndex = index;
}

void BitIndicator::slot_statusChanged(int index)
{
    if (index < 0 || index >= m_states.size() || index == m_currentIndex)
        return;
    applyState(m_states.at(index));
    m_currentIndex = index;
}

void BitIndicator::applyState(const IndicatorState &state)
{
    // start() restarts a running timer, so the full interval counts from now. An interval of 0
    // leaves the earlier one in force.
    if (state.flashInterval != 0)
        m_flashTimer->start(state.flashInterval);
    // Flash mode 2 may have left the item hidden in its off phase, so a new state begins visible.
    // Items with authorizeVisible set and an authorization id of 0 or more are left alone, as in
    // slot_flashTimeout.
    if (m_flashingEnabled && (!authorizeVisible() || authorizationId() < 0))
        setVisible(true);
    const bool flashes = state.flashMode != 0;
    // m_flashConnected keeps the connection single. A second one would run the slot twice per
    // timeout, and the two toggles would cancel out.
    if (m_flashConnected && !flashes) {
        disconnect(m_flashTimer, &QTimer::timeout, this, &BitIndicator::slot_flashTimeout);
        m_flashConnected = false;
    } else if (!m_flashConnected && flashes) {
        connect(m_flashTimer, &QTimer::timeout, this, &BitIndicator::slot_flashTimeout);
        m_flashConnected = true;
    }
    // An equal look skips the text measuring and picture setup; the timer and visibility steps
    // above must still run, so they come first.
    if (m_current.sameLook(state))
        return;
    m_current = state;
    updateStateLook();
}

void BitIndicator::updateStateLook()
{
    updatePicture();
    m_textFlags = textFlagsFor(m_current.alignment);
    setForegroundColor(m_current.textColor);
    setBackgroundColor(m_current.backgroundColor);
}

// Fills the cache that paintStateContent draws from, so it has to run after each change of state
// or size. An empty picture name gives a null pixmap, which is not drawn.
void BitIndicator::updatePicture()
{
    const QRectF bounds = boundingRect();
    const QRect rect(qRound(bounds.x()), qRound(bounds.y()), qRound(bounds.width()), qRound(bounds.height()));
    m_pictureRect = pictureRect(m_current, rect);
    m_picture = m_current.picture.isEmpty() ? QPixmap() : setupPixmap(m_current.picture, rect.size());
}

void BitIndicator::setGeometry(const QRectF &rect)
{
    const QRectF before = geometry();
    AbstractItem::setGeometry(rect);
    // Compares what the base class actually took over, not the requested rect, so the picture is
    // set up again only for a real change.
    if (geometry() != before)
        updatePicture();
}

int BitIndicator::textFlagsFor(int code)
{
    // Codes 0 to 8 run through a 3 by 3 grid row by row: code 5 is row 1, column 2, so right and
    // vertically centred. Codes 9 to 12 put the text left, right, top or bottom, with the picture
    // in the remaining space.
    static const int kFlags[] = {
        Qt::AlignLeft | Qt::AlignTop,     Qt::AlignHCenter | Qt::AlignTop,    Qt::AlignRight | Qt::AlignTop,
        Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,                    Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignLeft | Qt::AlignBottom,  Qt::AlignHCenter | Qt::AlignBottom, Qt::AlignRight | Qt::AlignBottom,
        Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,  Qt::AlignHCenter | Qt::AlignTop,
        Qt::AlignHCenter | Qt::AlignBottom,
    };
    if (code < 0 || code >= int(sizeof kFlags / sizeof kFlags[0]))
        return Qt::AlignCenter;
    return kFlags[code];
}

QSizeF BitIndicator::measureText(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n'));
    qreal widest = 0;
    for (const QString &line : lines) {
        const qreal width = metrics.horizontalAdvance(line);
        if (width > widest)
            widest = width;
    }
    // The margin is one average character in width and half of one in height. Two lines, the
    // widest 40, with line spacing 16 and average width 6, need 46 by 35. Empty text still counts
    // as one line.
    return QSizeF(widest + metrics.averageCharWidth(),
                  metrics.lineSpacing() * lines.size() + metrics.averageCharWidth() / 2);
}

QRect BitIndicator::pictureRect(const IndicatorState &state, const QRect &rect)
{
    const QSizeF text = measureText(state.text, stateFont(state, nullptr));
    const qreal w = text.width();
    const qreal h = text.height();
    int left = rect.left();
    int right = rect.right();
    int top = rect.top();
    int bottom = rect.bottom();
    // The picture gets the strip the text leaves free. In a 100 by 40 rect at 0,0 with text 30 by
    // 20, code 9 gives x 30 to 99, code 10 gives 0 to 69 and code 11 gives y 20 to 39. The -1 is
    // there because QRect's right and bottom are inclusive.
    switch (state.alignment) {
    case 9:
        left = truncated(left + w);
        right = left + truncated(rect.width() - w) - 1;
        break;
    case 10:
        right = left + truncated(rect.width() - w) - 1;
        break;
    case 11:
        top = truncated(top + h);
        bottom = top + truncated(rect.height() - h) - 1;
        break;
    case 12:
        bottom = top + truncated(rect.height() - h) - 1;
        break;
    default:
        return rect;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QFont BitIndicator::stateFont(const IndicatorState &state, const QGraphicsScene *scene)
{
    const QString language = HMIMetaInfo::currentI18n();
    auto found = state.fonts.constFind(language);
    if (found != state.fonts.constEnd())
        return found.value();
    found = state.fonts.constFind(QStringLiteral("default"));
    if (found != state.fonts.constEnd())
        return found.value();
    return scene ? scene->font() : QFont();
}

void BitIndicator::slot_flashTimeout()
{
    if (!m_flashingEnabled || ItemSupport::sceneIsHidden(this))
        return;
    if (m_current.flashMode == 2) {
        if (!(authorizeVisible() && authorizationId() >= 0))
            setVisible(!isVisible());
    } else if (m_current.flashMode == 1) {
        // The pen colour itself remembers the flash phase. With black text on white, the first
        // timeout finds a black pen and swaps the colours; the next finds a white one and restores
        // them.
        if (pen().color() == m_current.textColor) {
            setForegroundColor(m_current.backgroundColor);
            setBackgroundColor(m_current.textColor);
        } else {
            setForegroundColor(m_current.textColor);
            setBackgroundColor(m_current.backgroundColor);
        }
    }
}

void BitIndicator::retranslate()
{
    const int id = data(0).toInt();
    for (int i = 0; i < m_states.size(); ++i) {
        IndicatorState &state = m_states[i];
        const QString key = state.textEntryId >= 0 ? QStringLiteral("T_%1_Entry").arg(state.textEntryId)
                                                   : QStringLiteral("%1_status_%2").arg(id).arg(i);
        // translate() returns the key itself when it has no translation, so a result equal to the
        // key counts as missing and leaves the text empty.
        const QString text = QCoreApplication::translate("ScreenScene", key.toUtf8().constData());
        state.text = text == key ? QString() : text;
    }
    if (m_currentIndex >= 0 && m_currentIndex < m_states.size())
        applyState(m_states.at(m_currentIndex));
}

void BitIndicator::paintStateContent(QPainter *painter, const QRectF &rect) const
{
    if (!m_picture.isNull())
        painter->drawPixmap(m_pictureRect, m_picture);
    painter->setFont(stateFont(m_current, scene()));
    painter->setPen(pen());
    painter->drawText(rect, m_textFlags, m_current.text);
}

void BitIndicator::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->save();
    painter->setClipRect(option->exposedRect);
    const QRectF rect = boundingRect();
    if (fillStyle() != 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush());
        painter->drawRect(rect);
    }
    paintStateContent(painter, rect);
    painter->restore();
}
