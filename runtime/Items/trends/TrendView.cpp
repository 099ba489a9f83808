/*
 * Joins a chart, a value table and a movable tool into one graphics item and offers their settings
 * as one flat set of properties. Most accessors pass straight on to the chart; those of the Y axes
 * work on the chart's axis records, numbered 0 for left, 1 for right, 2 for Y3 and 3 for Y4. Tag
 * slots receive values as QVariant, and those that need a number drop what does not convert before
 * they change the chart. The view registers its chart with the trend manager under the trend id,
 * and the table's focus signals decide when the tool is shown.
 */
#include "TrendView.h"

#include "Chart.h"
#include "HMIMetaInfo.h"
#include "TableItem.h"
#include "Trend.h"
#include "TrendManager.h"
#include "moveElement.h"

#include <QDateTime>
#include <QEvent>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QTimer>

#include <cmath>

namespace {

// Wait before slot_setDisplay tries again after a failed write, in milliseconds.
constexpr int kDisplayRetryMs = 500;
// Preferred height of the view while the table is hidden; with the table shown,
// updatePreferredHeight works it out instead.
constexpr int kHiddenTableHeight = 200;

} // namespace

TrendView::TrendView(QGraphicsItem *parent)
    : GraphicsWidget(parent)
{
    m_layout = new QGraphicsLinearLayout(Qt::Vertical, this);
    m_chart = new Chart(this);
    m_table = new TableItem(this);
    m_chart->setTable(m_table);
    m_layout->addItem(m_chart);
    m_layout->addItem(m_table);
    m_layout->setContentsMargins(1.0, 1.0, 1.0, 1.0);
    m_layout->setSpacing(0);

    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white, Qt::SolidPattern));
    setPalette(p);
    // Needs both children, as it writes to the table and reads the x mode from the chart.
    setTableHeader();

    m_moveTool = new moveElement(this);
    m_moveTool->hide();
    m_chart->setFocus(Qt::OtherFocusReason);

    // The focus signals are queued because they are sent while the focus is still changing hands.
    // By the time slot_tableMoveToolHide runs, hasFocus() tells where the focus went, so a move
    // from the table to the tool does not hide the tool.
    connect(m_table, &TableItem::tableFocusInEvent, this, &TrendView::slot_tableMoveToolShow, Qt::QueuedConnection);
    connect(m_table, &TableItem::tableFocusOutEvent, this, &TrendView::slot_tableMoveToolHide, Qt::QueuedConnection);
    connect(m_moveTool, &moveElement::moveElementfocusOut, this, &TrendView::slot_tableMoveToolHide,
            Qt::QueuedConnection);
    connect(m_moveTool, &moveElement::clicked, this, &TrendView::slot_moveToolClicked);
    connect(m_moveTool, &moveElement::movePos, this, &TrendView::slot_moveToolMovement);

    const int device = HMIMetaInfo::deviceType();
    // These two device types may shrink to a width of 270 and are held to their screen size; the
    // others get a fixed lower bound and no upper one here.
    if (device == 16 || device == 4) {
        setMinimumWidth(270);
        setMaximumSize(HMIMetaInfo::screenSize(device));
    } else {
        setMinimumSize(395, 200);
    }
}

// Takes the chart out of the manager while it still exists: the chart is a child of this view and
// is destroyed after this body. The manager is asked for again, since it may be gone by then.
TrendView::~TrendView()
{
    if (m_registered) {
        if (TrendManager *manager = TrendManager::instance())
            manager->unregisterChart(m_chart, m_trendId);
    }
}

// ---- helpers ----------------------------------------------------------------------------

void TrendView::setTableHeader()
{
    // The last column's title follows the x mode, so setXMode has to call this again, as does a
    // language change.
    m_table->setHeaderTexts({ tr("Trend"), tr("Tag connection"), tr("Value"),
                              m_chart->xMode() == 0 ? tr("Date/Time") : tr("X Value") });
}

// Does nothing while the table is hidden, so that the fixed height set by applyShowTable stands.
// It has to follow a change to the table's minimum height, which comes from its row count and
// font.
void TrendView::updatePreferredHeight()
{
    if (m_chart->showTable())
        setPreferredHeight(m_chart->minimumHeight() + m_table->minimumHeight());
}

