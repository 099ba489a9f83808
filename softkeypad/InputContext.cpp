/*
 * Links the focused editor (a widget, a widget in a graphics proxy, or a graphics item) with a
 * number panel and a text panel. Focus changes and show requests lead to updatePosition, which
 * resolves the editor, picks a panel by its input hints, loads the entry into the panel's line and
 * places the panel. Panel keys return by signal and go to m_focusWidget as events; comparing the
 * entry before and after reveals refused keys. While a panel is placed, an application event
 * filter judges presses and keys. After quit no panel opens again.
 */
#include "InputContext.h"

#include "EntryKeys.h"
#include "InputLine.h"
#include "NumberInputPanel.h"
#include "PanelHost.h"
#include "PressPosition.h"
#include "StringInputPanel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QStyleHints>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

namespace {

InputContext *g_instance = nullptr;

QString readStyle(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A sheet named after the panel wins over its default: for NumberInputPanel,
// :/images/NumberInputPanel.css is looked for before :/images/NumberInputPanel_default.css. The
// result is empty when the chosen one cannot be read.
QString defaultStyle(const char *panel)
{
    const QString own = QStringLiteral(":/images/%1.css").arg(QLatin1String(panel));
    if (QFile::exists(own))
        return readStyle(own);
    return readStyle(QStringLiteral(":/images/%1_default.css").arg(QLatin1String(panel)));
}

// Objects that are null or lack the slot are passed over quietly. The call is direct, so the slot
// has finished on return and callers can read the new caret or selection at once.
void invoke(QObject *object, const char *slot)
{
    if (object && object->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(object, slot, Qt::DirectConnection);
}

// A spin box keeps the focus in its own line edit: the spin box is the editor.
QWidget *editorWidget(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget->parentWidget())) {
        if (spin->focusProxy() == widget)
            return spin;
    }
    return widget;
}

QGraphicsView *asView(QWidget *widget)
{
    return qobject_cast<QGraphicsView *>(widget);
}

// cursorForPosition() counts from the viewport, while p counts from the editor's edge. An editor
// that reports a lineAreaWidth of 30 therefore has x 50 turned into 20.
QPoint caretTarget(QWidget *editor, QPoint p)
{
    if (qobject_cast<QPlainTextEdit *>(editor)) {
        const QVariant area = editor->property("lineAreaWidth");
        if (area.isValid())
            p.rx() -= area.toInt();
    }
    return p;
}

// Caret to p (editor coordinates) for the widget editors that have one.
void moveCaret(QWidget *editor, const QPoint &p)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setCursorPosition(line->cursorPositionAt(p));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        plain->setTextCursor(plain->cursorForPosition(caretTarget(editor, p)));
    } else if (auto *rich = qobject_cast<QTextEdit *>(editor)) {
        rich->setTextCursor(rich->cursorForPosition(p));
    }
}

// How far apart a finger's two taps of one double tap may land.
constexpr int kDoubleTapReach = 24;

// A touch counts by its first point, and one without points gives (0, 0). Everything else is cast
// to a mouse event, so callers may pass only TouchBegin and mouse events.
QPoint globalOf(const QEvent *event)
{
    if (event->type() == QEvent::TouchBegin) {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        return touch->touchPoints().isEmpty() ? QPoint() : touch->touchPoints().first().screenPos().toPoint();
    }
    return static_cast<const QMouseEvent *>(event)->globalPos();
}

} // namespace

// The outcome of resolveEditor. The editor stays null when a view has no focus item, when a proxy
// has no focused inner widget, or when the item is not a QGraphicsObject. The anchor is the lower
// left of the editor or of its caret in host coordinates, and anchorHeight is the height above it
// that a panel placed higher must leave clear.
struct InputContext::Editor
{
    QObject *editor = nullptr;
    Qt::InputMethodHints hints;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString hint;
    QPoint anchor;
    int anchorHeight = 0;
};

// No panel is built here, since widgets need a QApplication; ensurePanels builds them at first
// use. The default sheets are kept apart from the applied ones, so that an empty style can lead
// back to them later.
InputContext::InputContext()
    : m_numberStyle(defaultStyle("NumberInputPanel"))
    , m_stringStyle(defaultStyle("StringInputPanel"))
    , m_host(new PanelHost(this))
{
    m_numberStyleApplied = m_numberStyle;
    m_stringStyleApplied = m_stringStyle;
    g_instance = this;
}

InputContext::~InputContext()
{
    m_watchedEditor = nullptr;
    m_currentPanel = nullptr;
    quit();
    // Cleared only while it still points here, so that an instance created later stays registered.
    if (g_instance == this)
        g_instance = nullptr;
}

InputContext *InputContext::instance()
{
    return g_instance;
}

void InputContext::setMainWidget(QWidget *mainWidget)
{
    m_mainWidget = mainWidget;
    PressPosition::track();
}

