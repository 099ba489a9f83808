/*
 * Keeps three layers of state for one curve: the configuration set through the properties, the
 * segment values the slot takes from the tags, and the lines, arcs, labels and extents that
 * build() derives from those at paint. The two byte-array setters also parse their data, into
 * m_lines and m_fonts. Tag ids of -1 mean that no tag is set.
 */
#ifndef DYNCURVE_H
#define DYNCURVE_H

#include "AbstractItem.h"
#include "CurveRecords.h"
#include "ItemType.h"

#include <QFont>
#include <QLineF>
#include <QMap>

// Draws a shape built live from tag values: a chain of segments given by
// lengths and turn angles, optionally with arcs between them, or two chains
// from a common point, fitted around the item's centre and labelled with
// the segment numbers and lengths.
class DynCurve : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int lineNum READ lineNum WRITE setLineNum)
    Q_PROPERTY(double curveScale READ curveScale WRITE setCurveScale)
    Q_PROPERTY(int lineType READ lineType WRITE setLineType)
    Q_PROPERTY(bool lineTypeChk READ lineTypeChk WRITE setLineTypeChk)
    Q_PROPERTY(int typeControlTag READ typeControlTag WRITE setTypeControlTag)
    Q_PROPERTY(int dynCurveRotationTag READ dynCurveRotationTag WRITE setDynCurveRotationTag)
    Q_PROPERTY(int curvePos READ curvePos WRITE setCurvePos)
    Q_PROPERTY(int curLine READ curLine WRITE setCurLine)
    Q_PROPERTY(QByteArray dynCurveData READ dynCurveData WRITE setDynCurveData)
    Q_PROPERTY(bool showNum READ showNum WRITE setShowNum)
    Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder)
    Q_PROPERTY(QColor numColor READ numColor WRITE setNumColor)
    Q_PROPERTY(QByteArray numI8nFonts READ numI8nFonts WRITE setNumI8nFonts)
    Q_PROPERTY(int dispalyFormat READ dispalyFormat WRITE setDispalyFormat)
    Q_PROPERTY(int startPointX READ startPointX WRITE setStartPointX)
    Q_PROPERTY(int startPointY READ startPointY WRITE setStartPointY)

public:
    // One record's tag values as whole numbers: length and angle for the first chain, length2 and
    // angle2 for the second. In an arc, angle is the radius. The members from arcRect on are
    // filled by arcFrom().
    struct Segment
    {
        // 0 is a straight line, 1 an arc and -1 no kind; in type 1 other values draw nothing.
        int kind = 0;
        int length = 0;
        int angle = 0;
        int length2 = 0;
        int angle2 = 0;
        QRectF arcRect;
        // Start and span are in sixteenths of a degree; a negative span runs clockwise.
        int startAngle16 = 0;
        int span16 = 0;
        // A tangent that ends where the arc ends, giving the next record its start and direction.
        QLineF closing;
    };

    // pos is in curve units from the item's centre, before scaling; drawLabels() applies the
    // scale.
    struct Label
    {
        QPointF pos;
        QString index;
        QString value;
    };

    explicit DynCurve(QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::user(ItemType::DynCurve); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setGeometry(const QRectF &rect) override { AbstractItem::setGeometry(rect); }

    int lineNum() const { return m_lineNum; }
    void setLineNum(int n) { m_lineNum = n; }
    double curveScale() const { return double(m_curveScale); }
    void setCurveScale(double scale) { m_curveScale = float(scale); }
    int lineType() const { return m_lineType; }
    void setLineType(int type) { m_lineType = type; }
    bool lineTypeChk() const { return m_lineTypeChk; }
    void setLineTypeChk(bool on) { m_lineTypeChk = on; }
    int typeControlTag() const { return m_typeControlTag; }
    void setTypeControlTag(int id) { m_typeControlTag = id; }
    int dynCurveRotationTag() const { return m_rotationTag; }
    void setDynCurveRotationTag(int id) { m_rotationTag = id; }
    int curvePos() const { return m_curvePos; }
    void setCurvePos(int pos) { m_curvePos = pos; }
    int curLine() const { return m_curLine; }
    void setCurLine(int line) { m_curLine = line; }
    QByteArray dynCurveData() const { return m_data; }
    // Replaces the configured lines; the segments already read stay until the slot runs again.
    void setDynCurveData(const QByteArray &bytes);
    bool showNum() const { return m_showNum; }
    void setShowNum(bool on) { m_showNum = on; }
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool on) { m_showBorder = on; }
    QColor numColor() const { return m_numColor; }
    void setNumColor(const QColor &color) { m_numColor = color; }
    QByteArray numI8nFonts() const { return m_fontBytes; }
    void setNumI8nFonts(const QByteArray &bytes);
    int dispalyFormat() const { return m_format; }
    void setDispalyFormat(int format) { m_format = format; }
    int startPointX() const { return m_startX; }
    void setStartPointX(int id) { m_startX = id; }
    int startPointY() const { return m_startY; }
    void setStartPointY(int id) { m_startY = id; }

    // Every tag the item reads: each configured line's five, the type
    // control, rotation and start-point tags (the screen loader binds them).
    QList<int> boundTagIds() const;
    const QList<DynCurveLine> &lines() const { return m_lines; }
    // The scale chosen by the last fit(), 1 before the first paint.
    float drawingScale() const { return m_scale; }
    const QList<QLineF> &chainA() const { return m_linesA; }
    const QList<Segment> &arcs() const { return m_arcs; }
    QString labelText(const Label &label) const;