void TrendView::applyShowTable(bool on)
{
    // The chart is told first, because updatePreferredHeight asks the chart whether the table is
    // shown.
    m_chart->setShowTable(on);
    if (!on) {
        m_table->hide();
        // The layout gives the table up without deleting it; it stays a child of the view and can
        // be added again later.
        m_layout->removeItem(m_table);
        setPreferredHeight(kHiddenTableHeight);
        return;
    }
    m_table->show();
    // Showing a table that is already shown is allowed, so it is looked for first and never added
    // to the layout twice.
    bool present = false;
    for (int i = 0; i < m_layout->count(); ++i)
        present = present || m_layout->itemAt(i) == m_table;
    if (!present)
        m_layout->addItem(m_table);
    updatePreferredHeight();
}

// Common path for the limits of the Y axes, from properties and tags alike. With onlyWhenChanged
// set, an equal value returns early and saves the redraw; the properties of axes 0 and 1 ask for
// that, while those of axes 2 and 3 and the tag slots redraw for each finite value.
void TrendView::setAxisLimit(int axis, bool maximum, double value, bool onlyWhenChanged)
{
    // A float tag's infinity or NaN would leave the label walks without an end.
    if (!std::isfinite(value))
        return;
    double &limit = maximum ? m_chart->axis(axis).maximum : m_chart->axis(axis).minimum;
    if (onlyWhenChanged && limit == value)
        return;
    limit = value;
    m_chart->redraw();
}

void TrendView::setAxisScale(int axis, double value)
{
    // An infinite or NaN scale is ignored and the old one stays.
    if (!std::isfinite(value))
        return;
    m_chart->axis(axis).scale = value;
    m_chart->redraw();
}

void TrendView::setAxisFlag(int axis, double value)
{
    // Converting a double beyond the range of int is undefined in C++, so the value is limited
    // first: 3e9 becomes 1000000000. Unlike a limit or a scale, an infinite or NaN flag does not
    // keep the old value but becomes 0.
    m_chart->axis(axis).flag = std::isfinite(value) ? int(std::clamp(value, -1e9, 1e9)) : 0;
    m_chart->redraw();
}

void TrendView::setTrendIdValue(const QPoint &id)
{
    TrendManager *manager = TrendManager::instance();
    // Has to come before m_trendId is overwritten, since the chart is registered under the old id.
    if (m_registered && manager)
        manager->unregisterChart(m_chart, m_trendId);
    m_trendId = id;
    // Stays false when there is no manager, so the destructor does not unregister a chart that was
    // never registered.
    m_registered = false;
    if (manager) {
        manager->registerChart(m_chart, id);
        m_registered = true;
    }
}

// Fills the table from text with rows split by semicolons and fields by commas. For
// "Pump,P1;Valve,V2" it makes two rows, the first reading Pump, P1, ##### and an empty last cell.
// A missing second field gives an empty cell, and fields after the second are ignored.
void TrendView::setTrendInformationText(const QString &text)
{
    m_trendInfomation = text;
    const QStringList parts = text.split(QLatin1Char(';'));
    // Comes before the cells are filled, because setCellText drops rows beyond the count. It also
    // asks for the repaint that will show the new texts.
    m_table->setRowCount(parts.size());
    // Splitting an empty text still gives one empty part, so the table keeps one row here and its
    // cell texts are left as they are.
    if (parts.isEmpty() || parts.first().isEmpty())
        return;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList fields = parts.at(i).split(QLatin1Char(','));
        m_table->setCellText(i, 0, fields.value(0));
        m_table->setCellText(i, 1, fields.value(1));
        m_table->setCellText(i, 2, QStringLiteral("#####"));
        m_table->setCellText(i, 3, QString());
    }
}

// The angle is stored in either case, but with the table shown the view is not turned. The turn is
// made about the item's origin and the item is then shifted so that its centre stays put in the
// scene.
void TrendView::setRotation(int angle)
{
    m_rotate = angle;
    if (m_chart->showTable())
        return;
    const QPointF centre = mapToScene(boundingRect().center());
    QTransform t;
    t.rotate(angle, Qt::ZAxis);
    setTransform(t);
    // For an item of 200 by 100 at the origin, turned by 90 degrees, the centre goes from (100,
    // 50) to (-50, 100), so the position moves by (150, -50).
    setPos(pos() + centre - mapToScene(boundingRect().center()));
}

