/*
 * Walks the items of loaded screens to apply what comes from outside them: the user's rights, the
 * flash step, activation as screens come and go, and the question whether a screen may be left. It
 * also hands scripts their wrappers of items and screens, looked up by id and cached per script
 * engine. The walks go through a copy of the scene's item list and reach embedded widgets through
 * their proxy items. The script functions run on script threads, so they hold m_screenTablesLock
 * around the id tables and the wrapper caches.
 */
#include "MainWindow.h"

#include "AlarmView.h"
#include "AnimationItem.h"
#include "ItemType.h"
#include "QSSWidget.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "GuiCallRoad.h"
#include "ScriptCallGate.h"
#include "ScriptThread.h"
#include "ShapeItemAnimation.h"
#include "UserModel.h"
#include "VelScriptEngine.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

namespace {

// The item kinds whose screen-activation hook runs: they do something of
// their own while shown (input fields, shapes with a timed path...).
bool takesScreenActivation(int type)
{
    if (type == QGraphicsWidget::Type)
        return true;
    // The table holds offsets, and ItemType::user turns each into the number that type() reports.
    // A kind that is not listed is passed over by setScreenItemsActive, even if it is an
    // AnimationItem.
    static const ItemType::Offset kinds[] = { ItemType::PushButton, ItemType::LineEdit, ItemType::TextField,
                                 ItemType::SymbolicIOField, ItemType::Slider, ItemType::Rect,
                                 ItemType::Ellipse, ItemType::Polygon, ItemType::Bezier, ItemType::LedLight };
    for (ItemType::Offset kind : kinds) {
        if (type == ItemType::user(kind))
            return true;
    }
    return false;
}

// The engine of the script thread asking; null outside script threads.
QScriptEngine *callingEngine()
{
    auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
    return thread ? thread->engine() : nullptr;
}

} // namespace

// Shows or hides the items that tie their visibility to a right, by what the current user may do.
// Items without both properties, with right -1 or with authorizeVisible off are skipped, so they
// keep the visibility they had.
void MainWindow::applyAuthorizedVisibility(QGraphicsScene *scene)
{
    if (!scene)
        return;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        // The proxy must be recognised first: it is a graphics object itself, but the properties
        // sit on the widget inside it. Items that are no QObject at all give null and are skipped.
        QObject *object = item->type() == QGraphicsProxyWidget::Type
            ? static_cast<QObject *>(static_cast<QGraphicsProxyWidget *>(item)->widget())
            : static_cast<QObject *>(item->toGraphicsObject());
        if (!object)
            continue;
        const QMetaObject *meta = object->metaObject();
        // A missing property would read as an invalid value, and toInt() would make right 0 of it,
        // so the names are looked up before the values are read.
        if (meta->indexOfProperty("authorizationId") < 0 || meta->indexOfProperty("authorizeVisible") < 0)
            continue;
        const int right = object->property("authorizationId").toInt();
        if (right == -1 || !object->property("authorizeVisible").toBool())
            continue;
        // Set in both directions: an item hidden for one user comes back when a user with the
        // right follows. For a widget it is the proxy that is shown or hidden.
        item->setVisible(userModel()->checkAuthority(right, false));
    }
}

// Gives one flash step to each shape whose animation is flashing. Nothing here keeps time, so the
// pace of the flashing is the pace of the calls.
void MainWindow::flashScene(QGraphicsScene *scene)
{
    if (!scene)
        return;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        // QGraphicsItem is no QObject, hence the dynamic_cast; an item without an animation, or
        // with one of another class, ends as null and is skipped.
        auto *animated = dynamic_cast<AnimationItem *>(item);
        auto *animation = animated ? qobject_cast<ShapeItemAnimation *>(animated->animation()) : nullptr;
        if (animation && animation->isFlashing())
            animation->toggleFlash();
    }
}

// True only for screen 40000 or 40001, when it is a loaded popup of the project and holds an alarm
// view without alarms. A popup without an alarm view counts as not empty, because the result
// starts as false.
bool MainWindow::isAlarmPopupEmpty(int screenId) const
{
    if ((screenId != 40000 && screenId != 40001) || !m_project.popupScreenIds.contains(screenId))
        return false;
    const ScreenScene *scene = m_loadedScenes.value(screenId);
    if (!scene)
        return false;
    bool empty = false;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (const auto *view = dynamic_cast<const AlarmView *>(item))
            empty = !view->hasAlarms();
    }
    return empty;
}

// Tells the items of a scene that it is now shown or left. Embedded widgets get the flag through
// screenLeaveExtUpdate, which is called with true on entering as well; other items get it only if
// takesScreenActivation lists their kind.
void MainWindow::setScreenItemsActive(QGraphicsScene *scene, bool active)
{
    if (!scene)
        return;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        const int type = item->type();
        if (type == QGraphicsProxyWidget::Type) {
            if (auto *widget = qobject_cast<QSSWidget *>(static_cast<QGraphicsProxyWidget *>(item)->widget()))
                widget->screenLeaveExtUpdate(active);
        } else if (takesScreenActivation(type)) {
            // The type number alone does not prove the class: a plain QGraphicsWidget passes the
            // test above without having to be an AnimationItem.
            if (auto *animated = dynamic_cast<AnimationItem *>(item))
                animated->setScreenActive(active);
        }
    }
}