// Returns false after quit, or when the application is not a QApplication and so cannot have
// widgets; numberPanel() and stringPanel() can then return null. Each panel is checked on its own,
// so repeated calls build nothing twice and make no second connection.
bool InputContext::ensurePanels()
{
    if (m_quit || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    PressPosition::track();
    if (!m_numberPanel) {
        m_numberPanel = new NumberInputPanel(this);
        applyStyle(m_numberPanel, m_numberStyleApplied, m_numberStyle);
        connect(m_numberPanel, &BaseInputPanel::characterGenerated, this, &InputContext::slot_sendCharacter);
        connect(m_numberPanel, &BaseInputPanel::hidden, this, &InputContext::slot_panelHidden);
        connect(m_numberPanel, &BaseInputPanel::keyRefused, this, &InputContext::slot_keyRefused);
    }
    if (!m_stringPanel) {
        m_stringPanel = new StringInputPanel(this);
        applyStyle(m_stringPanel, m_stringStyleApplied, m_stringStyle);
        connect(m_stringPanel, &BaseInputPanel::characterGenerated, this, &InputContext::slot_sendCharacter);
        connect(m_stringPanel, &BaseInputPanel::keyRefused, this, &InputContext::slot_keyRefused);
        connect(m_stringPanel, &StringInputPanel::textGenerated, this, &InputContext::slot_sendText);
        // Queued, so that the panel is resized and moved from the event loop and not in the middle
        // of emitting its own signal.
        connect(m_stringPanel, &StringInputPanel::adjustPos, this, &InputContext::slot_updatePosition,
                Qt::QueuedConnection);
        connect(m_stringPanel, &BaseInputPanel::hidden, this, &InputContext::slot_panelHidden);
    }
    return true;
}

NumberInputPanel *InputContext::numberPanel()
{
    ensurePanels();
    return m_numberPanel;
}

StringInputPanel *InputContext::stringPanel()
{
    ensurePanels();
    return m_stringPanel;
}

BaseInputPanel *InputContext::currentPanel() const
{
    return m_currentPanel;
}

void InputContext::applyStyle(BaseInputPanel *panel, const QString &styleSheet, const QString &fallback)
{
    // An empty sheet stands for the fallback. If that is empty too, the panel keeps the look it
    // has.
    const QString sheet = styleSheet.isEmpty() ? fallback : styleSheet;
    if (panel && !sheet.isEmpty())
        panel->setPanelStyle(sheet);
}

void InputContext::setNumberStyle(const QString &styleSheet)
{
    // The sheet is remembered even while no panel exists; ensurePanels applies it when it builds
    // one.
    m_numberStyleApplied = styleSheet.isEmpty() ? m_numberStyle : styleSheet;
    applyStyle(m_numberPanel, m_numberStyleApplied, m_numberStyle);
}

void InputContext::setStringStyle(const QString &styleSheet)
{
    m_stringStyleApplied = styleSheet.isEmpty() ? m_stringStyle : styleSheet;
    applyStyle(m_stringPanel, m_stringStyleApplied, m_stringStyle);
}

void InputContext::setSmallStyle()
{
    // Each sheet is applied only if it could be read, so a missing resource leaves that panel's
    // present style alone instead of resetting it to the default.
    const QString number = readStyle(QStringLiteral(":/images/NumberInputPanel_default_480x272.css"));
    if (!number.isEmpty())
        setNumberStyle(number);
    const QString text = readStyle(QStringLiteral(":/images/StringInputPanel_default_480x272.css"));
    if (!text.isEmpty())
        setStringStyle(text);
}

void InputContext::quit()
{
    // Set before anything is torn down: from here on ensurePanels, setFocusObject and
    // showInputPanel turn back early, so nothing done below can bring a panel up again.
    m_quit = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    for (BaseInputPanel *panel : {static_cast<BaseInputPanel *>(m_numberPanel), static_cast<BaseInputPanel *>(m_stringPanel)}) {
        if (!panel)
            continue;
        // The host gives up the panel before it is deleted. With the application object already
        // gone the panel is not deleted, because a QWidget must not be destroyed without one; the
        // pointers are cleared either way.
        m_host->release(panel);
        if (QCoreApplication::instance())
            delete panel;
    }
    m_numberPanel = nullptr;
    m_stringPanel = nullptr;
    m_currentPanel = nullptr;
}

// Takes over the present focus unless it is nowhere or inside one of the panels. In those two
// cases the earlier editor remains the target, so touching a panel does not make the panel its own
// editor.
void InputContext::refreshFocusWidget()
{
    QWidget *focus = editorWidget(QApplication::focusWidget());
    for (BaseInputPanel *panel : {static_cast<BaseInputPanel *>(m_numberPanel), static_cast<BaseInputPanel *>(m_stringPanel)}) {
        if (focus && panel && (panel == focus || panel->isAncestorOf(focus)))
            return;
    }
    if (focus)
        m_focusWidget = focus;
}

void InputContext::setFocusObject(QObject *object)
{
    if (m_quit)
        return;
    // An object that is no widget clears the target, so keys go nowhere until a widget gains the
    // focus. Focus moving into a panel is different: it leaves the target as it was.
    QWidget *widget = editorWidget(qobject_cast<QWidget *>(object));
    if (!widget) {
        m_focusWidget = nullptr;
        return;
    }
    for (BaseInputPanel *panel : {static_cast<BaseInputPanel *>(m_numberPanel), static_cast<BaseInputPanel *>(m_stringPanel)}) {
        if (panel && (panel == widget || panel->isAncestorOf(widget)))
            return;
    }
    // Qt tells the new focus object before QApplication::focusWidget() follows.
    m_focusWidget = widget;
    // A widget that takes the focus by click alone opens its panel right here, without waiting for
    // a RequestSoftwareInputPanel event.
    if (m_focusWidget->focusPolicy() == Qt::ClickFocus)
        updatePosition(true);
}

bool InputContext::filterEvent(const QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case QEvent::RequestSoftwareInputPanel:
        updatePosition(true);
        return true;
    case QEvent::CloseSoftwareInputPanel:
        if (m_numberPanel && m_numberPanel->isVisible())
            m_numberPanel->hide();
        if (m_stringPanel && m_stringPanel->isVisible())
            m_stringPanel->hide();
        return true;
    default:
        return false;
    }
}

void InputContext::showInputPanel()
{
    if (m_quit)
        return;
    // Picks up the present focus first, so that a panel asked for directly opens for the widget
    // that has it now, not for the one setFocusObject was last told of.
    refreshFocusWidget();
    const QEvent request(QEvent::RequestSoftwareInputPanel);
    filterEvent(&request);
}

void InputContext::hideInputPanel()
{
    const QEvent request(QEvent::CloseSoftwareInputPanel);
    filterEvent(&request);
}

bool InputContext::isInputPanelVisible() const
{
    return m_currentPanel && m_currentPanel->isVisible();
}