bool TrendView::sceneShown() const
{
    // A view without a scene counts as shown, and so does one whose scene never had the property
    // set. The last test is needed because an unset property also reads as false.
    return !scene() || scene()->property("isVisible").toBool() || !scene()->property("isVisible").isValid();
}

// Filter for the limit tags: true for a finite number that arrives while the item is visible. The
// output is written even when the result is false, so callers use it only after true.
bool TrendView::scaleValue(const QVariant &value, double &out) const
{
    bool ok = false;
    out = value.toDouble(&ok);
    return isVisible() && ok && std::isfinite(out);
}

// The table is not given these fonts here; it has its own through setTableFont.
void TrendView::setI18nFonts(const QByteArray &bytes)
{
    GraphicsWidget::setI18nFonts(bytes);
    m_chart->setI18nFonts(bytes);
    m_chart->redraw();
}

bool TrendView::event(QEvent *event)
{
    // Handling this event is what makes QObject delete itself, so swallowing it leaves
    // deleteLater() on the view without effect. Whoever owns the view has to delete it directly.
    if (event->type() == QEvent::DeferredDelete)
        return true;
    // The titles were translated when they were set, so they have to be fetched again in the new
    // language.
    if (event->type() == QEvent::LanguageChange && m_chart->showTable())
        setTableHeader();
    return GraphicsWidget::event(event);
}

// ---- properties ---------------------------------------------------------------------------

int TrendView::showButtons() const
{
    return m_chart->showButtons();
}

void TrendView::setShowButtons(int v)
{
    m_chart->setShowButtons(v);
}

int TrendView::tableRowCount() const
{
    return m_tableRowCount;
}

void TrendView::setTableRowCount(int v)
{
    // The table is changed first, as the preferred height is built from its new minimum height.
    // The property keeps the number as given, while the table raises anything below 1 to one
    // visible row.
    m_tableRowCount = v; m_table->setVisibleRows(v); updatePreferredHeight();
}

bool TrendView::showTable() const
{
    return m_chart->showTable();
}

void TrendView::setShowTable(bool v)
{
    applyShowTable(v);
}

bool TrendView::showRuler() const
{
    return m_chart->showRuler();
}

void TrendView::setShowRuler(bool v)
{
    m_chart->setShowRuler(v);
}

bool TrendView::showTableGrid() const
{
    return m_table->showGrid();
}

void TrendView::setShowTableGrid(bool v)
{
    m_table->setShowGrid(v);
}

QColor TrendView::rulerColor() const
{
    return m_chart->rulerColor();
}

void TrendView::setRulerColor(const QColor &v)
{
    m_chart->setRulerColor(v);
}

QColor TrendView::scaleColor() const
{
    return m_chart->scaleColor();
}

void TrendView::setScaleColor(const QColor &v)
{
    m_chart->setScaleColor(v);
}

bool TrendView::showCurveData() const
{
    return m_chart->showCurveData();
}

void TrendView::setShowCurveData(bool v)
{
    m_chart->setShowCurveData(v);
}

int TrendView::colorOpacity() const
{
    return m_chart->colorOpacity();
}

void TrendView::setColorOpacity(int v)
{
    m_chart->setColorOpacity(v);
}

int TrendView::xMode() const
{
    return m_chart->xMode();
}

void TrendView::setXMode(int v)
{
    // The chart comes first, because setTableHeader reads the mode back from it to choose between
    // the time title and the value title.
    m_chart->setXMode(v); setTableHeader();
}

bool TrendView::fromLeft() const
{
    return m_chart->fromLeft();
}

void TrendView::setFromLeft(bool v)
{
    m_chart->setFromLeft(v);
}

bool TrendView::showXAxis() const
{
    return m_chart->showXAxis();
}

void TrendView::setShowXAxis(bool v)
{
    m_chart->setShowXAxis(v);
}

double TrendView::xMin() const
{
    return m_chart->xMin();
}

void TrendView::setXMin(double v)
{
    m_chart->setXMin(v);
}

double TrendView::xMax() const
{
    return m_chart->xMax();
}

void TrendView::setXMax(double v)
{
    m_chart->setXMax(v);
}

int TrendView::xMinTagId() const
{
    return m_chart->xMinTagId();
}

