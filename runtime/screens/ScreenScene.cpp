/*
 * Holds the items of one screen and stands between the operator and Qt's own scene handling. A
 * mouse press is first matched to an item, may be swallowed or recorded through addRecord, and
 * then goes on to QGraphicsScene. Language changes go through retranslateItems(), which relies on
 * a table of original text keys shared by all scenes. The loaded and cleared signals start and
 * stop the auto-hide timer, whose timeout emits aboutToHide. Bursts of item repaints are merged
 * into one update of the whole scene.
 */
#include "ScreenScene.h"

#include <QKeyEvent>

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ItemType.h"
#include "TextField.h"
#include "UserModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QHash>
#include <QTimer>

namespace {

// The keys each translated item had before its first translation, by property.
using TextKeys = QHash<QByteArray, QString>;

// The table is keyed by bare object address, so an entry has to go when its object is destroyed;
// otherwise a new object at the same address would inherit foreign keys.
QHash<const QObject *, TextKeys> &itemTextKeys()
{
    static QHash<const QObject *, TextKeys> keys;
    return keys;
}

// Ties a hosted widget's class to the way its button presses are named. The class name also serves
// as the translation context.
struct ViewContext
{
    const char *viewClass;
    const char *fixedAction;   // translated in the view's own context; null: the button's name
};

// Past this many item repaints in one pass the views would repaint the
// rectangles' common bounds anyway (SmartViewportUpdate's threshold).
constexpr int kWholeSceneUpdates = 50;
// Past this many the views' union of the rectangles costs more than painting.
constexpr int kManyItemUpdates = 500;

// Hosted view widgets whose button presses are recorded under their own names.

constexpr ViewContext kHostedViews[] = {
    { "OperationRecordView", "Search" }, { "RecipeView", nullptr }, { "DataView", nullptr },
    { "FileBrowserView", nullptr },      { "RemoteDBView", nullptr }, { "AlarmQueryView", "Search" },
};
// View items whose buttons are recorded under their own names.
constexpr const char *kViewItems[] = { "AlarmView", "TrendView", "XYCurve", "ReportView" };

// Qt returns the source text when there is no translation. renameByControl() and translatedText()
// detect a missing translation by that.
QString translate(const char *context, const QString &text)
{
    return QCoreApplication::translate(context, text.toUtf8().constData());
}

// The component text "<control>/<action>" when the control name has a translation.
void renameByControl(const char *context, int itemId, const QString &action, QString *component)
{
    // For item 42 the key is "42_controlName". If it comes back untranslated, the component keeps
    // the object names it had; if it translates to "Recipes", the action "Save" gives
    // "Recipes/Save".
    const QString control = translate(context, QStringLiteral("%1_controlName").arg(itemId));
    if (!control.isEmpty() && !control.contains(QLatin1String("_controlName")))
        *component = QStringLiteral("%1/%2").arg(control, action);
}

const char *buttonActionContext(const char *viewClass, const QString &buttonName)
{
    static const QStringList tableMoves{ "tableUp", "tableDown", "tableLeft", "tableRight" };
    // The table move buttons of a trend view have their texts in a context of their own; its other
    // buttons share "Chart" with the XY curve.
    if (qstrcmp(viewClass, "TrendView") == 0)
        return tableMoves.contains(buttonName) ? "moveElement" : "Chart";
    if (qstrcmp(viewClass, "XYCurve") == 0)
        return "Chart";
    return viewClass;
}

// Text properties of an item kind that hold translation keys.
QList<QByteArray> translatedProperties(const QGraphicsItem *item, const QObject *object)
{
    switch (item->type()) {
    case ItemType::user(ItemType::TextField):
    case ItemType::user(ItemType::Meter):
        return { "text" };
    case ItemType::user(ItemType::PushButton):
        // A button in this mode has no single text to translate; retranslateItems() has it rebuild
        // its text list instead.
        if (object->property("buttonMode").toInt() == 1)
            return {};
        return { "text", "onText" };
    case ItemType::user(ItemType::Gauge):
        return { "label", "unitLabel" };
    default:
        return {};
    }
}

// Kinds that retranslateItems() passes over before it looks at their properties or calls any
// update method.
bool isUntranslatedKind(int type)
{
    switch (type) {
    case ItemType::user(ItemType::Line):
    case ItemType::user(ItemType::Polygon):
    case ItemType::user(ItemType::Ellipse):
    case ItemType::user(ItemType::Rect):
    case ItemType::user(ItemType::Canvas):
    case ItemType::user(ItemType::Table):
        return true;
    default:
        return false;
    }
}

void sendLanguageChange(QObject *receiver)
{
    // sendEvent() delivers before it returns, so the event can live on the stack.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(receiver, &change);
}

// Gives null for a null item, for an item that is not a proxy and for a proxy without a widget, so
// callers need one check.
QWidget *hostedWidget(QGraphicsItem *item)
{
    return item && item->type() == QGraphicsProxyWidget::Type ? static_cast<QGraphicsProxyWidget *>(item)->widget()
                                                                : nullptr;
}

} // namespace