// Asks the widgets on the main view's screen whether it may be left; the first refusal decides and
// the rest are not asked. Going to the screen already current, or having no scene on view, needs
// no consent.
bool MainWindow::mayLeaveShownScreen(int screenId)
{
    if (screenId == m_currentScreenId || !m_mainView || !m_mainView->scene())
        return true;
    const QList<QGraphicsItem *> items = m_mainView->scene()->items();
    for (QGraphicsItem *item : items) {
        if (item->type() != QGraphicsProxyWidget::Type)
            continue;
        auto *widget = qobject_cast<QSSWidget *>(static_cast<QGraphicsProxyWidget *>(item)->widget());
        if (widget && !widget->mayLeaveScreen())
            return false;
    }
    return true;
}

// The left screen is switched off before the shown one is switched on, so a change from screen 3
// to screen 3 ends with its items active. An id that is not loaded is skipped.
void MainWindow::switchScreenItemsActive(int leftScreenId, int shownScreenId)
{
    if (ScreenScene *left = m_loadedScenes.value(leftScreenId))
        setScreenItemsActive(left, false);
    if (ScreenScene *shown = m_loadedScenes.value(shownScreenId))
        setScreenItemsActive(shown, true);
}

// Gives a script the wrapper of an item. A wrapper belongs to one engine, so the key pairs both:
// item 12 asked for by two script threads has two entries. The usual case needs only the read
// lock; the write lock is taken when a wrapper must be made. An unknown id gives undefined.
QScriptValue MainWindow::JS_ScreenItem(int itemId)
{
    auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
    VelScriptEngine *engine = thread ? thread->engine() : nullptr;
    if (!engine)
        return QScriptValue();
    const QPair<int, QScriptEngine *> key(itemId, engine);
    {
        // The braces matter: a QReadWriteLock cannot be raised from read to write, so the read
        // lock must be gone before the write lock is asked for, or this thread would block itself.
        const QReadLocker tables(&m_screenTablesLock);
        QGraphicsItem *item = m_itemsById.value(itemId);
        // The item is checked before the cache, so a wrapper still cached for an item that has
        // left the table is not handed out.
        if (!item || !item->toGraphicsObject())
            return engine->undefinedValue();
        const auto cached = m_scriptItemWrappers.constFind(key);
        if (cached != m_scriptItemWrappers.constEnd())
            return cached.value();
    }
    const QWriteLocker tables(&m_screenTablesLock);
    QGraphicsItem *item = m_itemsById.value(itemId);   // may have gone while unlocked
    QGraphicsObject *object = item ? item->toGraphicsObject() : nullptr;
    if (!object)
        return engine->undefinedValue();
    auto cached = m_scriptItemWrappers.find(key);
    if (cached == m_scriptItemWrappers.end())
        cached = m_scriptItemWrappers.insert(key, engine->itemClass(scriptGuiCall())->wrap(object));
    return cached.value();
}

// The way a script's item access reaches the GUI thread: through this
// window's GUI calls, counted at the script thread's gate so that the
// teardown never deletes the window under one; refused once it is closed.
ScriptItemClass::GuiCall MainWindow::scriptGuiCall()
{
    // The thread is looked up when the call is made, not when this function object is built. Each
    // successful enter() needs its leave(); a refused one returns before m_guiRoad is touched.
    return [this](const std::shared_ptr<GuiCallCell> &cell) {
        auto *thread = qobject_cast<ScriptThread *>(QThread::currentThread());
        ScriptCallGate *gate = thread ? thread->callGate() : nullptr;
        if (gate && !gate->enter())
            return GuiCallCell::Outcome::NotRun;
        const GuiCallCell::Outcome outcome = m_guiRoad->call(cell, kGuiCallWaitMs);
        if (gate)
            gate->leave();
        return outcome;
    };
}

QScriptValue MainWindow::JS_Screens(int screenId)
{
    QScriptEngine *engine = callingEngine();
    if (!engine)
        return QScriptValue();
    const QPair<int, QScriptEngine *> key(screenId, engine);
    // The write lock is taken from the start because the lookup may end in an insert.
    const QWriteLocker tables(&m_screenTablesLock);
    ScreenScene *scene = m_loadedScenes.value(screenId);
    if (!scene)
        return engine->undefinedValue();
    auto cached = m_scriptScreenWrappers.find(key);
    // QtOwnership keeps the engine's garbage collector from deleting the scene along with its
    // wrapper.
    if (cached == m_scriptScreenWrappers.end())
        cached = m_scriptScreenWrappers.insert(key, engine->newQObject(scene, QScriptEngine::QtOwnership));
    return cached.value();
}

// A new user may hold other rights: the items on view follow them at once,
// the others when their screen is next shown.
void MainWindow::slot_userChanged()
{
    const QList<QGraphicsScene *> scenes = scenesInView();
    for (QGraphicsScene *scene : scenes)
        applyAuthorizedVisibility(scene);
}