QLocale InputContext::locale() const
{
    return QLocale(QStringLiteral("en_US"));
}

// Needs a non-null m_focusWidget. A plain widget is resolved and returned at once; for a graphics
// view each branch yields a rectangle and a scene point, which the shared end maps into host
// coordinates. Along the way m_editorRect is set, on which placement, caret moves and the judging
// of presses depend. Opening passes selectAll true; re-placing a shown panel passes false, so the
// operator's selection survives.
InputContext::Editor InputContext::resolveEditor(bool selectAll)
{
    Editor found;
    QWidget *focus = m_focusWidget;
    QGraphicsView *view = asView(focus);
    QGraphicsItem *item = view && view->scene() ? view->scene()->focusItem() : nullptr;
    if (!view) {
        found.editor = focus;
        found.hints = focus->inputMethodHints();
        // The anchor is the widget's last pixel row, matching QRect, whose bottom is top + height
        // - 1. A widget 30 high at y 100 gives 129, and moveBottomLeft below then makes the
        // rectangle run from 100 to 129.
        found.anchor = m_host->fromWidget(focus, QPointF(0, focus->height() - 1)).toPoint();
        found.anchorHeight = focus->height();
        m_editorRect = QRect(QPoint(0, 0), focus->size());
        if (auto *line = qobject_cast<QLineEdit *>(focus)) {
            if (selectAll) {
                line->selectAll();
                found.echo = line->echoMode();
                found.hint = line->toolTip();
            }
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus)) {
            if (selectAll)
                spin->selectAll();
        }
        m_editorRect.moveBottomLeft(found.anchor);
        return found;
    }
    QPointF sceneAnchor;
    QRect rect;
    QPointF caret;
    bool hasCaret = false;
    if (!item) {
        // With no focus item the editor stays null: updatePosition still places a panel but loads
        // no entry into it.
        rect = view->rect();
    } else if (item->type() == QGraphicsProxyWidget::Type) {
        auto *proxy = static_cast<QGraphicsProxyWidget *>(item);
        QWidget *inner = proxy->widget() ? editorWidget(proxy->widget()->focusWidget()) : nullptr;
        if (!inner) {
            rect = proxy->sceneBoundingRect().toRect();
            sceneAnchor = QPointF(rect.left(), rect.top() + rect.height());
        } else {
            found.editor = inner;
            rect = proxy->subWidgetRect(inner).toRect();
            found.hints = inner->inputMethodHints();
            found.anchorHeight = rect.height();
            sceneAnchor = proxy->mapToScene(QPointF(rect.left(), rect.top() + rect.height()));
            if (auto *line = qobject_cast<QLineEdit *>(inner)) {
                if (selectAll) {
                    line->selectAll();
                    found.echo = line->echoMode();
                    found.hint = line->toolTip();
                }
            } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(inner)) {
                if (selectAll)
                    spin->selectAll();
            }
            QRect cursor;
            QWidget *viewport = nullptr;
            if (auto *plain = qobject_cast<QPlainTextEdit *>(inner)) {
                cursor = plain->cursorRect();
                viewport = plain->viewport();
            } else if (auto *rich = qobject_cast<QTextEdit *>(inner)) {
                cursor = rich->cursorRect();
                viewport = rich->viewport();
            }
            if (viewport) {
                // A proxy's local coordinates are those of its top-level widget, so the caret goes
                // from the viewport to that window and only then to the scene.
                const QPoint inWindow = viewport->mapTo(inner->window(), cursor.bottomLeft());
                caret = proxy->mapToScene(inWindow);
                hasCaret = true;
                found.anchorHeight = cursor.height();
            }
        }
    } else {
        QGraphicsObject *object = item->toGraphicsObject();
        if (object) {
            if (selectAll)
                invoke(object, "slot_selectAll");
            if (object->inherits("LineEditItem")) {
                found.hint = object->property("toolTip").toString();
                // The item's number is not QLineEdit's: 1 stands for masked input here, while
                // QLineEdit::Password has the value 2, so a plain cast would pick the wrong mode.
                found.echo = object->property("echoMode").toInt() == 1 ? QLineEdit::Password : QLineEdit::Normal;
            }
        }
        // Null for an item that is not a QGraphicsObject. Its hints and bounds are still read, so
        // the right kind of panel appears in the right place, only without a loaded entry.
        found.editor = object;
        const QRectF bounds = item->sceneBoundingRect();
        rect = bounds.toRect();
        sceneAnchor = QPointF(bounds.left(), bounds.top() + bounds.height());
        found.anchorHeight = int(bounds.height());
        found.hints = item->inputMethodHints();
    }
    // mapFromScene() answers in viewport coordinates and accounts for scrolling and zoom, so the
    // viewport, not the view, is the widget to map from.
    const auto toHost = [&](const QPointF &scenePoint) {
        return m_host->fromWidget(view->viewport(), view->mapFromScene(scenePoint)).toPoint();
    };
    found.anchor = toHost(sceneAnchor);
    m_editorRect = QRect(QPoint(0, 0), rect.size());
    m_editorRect.moveBottomLeft(found.anchor);
    // Only the anchor moves to the caret; m_editorRect keeps the whole editor. In a tall text
    // field the panel is thus first placed by the line being typed, while a press anywhere in the
    // field still counts as one on the editor.
    if (hasCaret && !caret.isNull())
        found.anchor = toHost(caret);
    return found;
}