ScreenScene::ScreenScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setBackgroundBrush(QColor(240, 240, 240));
    connect(this, &ScreenScene::loaded, this, &ScreenScene::slot_loaded);
    connect(this, &ScreenScene::cleared, this, &ScreenScene::slot_cleared);
}

ScreenScene::~ScreenScene() = default;

// QGraphicsScene::addItem() is not virtual: the item is counted only when the call is made through
// a ScreenScene.
void ScreenScene::addItem(QGraphicsItem *item)
{
    ++m_itemCount;
    QGraphicsScene::addItem(item);
}

void ScreenScene::noteItemUpdate(const QRectF &area)
{
    // Every item repaint adds the item's rectangle to each view's dirty
    // region, a union whose cost grows with the square of the rectangles: a
    // tag that recolours a whole screen, or its blinking, would spend more on
    // it than on painting. One update of the whole scene makes the views skip
    // it. Where the repaints keep to a part of the scene (a block of running
    // texts, a column of clocks) the whole scene would cost more than the
    // union: every other item painted again with them.
    if (m_itemUpdates++ == 0) {
        // The first repaint of a burst queues the reset. It runs once control is back in the event
        // loop, so the counters cover the repaints made in one go. With the scene as context, the
        // call is dropped if the scene is destroyed first.
        QMetaObject::invokeMethod(this, [this] {
            m_itemUpdates = 0;
            m_itemUpdateBounds = QRectF();
            m_wholeSceneUpdated = false;
        }, Qt::QueuedConnection);
    }
    // The whole scene is already marked for painting, so further rectangles in this pass add
    // nothing.
    if (m_wholeSceneUpdated)
        return;
    // This is a bounding rectangle, not a sum of areas: two small items in opposite corners count
    // as the whole scene.
    m_itemUpdateBounds |= area;
    const QRectF scene = sceneRect();
    const QRectF covered = m_itemUpdateBounds.intersected(scene);
    // True from two thirds of the scene on, written without a division. In a scene of 1280 by 800,
    // bounds of 1000 by 700 pass (2,100,000 against 2,048,000), while 600 by 800 do not
    // (1,440,000) and wait for the higher count.
    const bool mostOfTheScene = 3 * covered.width() * covered.height() >= 2 * scene.width() * scene.height();
    if ((m_itemUpdates >= kWholeSceneUpdates && mostOfTheScene) || m_itemUpdates >= kManyItemUpdates) {
        m_wholeSceneUpdated = true;
        update();
    }
}