void TrendView::setXMinTagId(int v)
{
    m_chart->setXMinTagId(v);
}

int TrendView::xMaxTagId() const
{
    return m_chart->xMaxTagId();
}

void TrendView::setXMaxTagId(int v)
{
    m_chart->setXMaxTagId(v);
}

int TrendView::timeInterval() const
{
    return m_chart->timeInterval();
}

void TrendView::setTimeInterval(int v)
{
    m_chart->setTimeInterval(v);
}

int TrendView::pointAmount() const
{
    return m_chart->pointAmount();
}

void TrendView::setPointAmount(int v)
{
    m_chart->setPointAmount(v);
}

bool TrendView::showLeftYAxis() const
{
    return m_chart->axis(0).show;
}

void TrendView::setShowLeftYAxis(bool v)
{
    // The axis record is written directly and does not know of the change, hence the explicit
    // redraw; the other setters for visible axis fields follow the same pattern.
    m_chart->axis(0).show = v; m_chart->redraw();
}

double TrendView::leftYMin() const
{
    return m_chart->axis(0).minimum;
}

void TrendView::setLeftYMin(double v)
{
    // The last argument skips the redraw when the limit is already the same.
    setAxisLimit(0, false, v, true);
}

double TrendView::leftYMax() const
{
    return m_chart->axis(0).maximum;
}

void TrendView::setLeftYMax(double v)
{
    setAxisLimit(0, true, v, true);
}

int TrendView::leftYMinTagId() const
{
    return m_chart->axis(0).minimumTagId;
}

void TrendView::setLeftYMinTagId(int v)
{
    // Tag ids are just stored, with no redraw: the limit itself changes later, when a value
    // arrives in the matching slot.
    m_chart->axis(0).minimumTagId = v;
}

int TrendView::leftYMaxTagId() const
{
    return m_chart->axis(0).maximumTagId;
}

void TrendView::setLeftYMaxTagId(int v)
{
    m_chart->axis(0).maximumTagId = v;
}

bool TrendView::showRightYAxis() const
{
    return m_chart->axis(1).show;
}

void TrendView::setShowRightYAxis(bool v)
{
    m_chart->axis(1).show = v; m_chart->redraw();
}

double TrendView::rightYMin() const
{
    return m_chart->axis(1).minimum;
}

void TrendView::setRightYMin(double v)
{
    setAxisLimit(1, false, v, true);
}

double TrendView::rightYMax() const
{
    return m_chart->axis(1).maximum;
}

void TrendView::setRightYMax(double v)
{
    setAxisLimit(1, true, v, true);
}

int TrendView::rightYMinTagId() const
{
    return m_chart->axis(1).minimumTagId;
}

void TrendView::setRightYMinTagId(int v)
{
    m_chart->axis(1).minimumTagId = v;
}

int TrendView::rightYMaxTagId() const
{
    return m_chart->axis(1).maximumTagId;
}

void TrendView::setRightYMaxTagId(int v)
{
    m_chart->axis(1).maximumTagId = v;
}

double TrendView::xScale() const
{
    return m_chart->xScale();
}

void TrendView::setXScale(double v)
{
    m_chart->setXScale(v);
}

double TrendView::xFlag() const
{
    return double(m_chart->xFlag());
}

void TrendView::setXFlag(double v)
{
    m_chart->setXFlag(v);
}

double TrendView::leftYScale() const
{
    return m_chart->axis(0).scale;
}

void TrendView::setLeftYScale(double v)
{
    setAxisScale(0, v);
}

double TrendView::leftYFlag() const
{
    // The flag is offered as a double but held as an int, so a fraction written through
    // setLeftYFlag is cut off on reading: 2.7 comes back as 2.
    return double(m_chart->axis(0).flag);
}

void TrendView::setLeftYFlag(double v)
{
    setAxisFlag(0, v);
}

double TrendView::rightYScale() const
{
    return m_chart->axis(1).scale;
}

void TrendView::setRightYScale(double v)
{
    setAxisScale(1, v);
}

double TrendView::rightYFlag() const
{
    return double(m_chart->axis(1).flag);
}

void TrendView::setRightYFlag(double v)
{
    setAxisFlag(1, v);
}

QPoint TrendView::trendId() const
{
    return m_trendId;
}