// With selectAll true this opens a panel for the focus widget, with false it re-places the one
// shown. It does nothing without a target, without panels, or when the host finds no place for the
// widget.
void InputContext::updatePosition(bool selectAll)
{
    if (!m_focusWidget || !ensurePanels())
        return;
    if (!m_host->chooseFor(m_focusWidget))
        return;
    const Editor found = resolveEditor(selectAll);
    BaseInputPanel *panel = (found.hints & Qt::ImhFormattedNumbersOnly)
        ? static_cast<BaseInputPanel *>(m_numberPanel)
        : static_cast<BaseInputPanel *>(m_stringPanel);
    BaseInputPanel *other = panel == m_numberPanel ? static_cast<BaseInputPanel *>(m_stringPanel)
                                                   : static_cast<BaseInputPanel *>(m_numberPanel);
    // Must come before the new entry is set up. Once no panel is showing, slot_panelHidden
    // releases m_openedEditor, clears the refusal and invalidates m_openedSince; run later, it
    // would undo the state of the editor just opened.
    if (other && other->isVisible())
        other->hide();
    m_currentPanel = panel;
    if (!panel)
        return;
    // The entry is loaded only on the way from hidden to shown. A re-placed panel skips this, so
    // its pending-entry flags, echo mode and offered keys stay as they are while the operator
    // types.
    if (!panel->isVisible() && found.editor) {
        endRefusal();
        m_entryTyped = false;
        m_dropAsked = false;
        // Skipped for the same editor, so that its keypadEntry is not switched to false just
        // before it is set to true.
        if (m_openedEditor != found.editor)
            holdEntry(m_openedEditor, false);
        m_openedEditor = found.editor;
        m_openedWindow = editorWindow(found.editor);
        holdEntry(found.editor, true);
        // The same field opens with the same text again and again: a line
        // edit lays its text out anew on every setText.
        const QString text = found.editor->property("text").toString();
        if (panel->inputLine()->text() != text)
            panel->inputLine()->setText(text);
        panel->inputLine()->setEchoMode(found.echo);
        watchEditor(found.editor);
        if (panel == m_numberPanel) {
            const EntryKeys::Offered offered = EntryKeys::offeredKeys(found.editor);
            m_numberPanel->offerKeys(offered.point, offered.sign);
        }
        // Before it shows: one paint shows it whole.
        mirrorSelection();
    } else if (!panel->isVisible() && panel == m_numberPanel) {
        // There is no editor to ask, so both keys come back, in case the previous editor had them
        // withheld.
        m_numberPanel->offerKeys(true, true);
    }
    placePanel(found.anchor, found.anchorHeight, found.hint, !selectAll);
}

// Ties the panel's line to one editor at a time: textChanged brings its text in, and this object's
// clear signal goes out to its clear() slot. Connections to the former editor are cut first.
void InputContext::watchEditor(QObject *editor)
{
    if (m_watchedEditor && m_watchedEditor != editor) {
        disconnect(m_watchedEditor, nullptr, this, nullptr);
        disconnect(this, &InputContext::clear, m_watchedEditor, nullptr);
    }
    // A second round of connections to the same editor would run slot_currentTextChanged twice for
    // each change.
    if (m_watchedEditor == editor)
        return;
    // The members are looked up by signature, so widgets and screen items alike are served by what
    // they have. A QTextEdit, whose textChanged() carries no text, is not followed this way.
    const QMetaObject *meta = editor->metaObject();
    if (meta->indexOfSignal("textChanged(QString)") >= 0)
        connect(editor, SIGNAL(textChanged(QString)), this, SLOT(slot_currentTextChanged(QString)));
    if (meta->indexOfSlot("clear()") >= 0)
        connect(this, SIGNAL(clear()), editor, SLOT(clear()));
    connect(editor, &QObject::destroyed, this, &InputContext::slot_oldObjectDelete);
    m_watchedEditor = editor;
}

