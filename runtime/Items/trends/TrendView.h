/*
 * Gives one trend display a flat set of Qt properties and takes live tag values beside them, with
 * a chart, a value table and a move tool as its parts. A setting arrives through a setter reached
 * by property name, while a run-time change arrives at a slot as value, state and tag id. Axis
 * limits exist in both forms: a fixed number such as xMin and a tag id such as xMinTagId. The
 * private axis helpers take an axis number, so several axes can share one path. No property has a
 * NOTIFY signal, so a write through the property system announces nothing to observers.
 */
#ifndef TRENDVIEW_H
#define TRENDVIEW_H

#include "GraphicsWidget.h"
#include "moveKeypad.h"

#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QPoint>

// These types appear in this header as pointers, so a forward declaration is enough. moveKeypad
// needs its full header because a slot takes its nested MoveDirection by value, and a nested type
// cannot be declared ahead of its class.
class Chart;
class QGraphicsLinearLayout;
class TableItem;
class moveElement;

// The trend view item: the chart of one trend key over its value table, and
// the small move tool that scrolls the table. The screen file's properties
// land here; the view keeps a few and hands the rest to its chart or table.
// Its tag slots move the scales, show, hide and clear curves, move the ruler
// and set the sweep and the display time.
class TrendView : public GraphicsWidget
{
    Q_OBJECT
    Q_PROPERTY(int showButtons READ showButtons WRITE setShowButtons)
    Q_PROPERTY(int tableRowCount READ tableRowCount WRITE setTableRowCount)
    Q_PROPERTY(bool showTable READ showTable WRITE setShowTable)
    Q_PROPERTY(bool showRuler READ showRuler WRITE setShowRuler)
    Q_PROPERTY(bool showTableGrid READ showTableGrid WRITE setShowTableGrid)
    Q_PROPERTY(QColor rulerColor READ rulerColor WRITE setRulerColor)
    Q_PROPERTY(QColor scaleColor READ scaleColor WRITE setScaleColor)
    Q_PROPERTY(bool showCurveData READ showCurveData WRITE setShowCurveData)
    Q_PROPERTY(int colorOpacity READ colorOpacity WRITE setColorOpacity)
    Q_PROPERTY(int xMode READ xMode WRITE setXMode)
    Q_PROPERTY(bool fromLeft READ fromLeft WRITE setFromLeft)
    Q_PROPERTY(bool showXAxis READ showXAxis WRITE setShowXAxis)
    Q_PROPERTY(double xMin READ xMin WRITE setXMin)
    Q_PROPERTY(double xMax READ xMax WRITE setXMax)
    Q_PROPERTY(int xMinTagId READ xMinTagId WRITE setXMinTagId)
    Q_PROPERTY(int xMaxTagId READ xMaxTagId WRITE setXMaxTagId)
    Q_PROPERTY(int timeInterval READ timeInterval WRITE setTimeInterval)
    Q_PROPERTY(int pointAmount READ pointAmount WRITE setPointAmount)
    Q_PROPERTY(bool showLeftYAxis READ showLeftYAxis WRITE setShowLeftYAxis)
    Q_PROPERTY(double leftYMin READ leftYMin WRITE setLeftYMin)
    Q_PROPERTY(double leftYMax READ leftYMax WRITE setLeftYMax)
    Q_PROPERTY(int leftYMinTagId READ leftYMinTagId WRITE setLeftYMinTagId)
    Q_PROPERTY(int leftYMaxTagId READ leftYMaxTagId WRITE setLeftYMaxTagId)
    Q_PROPERTY(bool showRightYAxis READ showRightYAxis WRITE setShowRightYAxis)
    Q_PROPERTY(double rightYMin READ rightYMin WRITE setRightYMin)
    Q_PROPERTY(double rightYMax READ rightYMax WRITE setRightYMax)
    Q_PROPERTY(int rightYMinTagId READ rightYMinTagId WRITE setRightYMinTagId)
    Q_PROPERTY(int rightYMaxTagId READ rightYMaxTagId WRITE setRightYMaxTagId)
    Q_PROPERTY(double xScale READ xScale WRITE setXScale)
    Q_PROPERTY(double xFlag READ xFlag WRITE setXFlag)
    Q_PROPERTY(double leftYScale READ leftYScale WRITE setLeftYScale)
    Q_PROPERTY(double leftYFlag READ leftYFlag WRITE setLeftYFlag)
    Q_PROPERTY(double rightYScale READ rightYScale WRITE setRightYScale)
    Q_PROPERTY(double rightYFlag READ rightYFlag WRITE setRightYFlag)
    Q_PROPERTY(QPoint trendId READ trendId WRITE setTrendId)
    Q_PROPERTY(QString trendInfomation READ trendInfomation WRITE setTrendInfomation)
    Q_PROPERTY(QByteArray tableFont READ tableFont WRITE setTableFont)
    Q_PROPERTY(QPalette tablePalette READ tablePalette WRITE setTablePalette)
    Q_PROPERTY(QPalette tableHeaderPalette READ tableHeaderPalette WRITE setTableHeaderPalette)
    Q_PROPERTY(int rotate READ rotate WRITE setRotate)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
    Q_PROPERTY(bool displayOscillograph READ displayOscillograph WRITE setDisplayOscillograph)
    Q_PROPERTY(int oscilloTagId READ oscilloTagId WRITE setOscilloTagId)
    Q_PROPERTY(bool displayChecked READ displayChecked WRITE setDisplayChecked)
    Q_PROPERTY(int displayTagId READ displayTagId WRITE setDisplayTagId)
    Q_PROPERTY(int visibleTagId READ visibleTagId WRITE setVisibleTagId)
    Q_PROPERTY(int clearTrendTagId READ clearTrendTagId WRITE setClearTrendTagId)
    Q_PROPERTY(bool showMarkLabels READ showMarkLabels WRITE setShowMarkLabels)
    Q_PROPERTY(bool trendTransparent READ trendTransparent WRITE setTrendTransparent)
    Q_PROPERTY(bool showLeftYMarkLines READ showLeftYMarkLines WRITE setShowLeftYMarkLines)
    Q_PROPERTY(bool showRightYMarkLines READ showRightYMarkLines WRITE setShowRightYMarkLines)
    Q_PROPERTY(int leftYMakrLines READ leftYMakrLines WRITE setLeftYMakrLines)
    Q_PROPERTY(int rightYMakrLines READ rightYMakrLines WRITE setRightYMakrLines)
    Q_PROPERTY(QColor Y1AxisColor READ Y1AxisColor WRITE setY1AxisColor)
    Q_PROPERTY(QColor Y2AxisColor READ Y2AxisColor WRITE setY2AxisColor)
    Q_PROPERTY(QColor Y3AxisColor READ Y3AxisColor WRITE setY3AxisColor)
    Q_PROPERTY(bool showY3Axis READ showY3Axis WRITE setShowY3Axis)
    Q_PROPERTY(double Y3Min READ Y3Min WRITE setY3Min)
    Q_PROPERTY(double Y3Max READ Y3Max WRITE setY3Max)
    Q_PROPERTY(int Y3MinTagId READ Y3MinTagId WRITE setY3MinTagId)
    Q_PROPERTY(int Y3MaxTagId READ Y3MaxTagId WRITE setY3MaxTagId)
    Q_PROPERTY(double Y3ScaleIncrement READ Y3ScaleIncrement WRITE setY3ScaleIncrement)
    Q_PROPERTY(int Y3Flag READ Y3Flag WRITE setY3Flag)
    Q_PROPERTY(bool showY3MarkLines READ showY3MarkLines WRITE setShowY3MarkLines)
    Q_PROPERTY(int Y3MakrLines READ Y3MakrLines WRITE setY3MakrLines)
    Q_PROPERTY(QColor Y4AxisColor READ Y4AxisColor WRITE setY4AxisColor)
    Q_PROPERTY(QColor suspendTipColor READ suspendTipColor WRITE setSuspendTipColor)
    Q_PROPERTY(bool showY4Axis READ showY4Axis WRITE setShowY4Axis)
    Q_PROPERTY(double Y4Min READ Y4Min WRITE setY4Min)
    Q_PROPERTY(double Y4Max READ Y4Max WRITE setY4Max)
    Q_PROPERTY(int Y4MinTagId READ Y4MinTagId WRITE setY4MinTagId)
    Q_PROPERTY(int Y4MaxTagId READ Y4MaxTagId WRITE setY4MaxTagId)
    Q_PROPERTY(double Y4ScaleIncrement READ Y4ScaleIncrement WRITE setY4ScaleIncrement)
    Q_PROPERTY(int Y4Flag READ Y4Flag WRITE setY4Flag)
    Q_PROPERTY(bool showY4MarkLines READ showY4MarkLines WRITE setShowY4MarkLines)
    Q_PROPERTY(int Y4MakrLines READ Y4MakrLines WRITE setY4MakrLines)
    Q_PROPERTY(int rulerPositionTagId READ rulerPositionTagId WRITE setRulerPositionTagId)
    Q_PROPERTY(int rulerWidthTagId READ rulerWidthTagId WRITE setRulerWidthTagId)
    Q_PROPERTY(int moveRulerTagId READ moveRulerTagId WRITE setMoveRulerTagId)
    Q_PROPERTY(int startTagId READ startTagId WRITE setStartTagId)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(bool retainDataStop READ retainDataStop WRITE setRetainDataStop)
    Q_PROPERTY(bool display READ display WRITE setDisplay)

public:
    // Without a parent item the view starts outside any item tree, and its creator owns it until
    // it joins a scene or gets a parent.
    explicit TrendView(QGraphicsItem *parent = nullptr);
    ~TrendView() override;