void TrendView::setTrendId(const QPoint &v)
{
    setTrendIdValue(v);
}

QString TrendView::trendInfomation() const
{
    return m_trendInfomation;
}

void TrendView::setTrendInfomation(const QString &v)
{
    setTrendInformationText(v);
}

QByteArray TrendView::tableFont() const
{
    return m_table->i18nFonts();
}

void TrendView::setTableFont(const QByteArray &v)
{
    // The order matters: the new font gives the row height, the row height gives the table's
    // minimum height, and that gives the preferred height of the view.
    m_table->setI18nFonts(v); m_table->fontChanged(); updatePreferredHeight();
}

QPalette TrendView::tablePalette() const
{
    return m_table->palette();
}

void TrendView::setTablePalette(const QPalette &v)
{
    // The background colour is painted into the table's cached body, so a new palette shows only
    // once the body is rebuilt.
    m_table->setPalette(v); m_table->refreshBody();
}

QPalette TrendView::tableHeaderPalette() const
{
    return m_table->headerPalette();
}

void TrendView::setTableHeaderPalette(const QPalette &v)
{
    m_table->setHeaderPalette(v);
}

int TrendView::rotate() const
{
    return m_rotate;
}

void TrendView::setRotate(int v)
{
    setRotation(v);
}

QString TrendView::displayFormat() const
{
    return m_chart->displayFormat();
}

void TrendView::setDisplayFormat(const QString &v)
{
    m_chart->setDisplayFormat(v);
}

bool TrendView::displayOscillograph() const
{
    return m_chart->displayOscillograph();
}

void TrendView::setDisplayOscillograph(bool v)
{
    m_chart->setDisplayOscillograph(v);
}

int TrendView::oscilloTagId() const
{
    return m_chart->oscilloTagId();
}

void TrendView::setOscilloTagId(int v)
{
    m_chart->setOscilloTagId(v);
}

bool TrendView::displayChecked() const
{
    return m_chart->displayChecked();
}

void TrendView::setDisplayChecked(bool v)
{
    m_chart->setDisplayChecked(v);
}

int TrendView::displayTagId() const
{
    return m_chart->displayTagId();
}

void TrendView::setDisplayTagId(int v)
{
    m_chart->setDisplayTagId(v);
}

int TrendView::visibleTagId() const
{
    return m_chart->visibleTagId();
}

void TrendView::setVisibleTagId(int v)
{
    m_chart->setVisibleTagId(v);
}

int TrendView::clearTrendTagId() const
{
    return m_chart->clearTrendTagId();
}

void TrendView::setClearTrendTagId(int v)
{
    m_chart->setClearTrendTagId(v);
}

bool TrendView::showMarkLabels() const
{
    return m_chart->showMarkLabels();
}

void TrendView::setShowMarkLabels(bool v)
{
    m_chart->setShowMarkLabels(v);
}

bool TrendView::trendTransparent() const
{
    return m_chart->trendTransparent();
}

void TrendView::setTrendTransparent(bool v)
{
    m_chart->setTrendTransparent(v);
}

bool TrendView::showLeftYMarkLines() const
{
    return m_chart->axis(0).showMarkLines;
}

void TrendView::setShowLeftYMarkLines(bool v)
{
    m_chart->axis(0).showMarkLines = v; m_chart->redraw();
}

bool TrendView::showRightYMarkLines() const
{
    return m_chart->axis(1).showMarkLines;
}

void TrendView::setShowRightYMarkLines(bool v)
{
    m_chart->axis(1).showMarkLines = v; m_chart->redraw();
}

int TrendView::leftYMakrLines() const
{
    return m_chart->axis(0).markLines;
}

void TrendView::setLeftYMakrLines(int v)
{
    m_chart->axis(0).markLines = v; m_chart->redraw();
}

int TrendView::rightYMakrLines() const
{
    return m_chart->axis(1).markLines;
}

void TrendView::setRightYMakrLines(int v)
{
    m_chart->axis(1).markLines = v; m_chart->redraw();
}

QColor TrendView::Y1AxisColor() const
{
    return m_chart->axis(0).colour;
}

void TrendView::setY1AxisColor(const QColor &v)
{
    m_chart->axis(0).colour = v; m_chart->redraw();
}