void ScreenScene::setIsVisible(bool visible)
{
    m_isVisible = visible;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (item->type() == QGraphicsProxyWidget::Type) {
            QWidget *widget = hostedWidget(item);
            // Asks for a declared property first, since setProperty() would otherwise add a
            // dynamic one to a widget that has no use for it.
            if (widget && widget->metaObject()->indexOfProperty("display") >= 0)
                widget->setProperty("display", visible);
        } else if (item->type() == QGraphicsWidget::Type) {
            auto *widgetItem = static_cast<QGraphicsWidget *>(item);
            if (widgetItem->inherits("TrendView"))
                widgetItem->setProperty("display", visible);
        } else if (item->type() == ItemType::user(ItemType::ReportView)) {
            if (QGraphicsObject *object = item->toGraphicsObject())
                object->setProperty("display", visible);
        }
    }
}

void ScreenScene::setIsTransparent(bool on)
{
    m_isTransparent = on;
    // An empty brush paints no background, which leaves what lies behind the scene visible.
    if (on)
        setBackgroundBrush(QBrush());
}

void ScreenScene::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

// Zero means no auto-hide. The timer is created once and not started here; a new number of seconds
// counts from the next loaded signal. It is not single-shot, so aboutToHide repeats until
// slot_cleared() stops it.
void ScreenScene::setAutoHide(int seconds)
{
    m_autoHide = seconds;
    if (seconds != 0 && !m_autoHideTimer) {
        m_autoHideTimer = new QTimer(this);
        connect(m_autoHideTimer, &QTimer::timeout, this, &ScreenScene::aboutToHide);
    }
}

// The bytes are kept as they came, next to the decoded map that languageFont() looks fonts up in.
void ScreenScene::setI18nFonts(const QByteArray &bytes)
{
    m_i18nFonts = bytes;
    m_fontMap = ItemSupport::decodeFonts(bytes);
}

void ScreenScene::slot_loaded()
{
    // The setting is in seconds and the timer in milliseconds, so 5 becomes 5000. Starting a
    // running timer begins its interval again.
    if (m_autoHide != 0 && m_autoHideTimer)
        m_autoHideTimer->start(m_autoHide * 1000);
}

void ScreenScene::slot_cleared()
{
    if (m_autoHide != 0 && m_autoHideTimer)
        m_autoHideTimer->stop();
}

QFont ScreenScene::languageFont() const
{
    // A scene without fonts of its own uses the global font of the language. A scene that has
    // some, but none for the current language, gets the application's default font.
    if (m_fontMap.isEmpty())
        return HMIMetaInfo::currentI18nFont();
    return m_fontMap.value(HMIMetaInfo::currentI18n(), QFont());
}

QString ScreenScene::translatedText(const QString &key)
{
    const QString text = translate("ScreenScene", key);
    // An untranslated key gives an empty text, so that a raw key such as "42_text" does not appear
    // on the screen.
    return text == key ? QString() : text;
}

void ScreenScene::setTranslatedProperty(QObject *item, const char *property, const QString &key)
{
    // An empty key leaves the property alone, unlike a key without a translation, which empties
    // it.
    if (!item || key.isEmpty())
        return;
    item->setProperty(property, translatedText(key));
}

// Forgets the keys for the items of all scenes. The next translation takes whatever an item's
// properties hold as its keys, so items that live on must hold keys again by then, not translated
// texts.
void ScreenScene::clearItemTextKeys()
{
    itemTextKeys().clear();
}