void InputContext::placePanel(const QPoint &anchor, int anchorHeight, const QString &hint, bool keepPlace)
{
    BaseInputPanel *panel = m_currentPanel;
    panel->setTipText(hint);
    // A shown panel keeps its kind of host while it is re-placed (its size
    // changes with the candidate bar).
    if (!m_host->isScene() && !(panel->isVisible() && m_host->holds(panel)))
        m_host->setFloating(!windowHolds(panel, anchor, anchorHeight));
    m_host->adopt(panel);
    const bool shown = panel->isVisible() && m_host->holds(panel);
    panel->adjustSize();
    const QSize size = panel->size();
    QRect bounds = m_host->area();
    if (m_host->isFloating()) {
        bounds = m_host->screenArea(m_mainWidget);
    } else if (QWidget *main = m_mainWidget) {
        // The main widget narrows the bounds only if it lives in the panel's present host: the
        // same window or, in a scene, a proxied window of that same scene. When it is the scene's
        // own view, the host's area stands.
        const bool sameHost = m_host->isScene()
            ? (main == m_host->view() || (main->window()->graphicsProxyWidget()
                                          && main->window()->graphicsProxyWidget()->scene() == m_host->view()->scene()))
            : main->window() == m_host->window();
        if (sameHost && main != m_host->view())
            bounds = m_host->rectOf(main);
    }
    QPoint at;
    if (keepPlace && shown) {
        // A shown panel that grows or shrinks (its candidate bar) keeps its
        // keys under the operator's fingers: only the bounds move it.
        at = keptInside(m_host->panelRect(panel).topLeft(), size, bounds);
    } else {
        // Placed, where that leaves the editor uncovered, for the height it
        // may grow to: the candidate bar appearing at the first letter then
        // neither moves the keys nor covers the editor.
        const QSize grown = size + QSize(0, panel->growth());
        at = panelPosition(anchor, anchorHeight, grown, bounds);
        if (m_host->isFloating())
            at = besideEditor(m_editorRect, grown, bounds, at);
        // The grown size is tried first. A panel 200 high with a growth of 40 is placed as if 240
        // high; only if that rectangle overlaps the editor is the place worked out again for 200.
        if (QRect(at, grown).intersects(m_editorRect)) {
            at = panelPosition(anchor, anchorHeight, size, bounds);
            if (m_host->isFloating())
                at = besideEditor(m_editorRect, size, bounds, at);
        }
    }
    // The panel may later be moved over the whole host area, even where the main widget limited
    // its first place. A floating panel stays within the screen area.
    panel->setMoveBounds(m_host->toPanelCoordinates(m_host->isFloating() ? bounds : m_host->area()));
    m_host->movePanel(panel, at);
    // Runs once an opening, because slot_panelHidden invalidates the timer and re-placing leaves
    // it running. handlePress uses the time and the place of the opening press to recognise the
    // second tap of a double tap.
    if (!m_openedSince.isValid()) {
        m_openedSince.start();
        m_openedAt = m_host->fromGlobal(PressPosition::lastGlobal()).toPoint();
    }
    // The host raised a child panel above its siblings just now; raising it
    // again once shown would only mark its area dirty a second time. A
    // proxied panel is a window of its own, stacked by its proxy's z value.
    m_host->showPanel(panel);
    // The filter installed last runs first, so installing it anew puts it ahead of application
    // filters added in the meantime.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

// Decides between a child panel and a floating one: false makes placePanel float it.
bool InputContext::windowHolds(BaseInputPanel *panel, const QPoint &anchor, int anchorHeight) const
{
    // The program's main window holds it as it always did, wherever the editor lies.
    QWidget *window = m_host->window();
    if (!window || (m_mainWidget && m_mainWidget->window() == window))
        return true;
    const QSize size = panel->sizeHint().expandedTo(panel->minimumSizeHint());
    const QRect area = m_host->area();
    if (size.width() > area.width())
        return false;
    // These are the two places panelPosition tries. In an area from 0 to 480, a panel 200 high and
    // an anchor at 300 with height 30 do not fit below (502 is over 480) but fit above (300 + 2 -
    // 200 - 30 - 4 = 68).
    const bool below = anchor.y() + 2 + size.height() <= area.top() + area.height();
    const bool above = anchor.y() + 2 - size.height() - anchorHeight - 4 >= area.top();
    return below || above;
}

// Below the anchor if there is room, otherwise above the editor. With bounds 800 by 480, a panel
// 320 by 250 and an anchor at (700, 400) of height 40, 402 + 250 passes 480, so y becomes 108, and
// x is pulled back from 700 to 480. The closing qMax calls win over all else: a panel too large
// for the bounds starts at their top left and may then cover the editor.
QPoint InputContext::panelPosition(const QPoint &anchor, int anchorHeight, const QSize &panelSize, const QRect &bounds)
{
    int y = anchor.y() + 2;
    if (y + panelSize.height() > bounds.top() + bounds.height())
        y = anchor.y() + 2 - panelSize.height() - anchorHeight - 4;
    y = qMax(y, bounds.top());
    int x = anchor.x();
    if (x + panelSize.width() > bounds.left() + bounds.width())
        x = bounds.left() + bounds.width() - panelSize.width();
    x = qMax(x, bounds.left());
    return QPoint(x, y);
}

// The lower limit is applied last, so a panel larger than the bounds is aligned to their top left
// corner. A panel 400 wide at x 500 in bounds from 0 to 800 moves to x 400.
QPoint InputContext::keptInside(const QPoint &at, const QSize &panelSize, const QRect &bounds)
{
    const int x = qMax(bounds.left(), qMin(at.x(), bounds.left() + bounds.width() - panelSize.width()));
    const int y = qMax(bounds.top(), qMin(at.y(), bounds.top() + bounds.height() - panelSize.height()));
    return QPoint(x, y);
}

// Changes the place only if it overlaps the editor. The right side is tried first, then the left,
// with the panel centred on the editor's height and kept within the bounds. An editor at x 100,
// 200 wide, puts a panel 300 wide at x 302 when the bounds reach 800. If neither side has room,
// the overlapping place is returned unchanged.
QPoint InputContext::besideEditor(const QRect &editor, const QSize &panelSize, const QRect &bounds, const QPoint &at)
{
    if (!QRect(at, panelSize).intersects(editor))
        return at;
    const int y = qMax(bounds.top(), qMin(editor.center().y() - panelSize.height() / 2,
                                          bounds.top() + bounds.height() - panelSize.height()));
    const int right = editor.left() + editor.width() + 2;
    if (right + panelSize.width() <= bounds.left() + bounds.width())
        return QPoint(right, y);
    const int left = editor.left() - 2 - panelSize.width();
    if (left >= bounds.left())
        return QPoint(left, y);
    return at;
}

void InputContext::slot_updatePosition()
{
    if (m_currentPanel && m_currentPanel->isVisible())
        updatePosition(false);
}

void InputContext::slot_panelHidden()
{
    auto *panel = qobject_cast<BaseInputPanel *>(sender());
    const bool anyShown = (m_numberPanel && m_numberPanel->isVisible()) || (m_stringPanel && m_stringPanel->isVisible());
    if (!anyShown && QCoreApplication::instance())
        qApp->removeEventFilter(this);
    // The opening time, the refusal text and the hold on the entry belong to the opening as a
    // whole, so they end only when neither panel is visible.
    if (!anyShown) {
        m_openedSince.invalidate();
        endRefusal();
        holdEntry(m_openedEditor, false);
    }
    // Out of the panel's own hide: the host lets go of it from the event loop.
    QPointer<BaseInputPanel> guard(panel);
    QTimer::singleShot(0, this, [this, guard] {
        // Asked again because the panel may have been reopened or deleted before the event loop
        // gets here.
        if (guard && !guard->isVisible())
            m_host->panelHidden(guard);
    });
}

// Both points are in host coordinates, so their difference is the press relative to the editor's
// top left. It holds only while m_editorRect describes the current editor, that is after
// resolveEditor.
QPoint InputContext::pressInEditor() const
{
    return m_host->fromGlobal(PressPosition::lastGlobal()).toPoint() - m_editorRect.topLeft();
}

// The caret goes to the press recorded last; handlePress records it before calling here.
void InputContext::setEditorPos(const QPoint &)
{
    QWidget *focus = m_focusWidget;
    if (!focus)
        return;
    const QPoint p = pressInEditor();
    QGraphicsView *view = asView(focus);
    if (!view) {
        moveCaret(focus, p);
        return;
    }
    QGraphicsItem *item = view->scene() ? view->scene()->focusItem() : nullptr;
    if (!item)
        return;
    if (item->type() == QGraphicsProxyWidget::Type) {
        auto *proxy = static_cast<QGraphicsProxyWidget *>(item);
        if (proxy->widget())
            moveCaret(proxy->widget()->focusWidget(), p);
        return;
    }
    invoke(item->toGraphicsObject(), "slot_setCursorPosition");
    mirrorSelection();
}

// Finds the editor as resolveEditor does: the focus widget itself, the widget focused inside a
// proxy, or the focused item. The flag is needed because the text alone is ambiguous: true with an
// empty string is an emptied double spin box, false is some other editor.
QPair<bool, QString> InputContext::VAL_QDoubleSpinBox() const
{
    QWidget *focus = m_focusWidget;
    QObject *editor = focus;
    if (QGraphicsView *view = asView(focus)) {
        QGraphicsItem *item = view->scene() ? view->scene()->focusItem() : nullptr;
        editor = nullptr;
        if (item && item->type() == QGraphicsProxyWidget::Type) {
            auto *proxy = static_cast<QGraphicsProxyWidget *>(item);
            editor = proxy->widget() ? editorWidget(proxy->widget()->focusWidget()) : nullptr;
        } else if (item) {
            editor = item->toGraphicsObject();
        }
    }
    if (editor && editor->inherits("QDoubleSpinBox"))
        return qMakePair(true, editor->property("text").toString());
    return qMakePair(false, QString());
}

void InputContext::dealGraphicsViewNotSelectAll(QGraphicsView *view)
{
    QGraphicsItem *item = view && view->scene() ? view->scene()->focusItem() : nullptr;
    if (!item)
        return;
    if (item->type() == QGraphicsProxyWidget::Type) {
        auto *proxy = static_cast<QGraphicsProxyWidget *>(item);
        if (auto *line = qobject_cast<QLineEdit *>(proxy->widget() ? proxy->widget()->focusWidget() : nullptr))
            dealLineEditNotSelectAll(line);
        return;
    }
    invoke(item->toGraphicsObject(), "slot_selectNotAll");
}

// Opening selects the whole entry, and Backspace on a selection would delete all of it. With the
// selection dropped, Backspace takes a single character.
void InputContext::dealLineEditNotSelectAll(QLineEdit *edit)
{
    if (!edit)
        return;
    moveCaret(edit, pressInEditor());
    edit->deselect();
}

void InputContext::dealGraphicsViewKeyMinus(QGraphicsView *view)
{
    QGraphicsItem *item = view && view->scene() ? view->scene()->focusItem() : nullptr;
    if (item)
        invoke(item->toGraphicsObject(), "slot_minus");
}

void InputContext::slot_sendCharacter(QChar character)
{
    // The slots invoked, the clear signal and the key events below may all lead to the widget's
    // destruction. The guarded pointer turns null then, so it is tested again after each of those
    // steps.
    QPointer<QWidget> target = m_focusWidget;
    if (!target)
        return;
    const bool fromStringPanel = sender() && sender() == m_stringPanel;
    const int code = character.unicode();
    // Every key but Enter and Escape edits: whether it changed the entry
    // tells a refused key (and an entry not yet written) apart.
    const bool edits = code != 13 && code != 27;
    const EntryKeys::State before = edits ? EntryKeys::stateOf(target) : EntryKeys::State();
    // Digits, uppercase letters and '-' have the same value in Qt::Key as in Unicode ('5' is 53,
    // Qt::Key_5), so the code serves as the key. Backspace, Enter and Escape do not, and the
    // switch replaces them.
    int key = code;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text(character);
    QGraphicsView *view = asView(target);
    switch (code) {
    case 8:
        if (view)
            dealGraphicsViewNotSelectAll(view);
        else
            dealLineEditNotSelectAll(qobject_cast<QLineEdit *>(target));
        key = Qt::Key_Backspace;
        break;
    case 13:
        key = Qt::Key_Enter;
        modifiers = Qt::GroupSwitchModifier;
        break;
    case 27:
        key = Qt::Key_Escape;
        modifiers = Qt::GroupSwitchModifier;
        break;
    case 127:
        if (fromStringPanel)
            text.clear();
        // Reaches the editor's clear() slot if watchEditor found one. The key event still follows,
        // from the text panel without any text.
        emit clear();
        break;
    case 45:
        // The item's slot_minus runs first, and the key event carrying "-" is sent after it.
        if (view)
            dealGraphicsViewKeyMinus(view);
        text = QStringLiteral("-");
        break;
    default:
        break;
    }
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, false, 1);
    // Marks the event in flight so that eventFilter lets it through by its address. Without the
    // mark the filter would hand the key back to the panel, which could send it again. The events
    // live on the stack, so the mark must be cleared once both have been delivered.
    m_sentKey = &press;
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), false, 1);
        m_sentKey = &release;
        QCoreApplication::sendEvent(target, &release);
    }
    m_sentKey = nullptr;
    syncSpinBox(code);
    if (code == 13 || code == 27) {
        // Written, or left on purpose: nothing is pending any more.
        m_entryTyped = false;
        endRefusal();
    } else if (target) {
        // Backspace and clear always act; only a character can be refused.
        const bool changed = EntryKeys::stateOf(target) != before;
        // A '.' sent to a whole-number spin box showing 5 leaves text, selection and caret as they
        // were, and is therefore reported as refused.
        noteKeyTaken(changed || !isContentKey(code), code == '-' ? QStringLiteral("+/-") : QString(character));
    }
    mirrorSelection();
}

