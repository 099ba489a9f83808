#ifndef ITEMTYPE_H
#define ITEMTYPE_H

#include <QGraphicsItem>

// Item type ids: QGraphicsItem::UserType plus a fixed number per item class.
// The runtime tells item kinds apart by them (scene visibility, translation,
// presses, switching, periodic ticks, animations); the numbers are part of
// the item classes' contract and never change.
namespace ItemType {

enum Offset : int {
    AbstractShape = 0,
    Line = 1,
    PushButton = 3,
    LineEdit = 4,
    TextField = 5,
    GraphicIOField = 6,
    SymbolicIOField = 7,
    Bar = 8,
    Slider = 9,
    Gauge = 10,
    GraphicsView = 11,
    ProgressBar = 12,
    Meter = 13,
    Knob = 14,
    ButtonItem = 17,
    Chart = 18,
    Rect = 20,
    Ellipse = 21,
    Polygon = 22,
    AbstractItem = 23,
    Bezier = 24,
    PieChart = 26,
    FlowBlock = 27,
    QRCode = 29,
    AlarmBar = 30,
    Canvas = 31,
    ReportView = 32,
    Timer = 33,
    Gif = 34,
    Table = 36,
    RoundProgressBar = 37,
    SimpleGraphicsView = 38,
    BitIndicator = 39,
    BitButton = 40,
    WordIndicator = 41,
    WordButton = 42,
    XYCurve = 43,
    BarCode = 44,
    LedLight = 45,
    DynCurve = 47,
    // Not an item of the screen files: the mark an item lays over itself
    // while a tag it shows is offline.
    OfflineMark = 60,
};

constexpr int user(Offset offset) { return QGraphicsItem::UserType + int(offset); }

} // namespace ItemType

#endif