QColor TrendView::Y2AxisColor() const
{
    return m_chart->axis(1).colour;
}

void TrendView::setY2AxisColor(const QColor &v)
{
    m_chart->axis(1).colour = v; m_chart->redraw();
}

QColor TrendView::Y3AxisColor() const
{
    return m_chart->axis(2).colour;
}

void TrendView::setY3AxisColor(const QColor &v)
{
    m_chart->axis(2).colour = v; m_chart->redraw();
}

bool TrendView::showY3Axis() const
{
    return m_chart->axis(2).show;
}

void TrendView::setShowY3Axis(bool v)
{
    m_chart->axis(2).show = v; m_chart->redraw();
}

double TrendView::Y3Min() const
{
    return m_chart->axis(2).minimum;
}

void TrendView::setY3Min(double v)
{
    // Unlike the left and right axes, this one redraws even when the limit stays the same.
    setAxisLimit(2, false, v, false);
}

double TrendView::Y3Max() const
{
    return m_chart->axis(2).maximum;
}

void TrendView::setY3Max(double v)
{
    setAxisLimit(2, true, v, false);
}

int TrendView::Y3MinTagId() const
{
    return m_chart->axis(2).minimumTagId;
}

void TrendView::setY3MinTagId(int v)
{
    m_chart->axis(2).minimumTagId = v;
}

int TrendView::Y3MaxTagId() const
{
    return m_chart->axis(2).maximumTagId;
}

void TrendView::setY3MaxTagId(int v)
{
    m_chart->axis(2).maximumTagId = v;
}

double TrendView::Y3ScaleIncrement() const
{
    return m_chart->axis(2).scale;
}

void TrendView::setY3ScaleIncrement(double v)
{
    setAxisScale(2, v);
}

int TrendView::Y3Flag() const
{
    return m_chart->axis(2).flag;
}

void TrendView::setY3Flag(int v)
{
    // The int goes through the double path shared with the other axes; a double holds any int
    // exactly, so just the limit of 1e9 can change it.
    setAxisFlag(2, v);
}

bool TrendView::showY3MarkLines() const
{
    return m_chart->axis(2).showMarkLines;
}

void TrendView::setShowY3MarkLines(bool v)
{
    m_chart->axis(2).showMarkLines = v; m_chart->redraw();
}

int TrendView::Y3MakrLines() const
{
    return m_chart->axis(2).markLines;
}

void TrendView::setY3MakrLines(int v)
{
    m_chart->axis(2).markLines = v; m_chart->redraw();
}

QColor TrendView::Y4AxisColor() const
{
    return m_chart->axis(3).colour;
}

void TrendView::setY4AxisColor(const QColor &v)
{
    m_chart->axis(3).colour = v; m_chart->redraw();
}

QColor TrendView::suspendTipColor() const
{
    return m_chart->suspendTipColor();
}

void TrendView::setSuspendTipColor(const QColor &v)
{
    m_chart->setSuspendTipColor(v);
}

bool TrendView::showY4Axis() const
{
    return m_chart->axis(3).show;
}

void TrendView::setShowY4Axis(bool v)
{
    m_chart->axis(3).show = v; m_chart->redraw();
}

double TrendView::Y4Min() const
{
    return m_chart->axis(3).minimum;
}

void TrendView::setY4Min(double v)
{
    setAxisLimit(3, false, v, false);
}

double TrendView::Y4Max() const
{
    return m_chart->axis(3).maximum;
}

void TrendView::setY4Max(double v)
{
    setAxisLimit(3, true, v, false);
}

int TrendView::Y4MinTagId() const
{
    return m_chart->axis(3).minimumTagId;
}

void TrendView::setY4MinTagId(int v)
{
    m_chart->axis(3).minimumTagId = v;
}

int TrendView::Y4MaxTagId() const
{
    return m_chart->axis(3).maximumTagId;
}

void TrendView::setY4MaxTagId(int v)
{
    m_chart->axis(3).maximumTagId = v;
}

double TrendView::Y4ScaleIncrement() const
{
    return m_chart->axis(3).scale;
}

void TrendView::setY4ScaleIncrement(double v)
{
    setAxisScale(3, v);
}

int TrendView::Y4Flag() const
{
    return m_chart->axis(3).flag;
}

void TrendView::setY4Flag(int v)
{
    setAxisFlag(3, v);
}