// A key that was taken makes the entry pending and withdraws an earlier question, so the next tap
// outside asks again. It also removes the message of a former refusal.
void InputContext::noteKeyTaken(bool changed, const QString &key)
{
    if (!changed) {
        refuse(key);
        return;
    }
    m_entryTyped = true;
    m_dropAsked = false;
    endRefusal();
}

// True holds the panel open for one more tap. The first tap outside a typed but unwritten entry
// shows the message and sets m_dropAsked; the second finds it set, gets false, and handlePress
// goes on to send Escape.
bool InputContext::asksBeforeDrop()
{
    // A widget editor holds what was typed itself (its page writes it); a
    // screen item writes on Enter only.
    if (!m_entryTyped || m_dropAsked || !m_openedEditor || m_openedEditor->isWidgetType() || !m_currentPanel)
        return false;
    m_dropAsked = true;
    m_currentPanel->showRefusal(tr("Enter: write\nTap again: drop"));
    return true;
}

void InputContext::holdEntry(QObject *editor, bool held)
{
    // The property is checked first because setProperty() would otherwise add a dynamic one to the
    // object. Null and widget editors are passed over, so callers need no test of their own.
    if (editor && !editor->isWidgetType() && editor->metaObject()->indexOfProperty("keypadEntry") >= 0)
        editor->setProperty("keypadEntry", held);
}