    // The three accessors hand out the live parts, not copies, and even a const view gives parts
    // that can be changed. A caller must not delete them, and must allow for null, which is what
    // the members hold until they are assigned.
    Chart *chart() const { return m_chart; }
    TableItem *tableItem() const { return m_table; }
    moveElement *moveTool() const { return m_moveTool; }

    int showButtons() const;
    // Takes an int, unlike the bool show setters around it, so a caller passing true sends the
    // number 1.
    void setShowButtons(int v);
    int tableRowCount() const;
    void setTableRowCount(int v);
    bool showTable() const;
    void setShowTable(bool v);
    bool showRuler() const;
    void setShowRuler(bool v);
    bool showTableGrid() const;
    void setShowTableGrid(bool v);
    QColor rulerColor() const;
    void setRulerColor(const QColor &v);
    QColor scaleColor() const;
    void setScaleColor(const QColor &v);
    bool showCurveData() const;
    void setShowCurveData(bool v);
    int colorOpacity() const;
    void setColorOpacity(int v);
    int xMode() const;
    void setXMode(int v);
    bool fromLeft() const;
    void setFromLeft(bool v);
    bool showXAxis() const;
    void setShowXAxis(bool v);
    double xMin() const;
    // The two ends of a range come in separate calls. Going from 0..100 to 200..300, a call of
    // setXMin(200) asks for 200..100 until setXMax(300) follows, so code behind these setters must
    // not count on minimum below maximum after each single call. The Y limits are split in the
    // same way.
    void setXMin(double v);
    double xMax() const;
    void setXMax(double v);
    int xMinTagId() const;
    // The tag id and the fixed xMin are separate properties, and setting one through its own
    // setter passes no value for the other. The tag's values come in through
    // slot_xMinTagIdChanged, and the other limits have the same pairing.
    void setXMinTagId(int v);
    int xMaxTagId() const;
    void setXMaxTagId(int v);
    int timeInterval() const;
    void setTimeInterval(int v);
    int pointAmount() const;
    void setPointAmount(int v);
    bool showLeftYAxis() const;
    void setShowLeftYAxis(bool v);
    double leftYMin() const;
    void setLeftYMin(double v);
    double leftYMax() const;
    void setLeftYMax(double v);
    int leftYMinTagId() const;
    void setLeftYMinTagId(int v);
    int leftYMaxTagId() const;
    void setLeftYMaxTagId(int v);
    bool showRightYAxis() const;
    void setShowRightYAxis(bool v);
    double rightYMin() const;
    void setRightYMin(double v);
    double rightYMax() const;
    void setRightYMax(double v);
    int rightYMinTagId() const;
    void setRightYMinTagId(int v);
    int rightYMaxTagId() const;
    void setRightYMaxTagId(int v);
    double xScale() const;
    void setXScale(double v);
    // The flags of the x, left and right axes are doubles, while Y3Flag and Y4Flag are ints.
    // Generic code that reads a flag through QVariant must convert it rather than test for one
    // exact type.
    double xFlag() const;
    void setXFlag(double v);
    double leftYScale() const;
    void setLeftYScale(double v);
    double leftYFlag() const;
    void setLeftYFlag(double v);
    double rightYScale() const;
    void setRightYScale(double v);
    double rightYFlag() const;
    void setRightYFlag(double v);
    // The trend key is a pair of ints carried in a QPoint, not a position on the screen. Both
    // numbers belong to the key, so compare whole points, not x alone.
    QPoint trendId() const;
    void setTrendId(const QPoint &v);
    // The spelling is also the property's run-time name. A rename has to cover every place that
    // looks the property up as a string, since the compiler does not check those.
    QString trendInfomation() const;
    void setTrendInfomation(const QString &v);
    // The font travels as a byte array, not as a QFont, so a caller cannot use the result as a
    // font without decoding it first.
    QByteArray tableFont() const;
    void setTableFont(const QByteArray &v);
    QPalette tablePalette() const;
    void setTablePalette(const QPalette &v);
    QPalette tableHeaderPalette() const;
    void setTableHeaderPalette(const QPalette &v);
    int rotate() const;
    void setRotate(int v);
    QString displayFormat() const;
    void setDisplayFormat(const QString &v);
    bool displayOscillograph() const;
    void setDisplayOscillograph(bool v);
    int oscilloTagId() const;
    void setOscilloTagId(int v);
    bool displayChecked() const;
    void setDisplayChecked(bool v);
    int displayTagId() const;
    void setDisplayTagId(int v);
    int visibleTagId() const;
    void setVisibleTagId(int v);
    int clearTrendTagId() const;
    void setClearTrendTagId(int v);
    bool showMarkLabels() const;
    void setShowMarkLabels(bool v);
    bool trendTransparent() const;
    void setTrendTransparent(bool v);
    bool showLeftYMarkLines() const;
    void setShowLeftYMarkLines(bool v);
    bool showRightYMarkLines() const;
    void setShowRightYMarkLines(bool v);
    // As with trendInfomation, the spelling Makr is part of the property name, and a lookup by
    // name has to use it exactly. The same spelling appears for the right, Y3 and Y4 axes.
    int leftYMakrLines() const;
    void setLeftYMakrLines(int v);
    int rightYMakrLines() const;
    void setRightYMakrLines(int v);
    // Axis colours are numbered Y1 to Y4, but limits and scales use the prefixes leftY, rightY, Y3
    // and Y4. Code that builds a property name from an axis prefix therefore cannot use one prefix
    // for both groups.
    QColor Y1AxisColor() const;
    void setY1AxisColor(const QColor &v);
    QColor Y2AxisColor() const;
    void setY2AxisColor(const QColor &v);
    QColor Y3AxisColor() const;
    void setY3AxisColor(const QColor &v);
    bool showY3Axis() const;
    void setShowY3Axis(bool v);
    double Y3Min() const;
    void setY3Min(double v);
    double Y3Max() const;
    void setY3Max(double v);
    int Y3MinTagId() const;
    void setY3MinTagId(int v);
    int Y3MaxTagId() const;
    void setY3MaxTagId(int v);
    // This setting is called ScaleIncrement for Y3 and Y4 but Scale for the x, left and right
    // axes, so names built from a prefix need both endings.
    double Y3ScaleIncrement() const;
    void setY3ScaleIncrement(double v);
    int Y3Flag() const;
    void setY3Flag(int v);
    bool showY3MarkLines() const;
    void setShowY3MarkLines(bool v);
    int Y3MakrLines() const;
    void setY3MakrLines(int v);
    QColor Y4AxisColor() const;
    void setY4AxisColor(const QColor &v);
    QColor suspendTipColor() const;
    void setSuspendTipColor(const QColor &v);
    bool showY4Axis() const;
    void setShowY4Axis(bool v);
    double Y4Min() const;
    void setY4Min(double v);
    double Y4Max() const;
    void setY4Max(double v);
    int Y4MinTagId() const;
    void setY4MinTagId(int v);
    int Y4MaxTagId() const;
    void setY4MaxTagId(int v);
    double Y4ScaleIncrement() const;
    void setY4ScaleIncrement(double v);
    int Y4Flag() const;
    void setY4Flag(int v);
    bool showY4MarkLines() const;
    void setShowY4MarkLines(bool v);
    int Y4MakrLines() const;
    void setY4MakrLines(int v);
    int rulerPositionTagId() const;
    void setRulerPositionTagId(int v);
    int rulerWidthTagId() const;
    void setRulerWidthTagId(int v);
    int moveRulerTagId() const;
    void setMoveRulerTagId(int v);
    int startTagId() const;
    void setStartTagId(int v);
    int decimals() const;
    void setDecimals(int v);
    bool retainDataStop() const;
    void setRetainDataStop(bool v);
    bool display() const;
    void setDisplay(bool v);

