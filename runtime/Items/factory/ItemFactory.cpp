/*
 * Turns a numeric class id into a new screen item or widget. isBuiltIn answers from a range check
 * alone, while create builds the object in one switch and gives null for an id without a case.
 * Kinds that need periodic steps or notices pass through listed, which enters them in a shared
 * PolledItems list on the way out, so no caller has to register them. The lists hold weak entries,
 * and the new object belongs to whoever called create.
 */
#include "ItemFactory.h"

#include "PolledItems.h"

#include "AlarmBar.h"
#include "AlarmQueryView.h"
#include "AlarmView.h"
#include "Bar.h"
#include "BarCode.h"
#include "Bezier.h"
#include "BitButton.h"
#include "BitIndicator.h"
#include "Button.h"
#include "CanvasItem.h"
#include "DataView.h"
#include "DateTimeField.h"
#include "DynCurve.h"
#include "EllipseItem.h"
#include "EmbedScreenView.h"
#include "FileBrowserView.h"
#include "FlowBlock.h"
#include "FlowView.h"
#include "Gauge.h"
#include "GcodeView.h"
#include "GifDisplayItem.h"
#include "GraphicIOField.h"
#include "GraphicSwitch.h"
#include "GraphicsView.h"
#include "HtmlView.h"
#include "Knob.h"
#include "LedLightItem.h"
#include "Line.h"
#include "Meter.h"
#include "NumberIOField.h"
#include "OperationRecordView.h"
#include "PieChart.h"
#include "PolygonItem.h"
#include "PolylineItem.h"
#include "ProgressBarItem.h"
#include "QRCodeItem.h"
#include "RecipeView.h"
#include "RectItem.h"
#include "RemoteDBView.h"
#include "ReportView.h"
#include "RoundProgressBarItem.h"
#include "SetIotCard.h"
#include "SetWiFi.h"
#include "SimpleGraphicsView.h"
#include "Slider.h"
#include "StringIOField.h"
#include "SymbolicIOField.h"
#include "Table.h"
#include "TagMonitorView.h"
#include "TextField.h"
#include "TextSwitch.h"
#include "TimerItem.h"
#include "TrendView.h"
#include "UserView.h"
#include "WordButton.h"
#include "WordIndicator.h"
#include "XYCurve.h"

namespace {

// These bounds and the gap repeat what the switch in create covers. A new case beyond 63 also
// needs kLastBuiltIn raised, or isBuiltIn will deny an id that create can make.
constexpr int kFirstBuiltIn = 6;
constexpr int kLastBuiltIn = 63;
constexpr int kNoObject = 57;

// T is deduced from both arguments, so pairing an item with the list of another kind does not
// compile. The pointer comes back unchanged, which lets a case create, register and return in one
// expression.
template <typename T>
T *listed(T *object, PolledList<T> &list)
{
    list.append(object);
    return object;
}

} // namespace

// The lists are kept by reference, not copied, so they must outlive the factory. The two pointers
// are only stored here and passed on by create.
ItemFactory::ItemFactory(PolledItems &lists, QWidget *mainContainer, RemoteDBManager *remoteDB)
    : m_lists(lists)
    , m_mainContainer(mainContainer)
    , m_remoteDB(remoteDB)
{
}

// Ids 6 and 63 pass, while 5, 57 and 64 do not. Nothing is constructed, so an id can be tested
// without touching the lists.
bool ItemFactory::isBuiltIn(int classId)
{
    return classId >= kFirstBuiltIn && classId <= kLastBuiltIn && classId != kNoObject;
}

// Each call makes a fresh object, even for an id used before. The conversion to QObject needs the
// complete type, which is why each class header is included above. A caller that wants the
// graphics item or widget side has to cast the result.
QObject *ItemFactory::create(int classId) const
{
    switch (classId) {
    case 6: return new Line;
    case 7: return new PolylineItem;
    case 8: return new PolygonItem;
    case 9: return new EllipseItem;
    case 10: return new RectItem;
    case 11: return new Bezier;
    case 12: return new Table;
    case 13: return listed(new TextField, m_lists.scrollingTexts);
    case 14: return new GraphicsView;
    case 15: return new NumberIOField;
    case 16: return listed(new StringIOField, m_lists.scrollingStringFields);
    case 17: return listed(new DateTimeField, m_lists.dateTimeFields);
    case 18: return listed(new GraphicIOField, m_lists.pictureIOFields);
    case 19: return new SymbolicIOField;
    case 20: return new Button;
    case 21: return new TextSwitch;
    case 22: return new GraphicSwitch;
    case 23: return listed(new TimerItem, m_lists.timerItems);
    case 24: return listed(new GifDisplayItem, m_lists.gifItems);
    case 25: return new Bar;
    case 26: return new Slider;
    case 27: return new ProgressBarItem;
    case 28: return new Knob;
    case 29: return new Gauge;
    case 30: return new Meter;
    case 31: return new PieChart;
    case 32: return new QRCodeItem;
    case 33: return new CanvasItem;
    case 34: return listed(new FlowBlock, m_lists.flowBlocks);
    case 35: return listed(new AlarmBar, m_lists.alarmBars);
    case 36: return new UserView;
    case 37: return new TrendView;
    case 38: return new RecipeView;
    case 39: return new AlarmView;
    case 40: return listed(new DataView, m_lists.dataViews);
    case 41: return new ReportView;
    case 42: return new FlowView;
    case 43: return new HtmlView;
    case 44: return new GcodeView;
    case 45: return listed(new OperationRecordView, m_lists.operationRecordViews);
    case 46: return new RoundProgressBarItem;
    case 47: return new SimpleGraphicsView;
    case 48: return new FileBrowserView;
    case 49: return new BitIndicator;
    case 50: return new BitButton;
    case 51: return new WordIndicator;
    case 52: return new WordButton;
    case 53: return new XYCurve;
    case 54: return new EmbedScreenView(m_mainContainer);
    case 55: return new BarCode;
    case 56: return listed(new LedLightItem, m_lists.ledRings);
    // The numbering skips 57, which falls through to the default and gives null, in agreement with
    // isBuiltIn.
    case 58: return new SetWiFi;
    case 59: return new SetIotCard;
    case 60: return new RemoteDBView(m_remoteDB);
    case 61: return new AlarmQueryView;
    case 62: return new TagMonitorView;
    case 63: return new DynCurve;
    default: return nullptr;
    }
}
