/*
 * Turns a fixed set of characters into polygon outlines and coloured edge lines for painting
 * seven-segment digits. rebuild walks the set, glyphOf and segmentsOf turn a character into a list
 * of segment numbers, and addSegment appends each segment's outline to the path and edge list
 * stored under the character's Latin-1 code. Codes outside the set keep an empty path and an empty
 * edge list. A change of length, origin or colours needs another rebuild, because these are baked
 * into the stored geometry.
 */
#include "SevenSegmentGlyphs.h"

#include <QPolygon>

namespace {

// The characters with glyphs, in building order.
const char kCharacterSet[] = "0123456789-.aAbBcCdDeEfFghHlLoOpPrRsSuUyY:'";

// One corner of a segment outline: where the edge to it goes and in which
// colour it is drawn (light: upper and left edges, dark: lower and right).
struct Step
{
    bool light;
    int x;
    int y;
};

} // namespace

int SevenSegmentGlyphs::glyphOf(QChar character)
{
    // Characters beyond Latin-1 become 0 here and so end at 29, the empty glyph. Letters A to F
    // take 12 to 17 in either case: 'b' and 'B' both give 13.
    const char c = character.toLatin1();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return 12 + (c - 'A');
    if (c >= 'a' && c <= 'f')
        return 12 + (c - 'a');
    switch (c) {
    case '-': return 10;
    case '.': return 11;
    case 'O': return 0;
    case 'g': return 9;
    case 'h': return 18;
    case 'H': return 19;
    case 'l':
    case 'L': return 20;
    case 'o': return 21;
    case 'p':
    case 'P': return 22;
    case 'r':
    case 'R': return 23;
    case 's':
    case 'S': return 5;
    case 'u': return 24;
    case 'U': return 25;
    case 'y':
    case 'Y': return 26;
    case ':': return 27;
    case '\'': return 28;
    default: return 29;
    }
}

QVector<int> SevenSegmentGlyphs::segmentsOf(int glyph)
{
    // The index is the number glyphOf returns, so both must change together; the last entry, 29,
    // is the empty one.
    static const QVector<int> kGlyphs[] = {
        { 0, 1, 2, 4, 5, 6 },    { 2, 5 },       { 0, 2, 3, 4, 6 },    { 0, 2, 3, 5, 6 },    { 1, 2, 3, 5 },
        { 0, 1, 3, 5, 6 },       { 0, 1, 3, 4, 5, 6 }, { 0, 2, 5 },     { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1, 2, 3, 5, 6 },
        { 3 },                   { 7 },          { 0, 1, 2, 3, 4, 5 }, { 1, 3, 4, 5, 6 },    { 0, 1, 4, 6 },
        { 2, 3, 4, 5, 6 },       { 0, 1, 3, 4, 6 }, { 0, 1, 3, 4 },    { 1, 3, 4, 5 },       { 1, 2, 3, 4, 5 },
        { 1, 4, 6 },             { 3, 4, 5, 6 }, { 0, 1, 2, 3, 4 },    { 3, 4 },             { 4, 5, 6 },
        { 1, 2, 4, 5, 6 },       { 1, 2, 3, 5, 6 }, { 8, 9 },          { 0, 1, 2, 3 },       {},
    };
    if (glyph < 0 || glyph >= int(sizeof kGlyphs / sizeof kGlyphs[0]))
        return {};
    return kGlyphs[glyph];
}

void SevenSegmentGlyphs::addSegment(int segment, const QPoint &origin, int s, QPainterPath *path,
                                    QVector<Edge> *edges, const QColor &light, const QColor &dark) const
{
    // Step coordinates are relative to the segment's start point, and each list ends at (0, 0),
    // which closes the outline. With s = 20, w is 4 and the top segment runs from (0, 0) over (19,
    // 0), (15, 4) and (4, 4) back to (0, 0).
    const int w = s / 5;
    QPoint start;
    QVector<Step> steps;
    switch (segment) {
    case 0:
        start = QPoint(0, 0);
        steps = { { true, s - 1, 0 }, { false, s - w - 1, w }, { false, w, w }, { false, 0, 0 } };
        break;
    case 1:
        start = QPoint(0, 1);
        steps = { { true, w, w }, { false, w, s - w / 2 - 2 }, { false, 0, s - 2 }, { true, 0, 0 } };
        break;
    case 2:
        start = QPoint(s - 1, 1);
        steps = { { false, 0, s - 2 }, { false, -w, s - w / 2 - 2 }, { true, -w, w }, { true, 0, 0 } };
        break;
    case 3:
        start = QPoint(0, s);
        steps = { { true, w, -w / 2 }, { true, s - w - 1, -w / 2 }, { true, s - 1, 0 } };
        if (w & 1)   // QLCDNumber's correction of the integer division
            steps += { { false, s - w - 3, w / 2 + 1 }, { false, w + 2, w / 2 + 1 } };
        else
            steps += { { false, s - w - 1, w / 2 }, { false, w, w / 2 } };
        steps += { false, 0, 0 };
        break;
    case 4:
        start = QPoint(0, s + 1);
        steps = { { true, w, w / 2 }, { false, w, s - w - 2 }, { false, 0, s - 2 }, { true, 0, 0 } };
        break;
    case 5:
        start = QPoint(s - 1, s + 1);
        steps = { { false, 0, s - 2 }, { false, -w, s - w - 2 }, { true, -w, w / 2 }, { true, 0, 0 } };
        break;
    case 6:
        start = QPoint(0, s * 2);
        steps = { { true, w, -w }, { true, s - w - 1, -w }, { true, s - 1, 0 }, { false, 0, 0 } };
        break;
    case 7:
        start = QPoint(s / 2, s * 2);
        break;
    case 8:
        start = QPoint(s / 2 - w / 2 + 1, s / 2 + w);
        break;
    case 9:
        start = QPoint(s / 2 - w / 2 + 1, 3 * s / 2 + w);
        break;
    default:
        return;
    }
    // The point and both colon dots share one square of side w, lying right of and above its
    // start: with s = 20 the upper dot starts at (9, 14) and reaches up to y = 10.
    if (segment >= 7)
        steps = { { false, w, 0 }, { false, w, -w }, { true, 0, -w }, { true, 0, 0 } };
    const QPoint base = origin + start;
    QPolygon polygon;
    QPoint previous = base;
    for (const Step &step : qAsConst(steps)) {
        const QPoint next = base + QPoint(step.x, step.y);
        polygon << next;
        edges->append(Edge{ step.light ? light : dark, QLine(previous, next) });
        previous = next;
    }
    path->addPolygon(polygon);
    path->closeSubpath();
}

void SevenSegmentGlyphs::rebuild(int segmentLength, const QPoint &origin, const QColor &light, const QColor &dark)
{
    // Everything is emptied first, since addSegment only appends and a second rebuild would
    // otherwise pile new outlines on the old ones.
    m_built.fill(false);
    for (QPainterPath &path : m_paths)
        path = QPainterPath();
    for (QVector<Edge> &edges : m_edges)
        edges.clear();
    for (const char *c = kCharacterSet; *c; ++c) {
        // Going through uchar keeps the index within 0 to 255 even where char is signed.
        const uchar code = uchar(*c);
        const QVector<int> segments = segmentsOf(glyphOf(QLatin1Char(*c)));
        for (int segment : segments)
            addSegment(segment, origin, segmentLength, &m_paths[code], &m_edges[code], light, dark);
        m_built[code] = true;
    }
}