bool TrendView::showY4MarkLines() const
{
    return m_chart->axis(3).showMarkLines;
}

void TrendView::setShowY4MarkLines(bool v)
{
    m_chart->axis(3).showMarkLines = v; m_chart->redraw();
}

int TrendView::Y4MakrLines() const
{
    return m_chart->axis(3).markLines;
}

void TrendView::setY4MakrLines(int v)
{
    m_chart->axis(3).markLines = v; m_chart->redraw();
}

int TrendView::rulerPositionTagId() const
{
    return m_chart->rulerPositionTagId();
}

void TrendView::setRulerPositionTagId(int v)
{
    m_chart->setRulerPositionTagId(v);
}

int TrendView::rulerWidthTagId() const
{
    return m_chart->rulerWidthTagId();
}

void TrendView::setRulerWidthTagId(int v)
{
    m_chart->setRulerWidthTagId(v);
}

int TrendView::moveRulerTagId() const
{
    return m_chart->moveRulerTagId();
}

void TrendView::setMoveRulerTagId(int v)
{
    m_chart->setMoveRulerTagId(v);
}

int TrendView::startTagId() const
{
    return m_chart->startTagId();
}

void TrendView::setStartTagId(int v)
{
    m_chart->setStartTagId(v);
}

int TrendView::decimals() const
{
    return m_decimals;
}

void TrendView::setDecimals(int v)
{
    // The view keeps its own copy, and decimals() reads that one rather than asking the chart.
    m_decimals = v; m_chart->setDecimals(v);
}

bool TrendView::retainDataStop() const
{
    return m_chart->retainDataStop();
}

void TrendView::setRetainDataStop(bool v)
{
    m_chart->setRetainDataStop(v);
}

bool TrendView::display() const
{
    return m_display;
}

void TrendView::setDisplay(bool v)
{
    m_display = v;
    // Reads m_display, so the new state has to be stored before this call.
    slot_setDisplay();
    // The screen is being shown: the log rows are asked for before its paint.
    if (v)
        m_chart->prefetchRows();
}

// ---- tag slots ------------------------------------------------------------------------------

void TrendView::slot_xMinTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (scaleValue(value, v))
        setXMin(v);
}

void TrendView::slot_xMaxTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (scaleValue(value, v))
        setXMax(v);
}

// Makes one slot per axis limit. Each drops values that scaleValue turns down and passes false for
// onlyWhenChanged, so an accepted value redraws the chart even when it equals the old limit.
#define TRENDVIEW_AXIS_SLOT(slot, axis, maximum)                                                                      \
    void TrendView::slot(const QVariant &value, int, int)                                                            \
    {                                                                                                                \
        double v = 0;                                                                                                \
        if (scaleValue(value, v))                                                                                    \
            setAxisLimit(axis, maximum, v, false);                                                                   \
    }

TRENDVIEW_AXIS_SLOT(slot_leftYMinTagIdChanged, 0, false)
TRENDVIEW_AXIS_SLOT(slot_leftYMaxTagIdChanged, 0, true)
TRENDVIEW_AXIS_SLOT(slot_rightYMinTagIdChanged, 1, false)
TRENDVIEW_AXIS_SLOT(slot_rightYMaxTagIdChanged, 1, true)
TRENDVIEW_AXIS_SLOT(slot_Y3MinTagIdChanged, 2, false)
TRENDVIEW_AXIS_SLOT(slot_Y3MaxTagIdChanged, 2, true)
TRENDVIEW_AXIS_SLOT(slot_Y4MinTagIdChanged, 3, false)
TRENDVIEW_AXIS_SLOT(slot_Y4MaxTagIdChanged, 3, true)
#undef TRENDVIEW_AXIS_SLOT

void TrendView::slot_oscilloTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // Exactly 1 switches the display on and other whole numbers switch it off; a value that does
    // not convert, or one that comes while the view is invisible, changes nothing.
    if (isVisible() && ok)
        setDisplayOscillograph(v == 1);
}