void ScreenScene::retranslateItems(const QList<QGraphicsItem *> &list)
{
    QHash<const QObject *, TextKeys> &table = itemTextKeys();
    for (QGraphicsItem *item : list) {
        // Plain items have no properties to translate and are skipped.
        QGraphicsObject *object = item->toGraphicsObject();
        if (!object || isUntranslatedKind(item->type()))
            continue;
        const QList<QByteArray> properties = translatedProperties(item, object);
        if (!properties.isEmpty()) {
            // On the first pass the properties still hold keys, and setting the translation
            // overwrites them. The table keeps "42_text" after the item shows "Start", so the next
            // language starts from the key again.
            auto entry = table.find(object);
            if (entry == table.end()) {
                TextKeys keys;
                for (const QByteArray &name : properties)
                    keys.insert(name, object->property(name.constData()).toString());
                entry = table.insert(object, keys);
                // The lambda uses the address only to find the entry; it must not touch the
                // object, which is being destroyed.
                connect(object, &QObject::destroyed, [object] { itemTextKeys().remove(object); });
            }
            for (const QByteArray &name : properties)
                setTranslatedProperty(object, name.constData(), entry.value().value(name));
        }
        // Kinds that translate themselves are reached by name, so that they
        // plug in without the scene knowing their classes.
        switch (item->type()) {
        case ItemType::user(ItemType::TextField):
            // Comes after the new text is set, as the old measurements belong to the old text.
            static_cast<TextField *>(object)->resetTextMetrics();
            break;
        case ItemType::user(ItemType::PushButton):
            if (object->property("buttonMode").toInt() == 1)
                QMetaObject::invokeMethod(object, "updateTextList");
            break;
        case ItemType::user(ItemType::SymbolicIOField):
            QMetaObject::invokeMethod(object, "updateEntryTexts");
            break;
        case QGraphicsWidget::Type:
            sendLanguageChange(object);
            break;
        case QGraphicsProxyWidget::Type:
            // The language event goes to the widget inside the proxy, not to the proxy.
            if (QWidget *widget = hostedWidget(item))
                sendLanguageChange(widget);
            break;
        case ItemType::user(ItemType::ReportView):
            QMetaObject::invokeMethod(object, "changeLanguage");
            break;
        default:
            if (object->inherits("BitIndicator"))
                QMetaObject::invokeMethod(object, "retranslate");
            else if (object->inherits("AlarmBar"))
                QMetaObject::invokeMethod(object, "slot_repaintText");
            break;
        }
    }
}

bool ScreenScene::event(QEvent *event)
{
    // QGraphicsScene takes Tab and Backtab in event() with its own order.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Called directly and reported as handled, so that Qt's own focus order does not see
            // the key.
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    // An activated window puts the focus on the screen's default item; a negative id means that
    // none is set.
    if (event->type() == QEvent::WindowActivate && m_defaultFocusItemId >= 0 && m_defaultFocusItem)
        setFocusItem(m_defaultFocusItem, Qt::OtherFocusReason);
    return QGraphicsScene::event(event);
}

// Decides what happens to a press on a hosted widget. Default passes it on without a record,
// Swallow stops it, and Record passes it on and records it if a component was named.
ScreenScene::PressOutcome ScreenScene::componentOfHostedPress(QGraphicsItem *item, const QPointF &scenePos,
                                                              QString *component) const
{
    QWidget *widget = hostedWidget(item);
    if (widget && widget->inherits("QTableView"))
        return PressOutcome::Default;
    // The proxy's local coordinates are those of its widget, so the mapped point can be given to
    // childAt(). A press on the bare widget between its children finds none and is swallowed.
    QWidget *child = widget ? widget->childAt(item->mapFromScene(scenePos).toPoint()) : nullptr;
    if (!child)
        return PressOutcome::Swallow;
    if (HMIMetaInfo::operationRecordEnabled() && child->inherits("QPushButton")) {
        // With its search records switched off, this view's buttons still work but leave no
        // record.
        if (widget->inherits("OperationRecordView") && !widget->property("searchRecordEnabled").toBool())
            return PressOutcome::Default;
        *component = QStringLiteral("%1/%2/%3").arg(objectName(), widget->objectName(), child->objectName());
        for (const ViewContext &view : kHostedViews) {
            if (!widget->inherits(view.viewClass))
                continue;
            // A view with a fixed action records that word whichever button was pressed; the
            // others record the button's own name, translated.
            const QString action = translate(view.viewClass, view.fixedAction ? QString::fromLatin1(view.fixedAction)
                                                                              : child->objectName());
            renameByControl(view.viewClass, item->data(0).toInt(), action, component);
            break;
        }
    }
    // A direct child that takes no focus, such as a plain label, counts as background. The test
    // comes after the naming, but a swallowed press is not recorded, since the caller returns
    // first.
    if (child->focusPolicy() == Qt::NoFocus && child->parentWidget() == widget)
        return PressOutcome::Swallow;
    return PressOutcome::Record;
}