bool InputContext::isContentKey(int code)
{
    // Backspace on an empty entry changes nothing, yet it must not be reported as refused.
    return code != 8 && code != 13 && code != 27 && code != 127;
}

void InputContext::slot_keyRefused(QChar character)
{
    if (m_focusWidget)
        refuse(character == QLatin1Char('-') ? QStringLiteral("+/-") : QString(character));
}

void InputContext::refuse(const QString &key)
{
    if (m_currentPanel)
        m_currentPanel->showRefusal(refusalText(key));
}

void InputContext::endRefusal()
{
    // Both panels are cleared, since the message may stand on the one that is no longer current.
    for (BaseInputPanel *panel : {static_cast<BaseInputPanel *>(m_numberPanel), static_cast<BaseInputPanel *>(m_stringPanel)}) {
        if (panel)
            panel->showRefusal(QString());
    }
}

// The first line names the key, the second the first rule found: the spin box's range, then the
// text panel's tip, then the length limit. A line edit with maxLength 8 and eight characters,
// without a tip, adds "At most 8 characters".
QString InputContext::refusalText(const QString &key) const
{
    const QString refused = tr("Not accepted: %1").arg(key);
    QString rule = EntryKeys::ruleOf(m_openedEditor);
    // The number panel shows the hint above its line already.
    if (rule.isEmpty() && m_currentPanel && m_currentPanel != m_numberPanel)
        rule = m_currentPanel->tipText();
    const auto *line = qobject_cast<const QLineEdit *>(m_openedEditor.data());
    if (rule.isEmpty() && line && line->text().length() >= line->maxLength())
        rule = tr("At most %1 characters").arg(line->maxLength());
    // Keeps a tip of several lines on the one line the rule has in the message.
    rule.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return rule.isEmpty() ? refused : refused + QLatin1Char('\n') + rule;
}

// Copies the editor's selection into the panel's line, and must run after the line's text is up to
// date. Nothing selected and everything selected are settled with one query; only a partial
// selection needs the full state.
void InputContext::mirrorSelection()
{
    BaseInputPanel *panel = m_currentPanel;
    if (!panel || !m_focusWidget)
        return;
    InputLine *line = panel->inputLine();
    // Most keys leave nothing selected: one question, and no selection drawn.
    const QString selection = m_focusWidget->inputMethodQuery(Qt::ImCurrentSelection).toString();
    if (selection.isEmpty() || selection == line->text()) {
        if (line->hasSelectedText())
            line->deselect();
        line->showWhollySelected(!selection.isEmpty());
        return;
    }
    line->showWhollySelected(false);
    const EntryKeys::State state = EntryKeys::stateOf(m_focusWidget);
    // Positions in one text mean nothing in another, so while the two differ no partial selection
    // is drawn.
    if (state.text != line->text()) {
        line->deselect();
        return;
    }
    const int anchor = m_focusWidget->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    // A selection may run backwards, so it starts at the smaller end. With "12345", anchor 4 and
    // caret 1, it starts at 1 and covers 3 characters. The qMax covers a caret of -1, reported
    // when the editor knows none.
    line->setSelection(qMax(0, qMin(anchor, state.caret)), selection.length());
}

void InputContext::syncSpinBox(int code)
{
    BaseInputPanel *panel = m_currentPanel;
    if (!panel || !m_focusWidget)
        return;
    const QPair<bool, QString> doubleSpin = VAL_QDoubleSpinBox();
    // '.' and '0' can change the text of a double spin box and not its value, as from "5" to
    // "5.0", so after these keys, Backspace and clear the line is compared with the text shown.
    if (doubleSpin.first && (code == 8 || code == '.' || code == '0' || code == 127)) {
        if (doubleSpin.second != panel->inputLine()->text()) {
            panel->inputLine()->setText(doubleSpin.second);
        } else if (code == 8 && doubleSpin.second.isEmpty()) {
            panel->inputLine()->setText(QString());
            emit clear();
        }
    }
    // Tested again because the clear signal above may have cost the focus widget its life.
    if (m_focusWidget && m_focusWidget->inherits("QSpinBox")) {
        const QString text = m_focusWidget->property("text").toString();
        // An integer spin box emptied by Backspace, or sent the clear key, empties the line and is
        // told to clear. Otherwise a text of a single character is copied over, which covers the
        // first digit of a new entry.
        if ((code == 8 && text.isEmpty()) || code == 127) {
            panel->inputLine()->setText(QString());
            emit clear();
        } else if (text.length() == 1) {
            panel->inputLine()->setText(text);
        }
    }
}

