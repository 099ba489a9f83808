/*
 * Decides which stretch of time or point values a chart shows, and where its ruler stands in it.
 * In time mode (m_xMode 0) the window is m_windowEnd, m_timeInterval and the text m_xPositionText;
 * in the other modes it is m_xMin to m_xMax. m_pageOffset counts tenths of a window away from the
 * present, and at zero updateWindow lets the window follow the clock. Navigation changes these
 * fields, pauses the chart when it leaves the present, marks the curves dirty and then redraws.
 * slot_update is the periodic path, which repaints only a shown chart.
 */
#include "Chart.h"

#include "ButtonItem.h"
#include "HMIService.h"
#include "LogTrend.h"
#include "LogTrendData.h"
#include "Slider.h"
#include "TableItem.h"
#include "Trend.h"
#include "TrendManager.h"
#include "UtilsHelper.h"

#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// m_xPositionText is written and parsed back in this format, so the text is the stored position
// itself; changing one side alone would make it invalid.
const QString kWindowTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString kStartTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Relative comparison, as zoom levels are doubles: around 8 a difference up to 8e-12 still
// matches, while zero matches only zero.
bool sameZoomFactor(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

// The start button's picture, or its text while the picture is missing.
void showFace(ButtonItem *button, const char *icon, const char *text)
{
    const QString path = QLatin1String(icon);
    if (QFile::exists(path))
        button->setIcon(QIcon(path));
    else
        button->setText(QLatin1String(text));
}

// Without a service the write is dropped silently.
void writeRulerTag(int tagId, const QVariant &value)
{
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

} // namespace

QDateTime Chart::now() const
{
    return UtilsHelper::getCurrentDateTime();
}

void Chart::setCurvesDirty()
{
    for (Trend *c : qAsConst(m_curves))
        c->setDirty(true);
}

// Position of m_zoomLevel in the table, or -1 when it is not an entry, in which case the zoom
// slots do nothing. A span chosen by goSpecificPos changes m_zoomFactor only, so stepping carries
// on from the last table level.
int Chart::zoomIndex() const
{
    for (int i = 0; i < ZoomLevels; ++i) {
        if (sameZoomFactor(m_zoomLevel, ZoomTable[i]))
            return i;
    }
    return -1;
}

bool Chart::rulerTimerActive() const
{
    return m_rulerTimer->isActive();
}

// ---- the window at each paint ----------------------------------------------------------

void Chart::updateWindow()
{
    // The second pass serves a sweep that has just ended: the first clears m_sweepActive, the next
    // takes the ordinary route with a newly read clock. In order of priority the cases are sweep,
    // display time, paged away, live.
    for (int pass = 0; pass < 2; ++pass) {
        const QDateTime current = now();
        // Starts a sweep: the window stands still, ending one interval after the trend start,
        // while time runs across it.
        if (m_sweepRestart) {
            m_sweepRestart = false;
            m_windowEnd = m_sweepEnd = TrendManager::trendStartTime().addSecs(m_timeInterval);
        }
        // While paused the time comes from the stored text, which freezes it; an unreadable text
        // falls back to the clock.
        m_currentTime = m_paused ? QDateTime::fromString(m_xPositionText, kWindowTimeFormat) : current;
        if (m_paused && !m_currentTime.isValid())
            m_currentTime = current;
        if (m_sweepActive) {
            m_xPositionText = m_currentTime.toString(kWindowTimeFormat);
            if (m_sweepEnd < current && !m_paused) {
                m_sweepActive = false;
                continue;
            }
            return;
        }
        // Centres the window on the display time. With 600 seconds around 12:00:00 the text
        // becomes 11:55:00 and the end 12:05:00. The text is the start here, not the end, which is
        // why rulerText reads m_windowEnd in this case.
        if (m_displayChecked) {
            const QDateTime shown = m_displayTime.isValid() ? m_displayTime : current;
            m_xPositionText = shown.addSecs(-(m_timeInterval / 2)).toString(kWindowTimeFormat);
            m_currentTime = shown.addSecs(m_timeInterval / 2);
            m_windowEnd = m_currentTime;
            return;
        }
        // Paged away from the present: the position set by navigation must stay as it is.
        if (m_pageOffset != 0)
            return;
        // One-time jump requested by goNow and setPaused. It overrides even the frozen time of a
        // paused chart.
        if (m_resetToNow) {
            m_currentTime = current;
            m_resetToNow = false;
            for (Trend *c : qAsConst(m_curves))
                c->requestSync();
        }
        m_xPositionText = m_currentTime.toString(kWindowTimeFormat);
        m_windowEnd = m_currentTime;
        return;
    }
}

// ---- ruler ----------------------------------------------------------------------------------

double Chart::rulerOffset() const
{
    const double w = m_chartWidth - m_leftMargin - m_rightMargin;
    if (w == 0)
        return 0;
    double d = m_fromLeft ? m_rulerX - m_leftMargin : (w + m_leftMargin) - m_rulerX;
    if (m_xMode != 0 && !m_fromLeft)
        d += 1;
    if (m_xMode == 0)
        return d / w * m_timeInterval * 1000;
    return d / w * (m_xMax - m_xMin);
}

void Chart::rulerText(QString &text) const
{
    if (m_xMode == 0) {
        // During a sweep or with a display time, the position text is not the window's end, so the
        // end itself is used. Time runs backwards from the origin edge, hence the subtraction.
        QDateTime t = (m_sweepActive || m_displayChecked) ? m_windowEnd
                                                          : QDateTime::fromString(m_xPositionText, kWindowTimeFormat);
        text = t.addMSecs(-qint64(rulerOffset())).toString(kWindowTimeFormat);
        return;
    }
    text = QString::number(rulerOffset() + m_xPositionText.toDouble(), 'g', 6);
}

QString Chart::rulerText() const
{
    QString text;
    rulerText(text);
    return text;
}

// Moves the ruler one pixel, right for 0 and left for 1, staying inside the margins. The tag is
// written only when the whole number changes: from 41.2 to 41.7 nothing is sent.
void Chart::stepRuler(int direction)
{
    if (!m_rulerEnabled)
        return;
    if (direction == 0 && m_rulerX < m_chartWidth - m_rightMargin - 1)
        m_rulerX += 1;
    else if (direction == 1 && m_rulerX > m_leftMargin + 1)
        m_rulerX -= 1;
    if (m_rulerPositionTagId > 0 && m_xMode != 0) {
        const QString s = rulerText();
        if (int(s.toDouble()) != int(m_rulerPositionText.toDouble())) {
            // Stored before the write, so that the same text coming back through
            // setRulerPositionText is ignored.
            m_rulerPositionText = QString::number(qint64(s.toDouble()));
            writeRulerTag(m_rulerPositionTagId, QVariant(m_rulerPositionText));
        }
    }
}

void Chart::setRulerPositionText(const QString &text)
{
    if (text == m_rulerPositionText)
        return;
    m_rulerPositionText = text;
    setRulerFromValue(text);
    refresh();
}

// Places the ruler at a whole x value, the reverse of rulerOffset; time mode is left alone. In a
// window of 0 to 100 over 500 pixels, 30 lands 150 pixels from the origin edge. The first test
// also turns away an empty or NaN span, by which the code divides.
void Chart::setRulerFromValue(const QString &text)
{
    if (!(m_xMax - m_xMin > 0) || m_xMode == 0)
        return;
    bool ok = false;
    const int n = text.toInt(&ok);
    // If the ruler already reads this whole number it keeps its exact pixel.
    if (!ok || n == int(rulerText().toDouble()))
        return;
    const double w = m_chartWidth - m_leftMargin - m_rightMargin;
    const int b = m_xPositionText.toInt();
    const double part = (n - b) / (m_xMax - m_xMin) * w;
    const double x = m_fromLeft ? m_leftMargin + part : (w + m_leftMargin + 1) - part;
    if (m_rulerEnabled)
        m_rulerX = x;
}

void Chart::slot_moveRulerLeft()
{
    if (!m_showRuler)
        return;
    // One step here and another in slot_moveRuler, so a call moves up to two pixels before the
    // timer is started.
    stepRuler(1);
    // Gives slot_moveRuler its direction; while it is non-zero slot_update does not refresh.
    m_moveState = 1;
    slot_moveRuler();
    if (!m_rulerTimer->isActive())
        m_rulerTimer->start();
}

void Chart::slot_moveRulerRight()
{
    if (!m_showRuler)
        return;
    stepRuler(0);
    m_moveState = 2;
    slot_moveRuler();
    if (!m_rulerTimer->isActive())
        m_rulerTimer->start();
}

void Chart::slot_moveRuler()
{
    if (m_moveState == 1)
        stepRuler(1);
    else if (m_moveState == 2)
        stepRuler(0);
    refresh();
}

void Chart::slot_stopMovingRuler()
{
    if (m_rulerTimer->isActive())
        m_rulerTimer->stop();
    // Lets slot_update refresh the chart again.
    m_moveState = 0;
}

void Chart::keyPressEvent(QKeyEvent *event)
{
    GraphicsWidget::keyPressEvent(event);
    // Both Ctrl and Alt must be held; further modifiers do not matter.
    if (!m_showRuler || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            != (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (event->key() == Qt::Key_Left)
        stepRuler(1);
    else if (event->key() == Qt::Key_Right)
        stepRuler(0);
    else
        return;
    refresh();
}

void Chart::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QPoint p = event->pos().toPoint();
    const bool inPlot = p.x() >= m_chartRect.left() + int(m_leftMargin + 1)
        && p.x() <= m_chartRect.right() - int(m_rightMargin + 1) && p.y() >= m_chartRect.top()
        && p.y() <= m_chartRect.bottom() - int(m_bottomMargin + 1);
    if (!m_rulerEnabled || !inPlot)
        return;
    m_rulerX = p.x();
    // m_rulerPositionText is left unchanged here. If the written value comes back through
    // setRulerPositionText, setRulerFromValue finds the ruler already reading it and keeps the
    // clicked pixel.
    if (m_rulerPositionTagId > 0 && m_xMode != 0) {
        const qint64 at = qint64(rulerText().toDouble());
        if (at != qint64(m_rulerPositionText.toDouble()))
            writeRulerTag(m_rulerPositionTagId, QVariant(int(at)));
    }
    refresh();
}

// ---- navigation ----------------------------------------------------------------------------

void Chart::goNow()
{
    if (m_xMode == 0) {
        m_windowEnd = now().addSecs(int((m_timeInterval + 1) / 10.0));
        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
    } else {
        m_xMin = m_baseXMin;
        m_xMax = m_xMin + (m_baseXMax - m_xMin) * m_zoomFactor;
    }
    m_pageOffset = 0;
    m_resetToNow = true;
    setCurvesDirty();
    m_historyMode = false;
    redraw();
}

// Goes to the oldest data, pausing first. The page offset set here is what keeps updateWindow from
// pulling the window back to the clock.
void Chart::goStart()
{
    if (!m_paused)
        setPaused(true);
    if (m_xMode == 0) {
        const QDateTime start = TrendManager::trendStartTime().isValid() ? TrendManager::trendStartTime() : now();
        const qint64 n = start.secsTo(now());
        m_windowEnd = start.addSecs(m_timeInterval);
        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
        // A page is a tenth of the window: a start two hours ago with a 600 second interval gives
        // 7200 / 60 = 120 pages.
        m_pageOffset = int(n / (m_timeInterval / 10.0));
    } else if (m_xMode == 1) {
        m_xMin = 10000 - m_pointAmount;
        m_xMax = 10000;
        m_pageOffset = int((10000 / (m_pointAmount + 1)) / 10.0);
    } else {
        m_xMin = 10000 - (m_baseXMax - m_baseXMin) * m_zoomFactor;
        m_xMax = 10000;
        m_pageOffset = int(10000 / (m_baseXMax + 1) / 10.0);
    }
    m_historyMode = true;
    setCurvesDirty();
    redraw();
}

void Chart::pageBack()
{
    if (m_xMode == 0) {
        // At least one second, or a short window would not move at all.
        const int step = std::max(1, int((m_timeInterval + 1) / 10.0));
        const QDateTime end = QDateTime::fromString(m_xPositionText, kWindowTimeFormat);
        m_windowEnd = (end.isValid() ? end : now()).addSecs(-step);
        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
    } else {
        const int step = std::max(1, int((m_pointAmount + 1) / 10.0));
        // Older points have larger x values, so going back adds.
        m_xMin += step;
        m_xMax += step;
    }
    m_pageOffset += 1;
    // The offset can be negative after goSpecificPos, so one page back may also bring it to zero.
    if (m_pageOffset != 0) {
        if (!m_paused)
            setPaused(true);
        m_right->setEnabled(true);
        setCurvesDirty();
        m_historyMode = true;
    }
    redraw();
}

void Chart::pageForward()
{
    if (m_pageOffset > 0) {
        if (m_xMode == 0) {
            const int step = std::max(1, int((m_timeInterval + 1) / 10.0));
            const QDateTime end = QDateTime::fromString(m_xPositionText, kWindowTimeFormat);
            m_windowEnd = (end.isValid() ? end : now()).addSecs(step);
            m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
            m_pageOffset -= 1;
        } else {
            const int step = std::max(1, int((m_pointAmount + 1) / 10.0));
            m_xMax -= step;
            m_xMin -= step;
            // Recomputed from the position instead of counted down. Rounding up keeps it at 1 or
            // more while m_xMin is above zero, so the window does not count as live too early.
            m_pageOffset = int(std::ceil(m_xMin / (m_pointAmount + 1) / 10.0));
            // Reached the base window: stop there and restore the zoomed span from its lower end.
            if (m_xMin < m_baseXMin) {
                m_xMin = m_baseXMin;
                m_pageOffset = 0;
                m_xMax = m_xMin + (m_baseXMax - m_xMin) * m_zoomFactor;
            }
        }
    }
    setCurvesDirty();
    if (m_pageOffset == 0) {
        // Only a return to offset zero ends history mode; the pause itself stays.
        m_historyMode = false;
    } else if (!m_paused) {
        setPaused(true);
    }
    redraw();
}

void Chart::moveSlider(double value)
{
    if (m_showButtons != 2)
        return;
    m_slider->setValue(value);
    m_slider->update();
}

// Goes to the right-hand end of the chart, which holds the newest data unless m_fromLeft turns the
// direction round.
void Chart::slot_goCurrent()
{
    if (m_fromLeft)
        goStart();
    else
        goNow();
    moveSlider(m_fromLeft ? 100 : 0);
}

void Chart::slot_goStartPos()
{
    if (m_fromLeft)
        goNow();
    else
        goStart();
    moveSlider(m_fromLeft ? 0 : 100);
}

void Chart::slot_goNext(moveKeypad::MoveDirection)
{
    slot_goNext();
}

void Chart::slot_goNext()
{
    // Read before paging, so the slider moves 0.1 from where it stood.
    const double v = m_slider->value();
    if (m_fromLeft)
        pageForward();
    else
        pageBack();
    moveSlider(m_fromLeft ? v - 0.1 : v + 0.1);
}

void Chart::slot_goPrevious(moveKeypad::MoveDirection)
{
    slot_goPrevious();
}

void Chart::slot_goPrevious()
{
    const double v = m_slider->value();
    if (m_fromLeft)
        pageBack();
    else
        pageForward();
    moveSlider(m_fromLeft ? v + 0.1 : v - 0.1);
}

// Turns the slider position into a window. Pausing comes first because it sets m_pauseTime, the
// recent end of the slider's time range. With 3600 seconds recorded, a maximum of 100, a value of
// 25 and m_fromLeft off, the window ends 900 seconds after the start; at a 600 second interval
// that is page 2700 / 60 = 45.
void Chart::slot_goPos()
{
    if (!m_paused)
        setPaused(true);
    double v = m_slider->value();
    const double m = m_slider->maxValue();
    if (m <= 0)
        return;
    if (m_xMode == 0) {
        const QDateTime start = TrendManager::trendStartTime().isValid() ? TrendManager::trendStartTime() : now();
        const double t = double(start.secsTo(m_pauseTime));
        const double off = m_fromLeft ? t * (m - v) / m : t * v / m;
        m_windowEnd = start.addSecs(qint64(off));
        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
        m_pageOffset = int((t - off) / (m_timeInterval / 10.0));
    } else {
        if (!m_fromLeft)
            v = m - v;
        // Point modes map the slider onto 0 to 10000 points back from the base window.
        const int k = int(v / m * 10000);
        m_xMin = m_baseXMin + k;
        m_xMax = m_baseXMax + k;
        m_pageOffset = int(k / ((m_pointAmount + 1) / 10.0));
    }
    setCurvesDirty();
    m_historyMode = true;
    redraw();
}

// ---- zoom and pause ----------------------------------------------------------------------

void Chart::slot_zoomIn()
{
    const int i = zoomIndex();
    // Index 12 is the last that can be reached, so 11 is the last that may still step up; -1 for
    // an unknown level stops here too.
    if (i < 0 || i > 11)
        return;
    m_zoomLevel = ZoomTable[i + 1];
    applyZoom(m_zoomLevel);
    if (i + 1 == 12)
        m_zoomIn->setEnabled(false);
    m_zoomOut->setEnabled(true);
    // Away from the present the curves are marked dirty, as the new zoom covers a different span.
    if (m_pageOffset != 0)
        setCurvesDirty();
    redraw();
}

void Chart::slot_zoomOut()
{
    const int i = zoomIndex();
    if (i < 1)
        return;
    m_zoomLevel = ZoomTable[i - 1];
    applyZoom(m_zoomLevel);
    if (i - 1 == 0)
        m_zoomOut->setEnabled(false);
    m_zoomIn->setEnabled(true);
    if (m_pageOffset != 0)
        setCurvesDirty();
    redraw();
}

// Changes the span while keeping the ruler on the value it reads. Take 60 seconds growing to 120,
// with the ruler a quarter in from the newest edge reading 12:00:00: its offset grows from 15 to
// 30 seconds, so the end moves from 12:00:15 to 12:00:30.
void Chart::applyZoom(double f)
{
    // Has to be read before the span changes, as it depends on the old one.
    const QString r = rulerText();
    m_timeInterval = int(m_baseTimeInterval * f);
    // Truncation can give zero for a small factor, and other methods divide by the interval.
    if (m_timeInterval == 0)
        m_timeInterval = 1;
    m_pointAmount = int(m_basePointAmount * f);
    if (m_pointAmount == 0)
        m_pointAmount = 1;
    m_xMax = m_xMin + (m_baseXMax - m_baseXMin) * f;
    if (m_showRuler) {
        if (m_xMode == 0) {
            if (!(m_sweepActive && m_displayChecked)) {
                const double ms = rulerOffset();
                const QDateTime t0 = QDateTime::fromString(r, kWindowTimeFormat);
                if (t0.isValid()) {
                    m_windowEnd = t0.addMSecs(qint64(ms));
                    m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
                    // With a start time set and a factor above 8 the ruler gives way: the end
                    // becomes a day and one second after m_startTime, and the page offset is
                    // shifted by the distance moved.
                    if (f > 8 && m_startTagId > 0 && !m_startText.isEmpty()) {
                        const qint64 n = t0.secsTo(m_startTime) + 86401;
                        m_windowEnd = t0.addSecs(n);
                        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
                        m_pageOffset = int(float(m_pageOffset) - (float(n) / float(m_timeInterval) - 0.5f));
                    }
                }
            }
        } else {
            // rulerOffset already uses the new m_xMax. A window of 100 to 200 with the ruler at
            // 150 in the middle, doubled in span, starts at 150 - 100 = 50. The start never goes
            // below zero.
            const double v = std::max(0.0, r.toDouble() - rulerOffset());
            m_xMin = v;
            m_xMax = v + (m_baseXMax - m_baseXMin) * f;
        }
    }
    m_zoomFactor = f;
    m_zoomChanged = true;
}

void Chart::slot_startTrend()
{
    setPaused(!m_paused);
}

void Chart::setPaused(bool paused)
{
    if (paused) {
        m_pauseTime = now();
        showFace(m_start, ":/images/item_right.png", ">");
    } else {
        // Resuming ends the span chosen by goSpecificPos and brings back the zoom and tick scale
        // saved there.
        if (m_specificMode) {
            m_xScale = m_savedXScale;
            applyZoom(m_savedZoom);
            m_specificMode = false;
        }
        showFace(m_start, ":/images/item_pause.png", "||");
    }
    m_paused = paused;
    for (Trend *c : qAsConst(m_curves)) {
        c->setPaused(paused);
        // For this trend type in x mode 1, pausing and resuming both return to the base window and
        // disable zooming. It also clears m_historyMode, so goStart, pageBack and slot_goPos set
        // that flag after calling here.
        if (m_xMode == 1 && c->trendType() == 3) {
            m_xMin = m_baseXMin;
            m_pageOffset = 0;
            m_resetToNow = true;
            m_xMax = m_xMin + (m_baseXMax - m_xMin) * m_zoomFactor;
            m_zoomIn->setEnabled(false);
            m_zoomOut->setEnabled(false);
            m_historyMode = false;
            redraw();
        }
    }
    updateIfVisible();
}

void Chart::goSpecificPos(const QDateTime &startTime, const QDateTime &endTime)
{
    if (m_xMode == 0 && startTime.isValid() && endTime.isValid()) {
        const qint64 s = startTime.secsTo(endTime);
        // Saved on the first call only; a second one would otherwise store the chosen span as the
        // state to return to.
        if (!m_specificMode) {
            m_savedZoom = m_zoomFactor;
            m_savedXScale = m_xScale;
        }
        applyZoom(double(std::llabs(s)) / m_baseTimeInterval);
        // Keeps the number of tick sections: a base of 60 seconds with scale 10 has 6, so a span
        // of 300 seconds gets a scale of 50.
        const double perTick = m_xScale != 0 ? m_baseTimeInterval / m_xScale : 0;
        m_xScale = perTick != 0 ? double(qint64(std::llabs(s) / perTick)) : 0;
        if (m_xScale == 0)
            m_xScale = 1;
        // Comes after applyZoom, which may move the end to hold the ruler. The later of the two
        // times is the end, whichever order they were given in.
        m_windowEnd = s > 0 ? endTime : startTime;
        m_xPositionText = m_windowEnd.toString(kWindowTimeFormat);
        // A span under ten seconds would page by nothing: a page is at least a second.
        m_pageOffset = int(s / std::max(1, m_timeInterval / 10));
    }
    if (!m_paused)
        setPaused(true);
    m_historyMode = true;
    m_specificMode = true;
    setCurvesDirty();
    redraw();
}

void Chart::setStartTime(const QDateTime &time)
{
    if (m_xMode != 0 || !time.isValid() || time > now())
        return;
    // Both fields must be set before applyZoom, which reads them for large zoom factors.
    m_startText = time.toString(kStartTimeFormat);
    m_startTime = time;
    applyZoom(m_zoomFactor);
    setCurvesDirty();
    redraw();
}

void Chart::setDisplayTime(const QDateTime &time)
{
    // Takes effect in updateWindow while m_displayChecked is set; an invalid time there means the
    // present.
    m_displayTime = time;
}

// ---- the manager's repaint -----------------------------------------------------------------

bool Chart::syncShown()
{
    const bool visible = isSceneShown();
    // Each chart tells its own trends: a second chart on a hidden screen keeps
    // its log trends quiet even after the first chart's screen was shown.
    if (visible != m_shown) {
        m_shown = visible;
        // Armed when the chart appears and dropped when it hides.
        m_firstRowsAwaited = visible;
        for (Trend *c : qAsConst(m_curves))
            c->setShown(visible);
    }
    return visible;
}

// Only log trends count, so a chart without any never reports first rows.
bool Chart::firstRowsArrived() const
{
    return m_firstRowsAwaited && std::any_of(m_curves.begin(), m_curves.end(), [](Trend *c) {
               const auto *log = dynamic_cast<const LogTrend *>(c);
               return log && log->data().fresh;
           });
}

// Updates the visible viewports directly. The table is an item with its own rectangle, so its area
// is joined in. The caller must have checked that there is a scene.
void Chart::repaintNow()
{
    QRectF area = sceneBoundingRect();
    if (m_table && m_table->isVisible())
        area |= m_table->sceneBoundingRect();
    for (QGraphicsView *view : scene()->views()) {
        if (view->isVisible())
            view->viewport()->update(view->mapFromScene(area).boundingRect());
    }
}

void Chart::slot_update()
{
    // Runs before the early returns, so the trends learn of a visibility change even when nothing
    // is repainted.
    const bool visible = syncShown();
    if (!visible || m_moveState != 0)
        return;
    // Spaces out refreshes after a thick-curve paint. Returning here leaves m_firstRowsAwaited
    // armed, so a later call can still do the first repaint.
    if (m_lastThickPaint.isValid() && m_lastThickPaint.elapsed() < ThickCurvePaintMs)
        return;
    refresh();
    // The first rows of a screen just shown complete its first picture, an
    // answer to the switch like a tap's feedback: the view's pacing (which
    // keeps a stream of changes to its frame rate) would hold them up to a
    // frame. Later rows keep to the pacing.
    if (firstRowsArrived() && scene()) {
        // Cleared at once, so the direct repaint happens once per showing.
        m_firstRowsAwaited = false;
        repaintNow();
    }
}