// Names a button that is a scene item as screen, top-level item and button. An item without a
// parent is its own top level. For the listed views a translated control name replaces the whole
// path.
QString ScreenScene::componentOfButtonPress(QGraphicsItem *item) const
{
    QGraphicsItem *ancestor = item->topLevelItem();
    const QGraphicsObject *ancestorObject = ancestor->toGraphicsObject();
    const QGraphicsObject *button = item->toGraphicsObject();
    const QString buttonName = button ? button->objectName() : QString();
    QString component = QStringLiteral("%1/%2/%3")
                            .arg(objectName(), ancestorObject ? ancestorObject->objectName() : QString(), buttonName);
    if (!ancestorObject)
        return component;
    for (const char *viewClass : kViewItems) {
        if (!ancestorObject->inherits(viewClass))
            continue;
        const QString action = translate(buttonActionContext(viewClass, buttonName), buttonName);
        renameByControl(viewClass, ancestor->data(0).toInt(), action, &component);
        break;
    }
    return component;
}

void ScreenScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const QList<QGraphicsView *> shownIn = views();
    // Activates the first view that shows the scene and is not a saver view, so that key input
    // follows the press.
    for (QGraphicsView *view : shownIn) {
        if (!view->inherits("SaverView")) {
            QApplication::setActiveWindow(view);
            break;
        }
    }
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    QString component;
    const bool recording = HMIMetaInfo::operationRecordEnabled();
    if (item && item->type() == QGraphicsProxyWidget::Type) {
        const PressOutcome outcome = componentOfHostedPress(item, event->scenePos(), &component);
        // Returns without calling the base class, so the press neither reaches the widget nor
        // moves the focus.
        if (outcome == PressOutcome::Swallow)
            return;
        if (outcome == PressOutcome::Default) {
            QGraphicsScene::mousePressEvent(event);
            return;
        }
    } else if (item && recording && item->type() == ItemType::user(ItemType::ButtonItem)) {
        component = componentOfButtonPress(item);
    }
    if (recording && !component.isEmpty()) {
        // The record is made before the press is passed on, so it names the user logged in at that
        // moment even if the button changes the user. Date and time come from one reading and
        // cannot fall on different sides of midnight.
        const QDateTime now = QDateTime::currentDateTime();
        emit addRecord(OperationRecordItem{ userModel()->currentUserName(), component,
                                            now.date().toString(QStringLiteral("yyyy-MM-dd")),
                                            now.time().toString(QStringLiteral("hh:mm:ss")),
                                            QCoreApplication::translate("QObject", "clicked") });
    }
    QGraphicsScene::mousePressEvent(event);
}

// The same tests as in componentOfHostedPress(), without the naming. The two have to agree, or a
// double click would get through where a single press is swallowed.
bool ScreenScene::swallowsHostedPress(QGraphicsItem *item, const QPointF &scenePos) const
{
    QWidget *widget = hostedWidget(item);
    if (widget && widget->inherits("QTableView"))
        return false;
    QWidget *child = widget ? widget->childAt(item->mapFromScene(scenePos).toPoint()) : nullptr;
    return !child || (child->focusPolicy() == Qt::NoFocus && child->parentWidget() == widget);
}

void ScreenScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    // Qt sends a double click in place of the second press, so it needs the same filter. It leaves
    // no operation record.
    if (item && item->type() == QGraphicsProxyWidget::Type && swallowsHostedPress(item, event->scenePos()))
        return;
    QGraphicsScene::mouseDoubleClickEvent(event);
}