void InputContext::slot_sendText(const QString &text)
{
    QPointer<QWidget> target = m_focusWidget;
    if (!target)
        return;
    const EntryKeys::State before = EntryKeys::stateOf(target);
    QInputMethodEvent commit;
    // A commit delivers the whole text in one event, whatever its length. The two zeros ask for no
    // replacement of characters around the caret.
    commit.setCommitString(text, 0, 0);
    QCoreApplication::sendEvent(target, &commit);
    if (target)
        noteKeyTaken(EntryKeys::stateOf(target) != before, text);
    mirrorSelection();
}

// The editor's text is the one that counts and the line follows it. The selection is mirrored
// afterwards, since its positions refer to the new text.
void InputContext::slot_currentTextChanged(const QString &text)
{
    if (m_currentPanel)
        m_currentPanel->inputLine()->setText(text);
    mirrorSelection();
}

void InputContext::slot_oldObjectDelete()
{
    m_watchedEditor = nullptr;
}

// Returns true to swallow the press. In order: a modal box over the editor closes the panel and
// gets its press; the second tap of an opening double tap is swallowed; a press on the panel goes
// through; one on the editor moves the caret; any other asks about a pending entry, or sends
// Escape and closes the panel.
bool InputContext::handlePress(QObject *watched, QEvent *event)
{
    // Recorded ahead of every early return, since the next opening and the caret moves read the
    // last press.
    PressPosition::record(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    BaseInputPanel *panel = m_currentPanel;
    if (!panel || !panel->isVisible())
        return false;
    // A window sees a spontaneous press before Qt moves the focus for it:
    // a press outside must be taken there, as a popup would take it.
    if (!widget && !watched->isWindowType())
        return false;
    const bool inPanel = widget && (widget == panel || panel->isAncestorOf(widget));
    // A box that came up over the editor (the answer to its Enter) takes its
    // own presses; the panel behind it is done.
    if (QWidget *modal = modalOverEditor()) {
        // The press may be seen first by the native window, which is no widget, so it is compared
        // with the box's window handle there.
        const bool onModal = widget ? widget->window() == modal : watched == modal->windowHandle();
        if (onModal && !inPanel) {
            panel->hide();
            return false;
        }
    }
    QPoint at = m_host->fromGlobal(globalOf(event)).toPoint();
    // A widget inside a panel held in a scene knows no screen place of its own:
    // its press is placed by the panel's place in the host.
    if (inPanel && m_host->holds(panel) && event->type() != QEvent::TouchBegin)
        at = m_host->panelRect(panel).topLeft()
            + widget->mapTo(panel, static_cast<const QMouseEvent *>(event)->pos());
    // A press on a scene host's view that lies on the panel reaches it through its proxy.
    const bool onPanel = inPanel || (m_host->holds(panel) && m_host->panelRect(panel).contains(at));
    // Where the screen left no room beside the editor the panel covers it: the
    // second tap of the double tap that opened it lands on a key there. It is
    // the finger's on the editor, never a key's.
    // A key tapped at once elsewhere on the panel is a key.
    if (onPanel && m_editorRect.contains(at) && m_openedSince.isValid()
        && m_openedSince.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (at - m_openedAt).manhattanLength() <= kDoubleTapReach)
        return true;
    if (onPanel)
        return false;
    if (m_editorRect.contains(at)) {
        setEditorPos(at);
        return true;
    }
    if (asksBeforeDrop())
        return true;
    // The signal reaches slot_sendCharacter before emit returns, so the flag covers exactly the
    // delivery of this Escape. eventFilter reads it to keep the key from the editor's ancestors,
    // whereas an Escape tapped on the panel does reach them.
    m_escapeByTap = true;
    emit panel->characterGenerated(QChar(27));
    m_escapeByTap = false;
    if (panel)
        panel->hide();
    return true;
}

// A modal dialog that contains the editor is the active modal widget too, but it equals
// m_openedWindow and so does not count as lying over it.
QWidget *InputContext::modalOverEditor() const
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return nullptr;
    // The window the editor was in when the panel opened: the focus moves to the box.
    return m_openedWindow && m_openedWindow != modal ? modal : nullptr;
}

QWidget *InputContext::editorWindow(QObject *editor) const
{
    if (auto *widget = qobject_cast<QWidget *>(editor))
        return widget->window();
    // A graphics item has no window of its own, so the window of the focused view stands for it.
    return m_focusWidget ? m_focusWidget->window() : nullptr;
}

bool InputContext::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        return handlePress(watched, event);
    case QEvent::KeyPress: {
        BaseInputPanel *panel = m_currentPanel;
        auto *widget = qobject_cast<QWidget *>(watched);
        // The Escape of a tap outside closes the editing only: passed on to the
        // editor's parents it would also cancel the dialog the operator tapped.
        // A proxied editor's own parents (a dialog in the supervisor's screen)
        // are no ancestors of the view that has the focus, and count too.
        const auto *editor = qobject_cast<QWidget *>(m_watchedEditor.data());
        if (event == m_sentKey && m_escapeByTap && widget && m_focusWidget && widget != m_focusWidget
            && (widget->isAncestorOf(m_focusWidget) || (editor && widget != editor && widget->isAncestorOf(editor))))
            return true;
        // Keys sent by slot_sendCharacter pass untouched, as do keys that arrive while no panel is
        // shown or that are addressed to something other than a widget.
        if (event == m_sentKey || !panel || !panel->isVisible() || !widget)
            return false;
        // A box over the editor gets its keys (Return answers it).
        if (modalOverEditor())
            return false;
        if (widget == panel || panel->isAncestorOf(widget))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape closes the panel but is not swallowed, so the editor still receives it.
        if (key->key() == Qt::Key_Escape) {
            panel->hide();
            return false;
        }
        // Other keys of a real keyboard are typed through the panel instead of reaching the editor
        // directly; what the panel then generates takes the same path as its own keys, with the
        // same check for refusals.
        panel->typeKey(key);
        return true;
    }
    default:
        return false;
    }
}