    void setI18nFonts(const QByteArray &bytes) override;
    // The widget's events pass through this override before the base class sees them. What it does
    // not consume has to go on to the base version, or the layout, font and other handling built
    // into Qt's event() stops working.
    bool event(QEvent *event) override;

public slots:
    // The tag slots share this parameter list: the new value, a state number and the id of the tag
    // concerned. A string-based connect matches name and parameter types at run time, so a changed
    // signature still compiles but the connection fails with a warning.
    void slot_xMinTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_xMaxTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_leftYMinTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_leftYMaxTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_rightYMinTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_rightYMaxTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_Y3MinTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_Y3MaxTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_Y4MinTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_Y4MaxTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_oscilloTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_visibleTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_clearTrendTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_rulerPositionTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_rulerWidthTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_moveRulerTagIdChanged(const QVariant &value, int state, int tagId);
    // Takes no value, unlike the tag slots, so what it applies has to come from the view's own
    // state. Qt lets a slot take fewer arguments than the signal, so it can be connected to
    // signals that carry some.
    void slot_setDisplay();
    void slot_tableMoveToolShow();
    void slot_tableMoveToolHide();
    // Receives a direction without a distance, so the size of the step has to be decided on this
    // side.
    void slot_moveToolClicked(moveKeypad::MoveDirection direction);
    // Receives an offset, not a position: two calls with (0, 5) describe a total movement of (0,
    // 10).
    void slot_moveToolMovement(const QPoint &delta);
    void slot_startTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_displayTagIdChanged(const QVariant &value, int state, int tagId);

private:
    void applyShowTable(bool on);
    // Has no parameters, so it works from the current state. Call it after the values it depends
    // on have changed, because an earlier call would use the old ones.
    void updatePreferredHeight();
    void setTableHeader();
    // The first bool picks the end of the axis and the second makes the write conditional. For
    // example, setAxisLimit(axis, true, 100.0, false) asks for an upper limit of 100 even if it is
    // 100 already. The two bools are easy to swap, and the compiler would not notice.
    void setAxisLimit(int axis, bool maximum, double value, bool onlyWhenChanged);
    void setAxisScale(int axis, double value);
    // Takes a double so that both kinds of flag property fit; an int flag converts without loss.
    void setAxisFlag(int axis, double value);
    void setTrendIdValue(const QPoint &id);
    void setTrendInformationText(const QString &text);
    // This declaration hides base-class overloads of the same name when called on a TrendView.
    // Inside the class a fractional angle is cut to a whole number, so 45.9 becomes 45; name the
    // base class explicitly to reach its version.
    void setRotation(int angle);
    // The scene test of the tag slots: a hidden screen's view takes no curve or ruler tags.
    bool sceneShown() const;
    // A scale tag's value, when the view is visible and the value is a finite number.
    bool scaleValue(const QVariant &value, double &out) const;

    // The part pointers are raw, so destroying these members frees nothing; the objects' lifetime
    // must be handled by Qt parenting or by the destructor. Starting at null makes use before
    // creation detectable.
    QGraphicsLinearLayout *m_layout = nullptr;
    Chart *m_chart = nullptr;
    TableItem *m_table = nullptr;
    moveElement *m_moveTool = nullptr;
    QString m_trendInfomation;
    // Starts as (0, 0), for which QPoint::isNull() is true, so a real key of (0, 0) could not be
    // told from an unset one by that test.
    QPoint m_trendId;
    // Starts at one row, not zero, so the count is usable before the property is written.
    int m_tableRowCount = 1;
    int m_rotate = 0;
    int m_decimals = 3;
    bool m_display = false;
    // Starts true, unlike the flags beside it, so the first showing of the tool can be told from
    // later ones.
    bool m_firstToolShow = true;
    bool m_registered = false;
};

#endif