public slots:
    // Ignores the passed value: the tag's id only serves to skip start-point changes, and the line
    // tags are read afresh.
    void slot_dynCurveTagsIdChanged(const QVariant &value, int state, int tagId);

private:
    // Gives 0 for an unset tag and for a value that is no finite number.
    int tagValue(int tagId) const;
    int evaluateType();
    void build();
    void buildPolyline();
    void buildArcs();
    void buildTwoChains();
    // Here and in nextSegment() the angle is absolute; the callers work the turn into it.
    QLineF firstSegment(const QPointF &from, int length, double angle) const;
    static QLineF nextSegment(const QLineF &previous, int length, double angle);
    // The record's angle must not be 0. Also adds the arc's circle to the extents.
    Segment arcFrom(const QLineF &previous, const Segment &record);
    void addExtent(const QLineF &line);
    // Needs the extents of a build() just done. When labels are to follow, it leaves one painter
    // save open for drawLabels() to restore.
    void fit(QPainter &painter);
    void drawLabels(QPainter &painter);
    QFont labelFont() const;

    int m_lineNum = 1;
    // The wanted scale, lowered at paint when the curve would not fit.
    float m_curveScale = 1.0f;
    int m_lineType = 0;
    // Off, m_lineType gives the type; on, the control tag's value does.
    bool m_lineTypeChk = false;
    int m_typeControlTag = -1;
    int m_rotationTag = -1;
    // 1 centres the curve on its extents; otherwise the start-point tags place it. Type 2 starts
    // at the centre either way.
    int m_curvePos = 0;
    int m_curLine = 0;
    QByteArray m_data;
    bool m_showNum = true;
    bool m_showBorder = true;
    QColor m_numColor = Qt::red;
    QByteArray m_fontBytes;
    QMap<QString, QFont> m_fonts;
    int m_format = 0;
    // Tag ids, not coordinates: the coordinates are the values of these tags.
    int m_startX = -1;
    int m_startY = -1;

    QList<DynCurveLine> m_lines;
    // The type in force, -1 until it is worked out or when tag control has no tag.
    int m_type = -1;
    QPointF m_origin;
    // The centred origin fit() last settled on, added to the start point when the curve is not
    // centred.
    QPointF m_baseOffset;
    // Records with a positive length; m_k holds those that also have a kind, m_b those with a
    // positive length2.
    QList<Segment> m_a;
    QList<Segment> m_k;
    QList<Segment> m_b;
    QList<QLineF> m_linesA;
    QList<QLineF> m_linesB;
    QList<QLineF> m_linesArc;
    QList<Segment> m_arcs;
    QList<Label> m_labelsA;
    QList<Label> m_labelsB;
    // Line ends and circle bounds of the last build, from which fit() takes the extents.
    QList<float> m_xs;
    QList<float> m_ys;
    float m_scale = 1.0f;
    // Whole degrees, clockwise on screen.
    int m_rotation = 0;
    // True from fit()'s extra save until the labels are drawn.
    bool m_labelsSaved = false;
};

#endif