void TrendView::slot_visibleTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    // Bit n stands for the curve in table row n: a value of 5 enables rows 0 and 2 and disables
    // the rest.
    const qint64 mask = value.toLongLong(&ok);
    if (!sceneShown() || !ok)
        return;
    const QVector<Trend *> &curves = m_chart->curves();
    for (int i = 0; i < curves.size(); ++i) {
        const int row = m_chart->curveRow(i);
        // The row is checked before the shift, since shifting a 64-bit value by a negative count
        // or by 64 and more is undefined. A curve without a row in that range is disabled.
        curves.at(i)->setEnabled(row >= 0 && row < 64 && (mask >> row) & 1);
    }
    m_chart->updateIfVisible();
    updateIfVisible();
}

void TrendView::slot_clearTrendTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const qint64 mask = value.toLongLong(&ok);
    if (!sceneShown() || !ok)
        return;
    const QVector<Trend *> &curves = m_chart->curves();
    for (int i = 0; i < curves.size(); ++i) {
        const int row = m_chart->curveRow(i);
        // Same bit order as for visibility, but a zero bit leaves its curve alone: a value of 2
        // empties just the curves of row 1.
        if (row >= 0 && row < 64 && (mask >> row) & 1)
            curves.at(i)->clear();
    }
}

void TrendView::slot_rulerPositionTagIdChanged(const QVariant &value, int, int)
{
    if (sceneShown())
        m_chart->setRulerPositionText(value.toString());
}

void TrendView::slot_rulerWidthTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (sceneShown() && ok && std::isfinite(v))
        m_chart->setRulerWidth(v);
}

void TrendView::slot_moveRulerTagIdChanged(const QVariant &value, int, int)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Any number other than zero enables the ruler, fractions and negative values included.
    if (sceneShown() && ok)
        m_chart->setRulerEnabled(v != 0);
}

// Writes the display state to the curves and stops at the first one that fails. The retry starts
// again from the first curve, so those already written are written once more, with the state
// m_display holds by then. The timer is tied to this view and does not fire after its destruction.
void TrendView::slot_setDisplay()
{
    bool failed = false;
    for (Trend *c : m_chart->curves()) {
        if (!c->writeRunBit(m_display)) {
            failed = true;
            break;
        }
    }
    if (failed)
        QTimer::singleShot(kDisplayRetryMs, this, &TrendView::slot_setDisplay);
}

void TrendView::slot_tableMoveToolShow()
{
    // Without curves there is nothing to move through, so the tool stays hidden.
    if (m_chart->curves().isEmpty())
        return;
    // Places the tool just once, with its lower edge on the table's top: a table at 300 and a tool
    // 60 high give 240. Later calls leave it where the operator dragged it.
    if (m_firstToolShow) {
        m_firstToolShow = false;
        m_moveTool->setPos(m_table->x(), m_table->y() - m_moveTool->size().height());
    }
    m_moveTool->show();
}

void TrendView::slot_tableMoveToolHide()
{
    // Runs when either the table or the tool loses focus, and keeps the tool while the other one
    // has it.
    if (!m_moveTool->hasFocus() && !m_table->hasFocus())
        m_moveTool->hide();
}

void TrendView::slot_moveToolClicked(moveKeypad::MoveDirection direction)
{
    // The move slots put the focus on the table, so after a click the tool stays shown even though
    // it may have lost the focus itself.
    switch (direction) {
    case moveKeypad::Up: m_table->slot_moveUp(); break;
    case moveKeypad::Down: m_table->slot_moveDown(); break;
    case moveKeypad::Left: m_table->slot_moveLeft(); break;
    case moveKeypad::Right: m_table->slot_moveRight(); break;
    }
}

void TrendView::slot_moveToolMovement(const QPoint &delta)
{
    // The tool's rectangle is worked out in the view's coordinates as it would be after the step.
    // A step that would take any part of it outside is dropped whole, not shortened to reach the
    // edge.
    const QRectF tool = m_moveTool->mapRectToParent(m_moveTool->boundingRect()).translated(delta);
    if (boundingRect().contains(tool))
        m_moveTool->moveBy(delta.x(), delta.y());
}

void TrendView::slot_startTagIdChanged(const QVariant &value, int, int)
{
    // A value that is not a date and time becomes an invalid QDateTime and is still passed on, as
    // in the slot below; neither checks whether the view is shown.
    m_chart->setStartTime(value.toDateTime());
}

void TrendView::slot_displayTagIdChanged(const QVariant &value, int, int)
{
    m_chart->setDisplayTime(value.toDateTime());
}
