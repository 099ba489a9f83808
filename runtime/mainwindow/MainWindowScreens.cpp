/*
 * Loads screens on demand and switches the main view between them. The switching slots first move
 * to the GUI thread, and several then queue a second step, so that the switch starts only after
 * the calling handler has returned. Requests for a given screen meet in activateScreen, which
 * checks the id, loads the screen if needed and passes it on as a popup or to showScreen. Going
 * back takes its id from m_screenHistory and calls showScreen directly. showScreen keeps
 * m_currentScreenId, the history and the current-screen register in step with the scene in view,
 * so the order of its steps matters.
 */
#include "MainWindow.h"

#include "AlarmManager.h"
#include "AlarmView.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "HMIStyle.h"
#include "ItemFactory.h"
#include "PanelDebug.h"
#include "PluginManager.h"
#include "RegAddr.h"
#include "ScreenLoader.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SenderBlocker.h"
#include "ScreenDialog.h"
#include "TagBindings.h"
#include "TagIdProperties.h"
#include "TagObj.h"
#include "TcpClient.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>


// ---- loading ------------------------------------------------------------------------------

void MainWindow::initTagIdPropertyLists()
{
    if (m_boundTagIdProperties.isEmpty())
        m_boundTagIdProperties = TagIdProperties::bound();
    if (m_stateTagIdProperties.isEmpty())
        m_stateTagIdProperties.append(QStringLiteral("tagId"));
    // The bindings get a callback, so a tag's relay is looked up when a binding asks for it. The
    // callback holds this window, which therefore has to outlive the bindings it owns.
    if (!m_tagBindings)
        m_tagBindings = std::make_unique<TagBindings>([this](int tagId) { return tagRelay(tagId); });
}

void MainWindow::loadScreens(int screenId)
{
    ScreenLoader(*this, screenId).load();
}

QObject *MainWindow::createItem(QGraphicsScene *scene, int classId, int templateId)
{
    if (ItemFactory::isBuiltIn(classId))
        return ItemFactory(m_polled, m_mainContainer, m_remoteDBManager).create(classId);
    // Callers have to accept null: this class yields no item, and a plugin may fail to create its
    // widget.
    if (classId == 57)
        return nullptr;
    PluginManager *plugins = PluginManager::instance();
    const bool embedded = plugins->isEmbedToScene(classId);
    // Only a widget that stays outside the scene and belongs to no template (-1) is a child of the
    // main container. The others are created without a parent.
    QWidget *parent = !embedded && templateId == -1 ? m_mainContainer : nullptr;
    QWidget *widget = plugins->createWidget(classId, parent, true);
    if (widget && !embedded && scene && templateId == -1) {
        // Shown and hidden with its screen, outside the scene.
        m_customWidgets.append(widget);
        connect(scene, SIGNAL(loaded()), widget, SLOT(show()));
        // Above the screen's view, which the main container may raise later.
        connect(scene, SIGNAL(loaded()), widget, SLOT(raise()));
        connect(scene, SIGNAL(cleared()), widget, SLOT(hide()));
    }
    return widget;
}

// "12%1" and "12" both give 12. Text that is no number gives 0.
int MainWindow::argumentNumber(const QString &text)
{
    QString number = text;
    if (number.endsWith(QLatin1String("%1")))
        number.chop(2);
    return number.toInt();
}

// ---- the switching slots --------------------------------------------------------------------

void MainWindow::ActivateScreen(const QString &screenId, bool showPopup)
{
    // True means the call was handed to the GUI thread and this one has to stop here. The lambda
    // copies the arguments, so they remain valid when it runs later.
    if (runOnGuiThread([=] { ActivateScreen(screenId, showPopup); }))
        return;
    bool ok = false;
    const int id = screenId.toInt(&ok);
    if (!ok) {
        PANEL_DEBUG << QStringLiteral("ActivateScreen args error. args: [%1]").arg(screenId);
        return;
    }
    // An ordinary screen is switched from the event loop. Popups, bound screens and the screen in
    // m_screenBeforeSaver are switched within this call.
    if (!m_project.popupScreenIds.contains(id) && !m_project.boundScreenIds.contains(id) && id != m_screenBeforeSaver)
        QMetaObject::invokeMethod(this, "ActivateScreenBase", Qt::QueuedConnection, Q_ARG(QString, screenId),
                                  Q_ARG(bool, showPopup));
    else
        ActivateScreenBase(screenId, showPopup);
}

void MainWindow::ActivateScreenBase(const QString &screenId, bool showPopup)
{
    if (runOnGuiThread([=] { ActivateScreenBase(screenId, showPopup); }))
        return;
    activateScreen(screenId.toInt(), ScreenSource::Id, showPopup);
}

void MainWindow::ActivateScreenByNumber(const QString &tagId)
{
    if (runOnGuiThread([=] { ActivateScreenByNumber(tagId); }))
        return;
    QMetaObject::invokeMethod(this, "ActivateScreenByNumberBase", Qt::QueuedConnection, Q_ARG(QString, tagId));
}

void MainWindow::ActivateScreenByNumberBase(const QString &tagId)
{
    if (runOnGuiThread([=] { ActivateScreenByNumberBase(tagId); }))
        return;
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    bool ok = false;
    // The argument names a tag, and the tag's value is the screen: "12" opens screen 5 when tag 12
    // holds 5. It is read only now, so a value written while the call was queued still counts.
    const int id = service->tagValue(tagId.toInt()).toInt(&ok);
    if (ok)
        activateScreen(id, ScreenSource::TagValue, true);
}

void MainWindow::slot_popUpCustomUserDialog()
{
    if (runOnGuiThread([=] { slot_popUpCustomUserDialog(); }))
        return;
    if (HMIMetaInfo::isSetUserLogonScreen())
        activateScreen(HMIMetaInfo::UserLogonScreenId(), ScreenSource::LogonScreen, true);
}

void MainWindow::ActivatePreviousScreen()
{
    if (runOnGuiThread([=] { ActivatePreviousScreen(); }))
        return;
    QMetaObject::invokeMethod(this, "ActivatePreviousScreenBase", Qt::QueuedConnection);
}

void MainWindow::ActivatePreviousScreenBase()
{
    if (runOnGuiThread([=] { ActivatePreviousScreenBase(); }))
        return;
    if (m_screenHistory.isEmpty()) {
        AlarmManager::addSystemAlarm(kNoScreensStoredAlarm, QString(), QStringLiteral("__#ARG#__"));
        return;
    }
    const int id = m_screenHistory.last();
    // The check comes before the entry is removed, so a refusal keeps it for the next attempt.
    // With history 3, 7 a refusal leaves 3, 7, and a switch to 7 leaves 3. An id the project does
    // not know is dropped without a switch.
    if (m_project.screenIds.contains(id) && !mayLeaveShownScreen(id))
        return;
    m_screenHistory.removeLast();
    if (!m_project.screenIds.contains(id))
        return;
    const bool newlyLoaded = !isScreenLoaded(id);
    if (newlyLoaded)
        loadScreens(id);
    const SenderBlocker blocker(sender());
    // The screen being left is not pushed. If it were, two calls in a row would swap the same two
    // screens and never reach older entries.
    showScreen(m_mainView, m_loadedScenes.value(id), id, newlyLoaded, false, true);
}

void MainWindow::JS_ActivateScreen(int screenId)
{
    // The call is posted, so a script goes on without waiting for the switch. Ids below 1 are
    // dropped here.
    if (screenId >= 1)
        QMetaObject::invokeMethod(this, "ActivateScreen", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::number(screenId)), Q_ARG(bool, true));
}

void MainWindow::JS_ActivateScreenByNumber(int tagId)
{
    if (tagId >= 1)
        QMetaObject::invokeMethod(this, "ActivateScreenByNumber", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::number(tagId)));
}

void MainWindow::JS_ActivatePreviousScreen()
{
    QMetaObject::invokeMethod(this, "ActivatePreviousScreen", Qt::QueuedConnection);
}

void MainWindow::JS_CloseScreenSaver()
{
    QMetaObject::invokeMethod(this, "CloseScreenSaver", Qt::QueuedConnection);
}

void MainWindow::CloseScreenSaver()
{
    if (runOnGuiThread([=] { CloseScreenSaver(); }))
        return;
    // The saver is not closed here: the request goes out as a message, and only while a saver is
    // visible.
    if (HMIMetaInfo::isScreenSaverVisible())
        TcpClient::instance()->sendMessage(QStringLiteral("deleteSaver"), QByteArray());
}

void MainWindow::activateScreen(int screenId, ScreenSource source, bool showPopup)
{
    if (!m_project.screenIds.contains(screenId))
        return;
    // A bound screen opens only when asked for by its id, not through a tag value or as the logon
    // screen.
    if (source != ScreenSource::Id && m_project.boundScreenIds.contains(screenId))
        return;
    // A popup leaves the shown screen in place, so only a real change of screen has to ask whether
    // that screen may be left.
    if (!m_project.popupScreenIds.contains(screenId) && !mayLeaveShownScreen(screenId))
        return;
    const bool newlyLoaded = !isScreenLoaded(screenId);
    if (newlyLoaded)
        loadScreens(screenId);
    ScreenScene *scene = m_loadedScenes.value(screenId);
    if (m_project.popupScreenIds.contains(screenId)) {
        // The caller's showPopup counts only for a request by id. A tag value or the logon screen
        // passes true in any case.
        showPopupOf(screenId, scene, newlyLoaded, showPopup || source != ScreenSource::Id);
        return;
    }
    const SenderBlocker blocker(sender());
    showScreen(m_mainView, scene, screenId, newlyLoaded, true, true);
}

// ---- showScreen ----------------------------------------------------------------------------------

void MainWindow::showScreen(ScreenView *view, ScreenScene *scene, int screenId, bool emitEarly, bool pushHistory,
                            bool notifyScenes)
{
    if (!view || !scene)
        return;
    const bool popup = m_project.popupScreenIds.contains(screenId);
    // A modeless popup does not become the current screen, so m_currentScreenId and the register
    // keep the screen beneath it.
    const bool screenOrModal = !popup || scene->isModal();
    // The scene is already in view: only the id and the register are brought up to date, with no
    // signals and no history entry.
    if (view->scene() == scene) {
        if (screenOrModal)
            m_currentScreenId = screenId;
        writeCurrentScreenRegister();
        return;
    }
    if (!view->updatesEnabled())
        view->setUpdatesEnabled(true);
    if (screenOrModal) {
        // Read before m_currentScreenId is overwritten. For a modal popup -1 stands for "no screen
        // left", as the one beneath stays.
        const int left = popup ? -1 : m_currentScreenId;
        m_currentScreenId = screenId;
        switchScreenItemsActive(left, screenId);
        if (!popup)
            moveTemplateItemsInto(scene);
    } else {
        refreshAlarmViews(scene);
    }
    scene->setIsVisible(true);
    markLinkDownTags(screenId);
    if (!popup)
        activateEmbeddedScreens(m_currentScreenId);
    // Both callers in this document's switching code pass whether the screen was just loaded. Such
    // a screen is announced before the view gets its scene, the others after it. For the start
    // screen the signal is queued.
    if (emitEarly) {
        if (screenId == m_startScreenId)
            QMetaObject::invokeMethod(this, "screenChanged", Qt::QueuedConnection, Q_ARG(int, screenId),
                                      Q_ARG(bool, popup));
        else
            emit screenChanged(screenId, popup);
    }
    // The picture has to be taken before setScene, while the main view still shows the old screen.
    if (scene->screenAnimation() != 0)
        m_oldScreenPixmap = m_mainView->grab();
    if (auto *old = qobject_cast<ScreenScene *>(view->scene())) {
        if (notifyScenes)
            QMetaObject::invokeMethod(old, "cleared", Qt::QueuedConnection);
        old->clearFocus();
        old->setIsVisible(false);
        // A scene that is no longer among the loaded ones gives -1 and leaves no history entry.
        const int oldId = m_loadedScenes.key(old, -1);
        if (pushHistory && oldId != -1) {
            if (m_screenHistory.size() >= kScreenHistorySize)
                m_screenHistory.removeFirst();
            if (!m_project.popupScreenIds.contains(oldId))
                m_screenHistory.append(oldId);
        }
    }
    // Open drop-down lists and menus are windows of their own, which would stay on top of the new
    // screen.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowType() == Qt::Popup)
            window->hide();
    }
    view->setScene(scene);
    view->setFixedSize(qRound(scene->sceneRect().width()), qRound(scene->sceneRect().height()));
    const QFont font = scene->languageFont();
    scene->setFont(font);
    view->setFont(font);
    view->viewport()->setFont(font);
    // The scene has to be active before focusFirstItem runs: in an inactive scene Qt only notes
    // the wanted panel and focus item until activation.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(scene, &activate);
    focusFirstItem(scene);
    applyAuthorizedVisibility(scene);
    writeCurrentScreenRegister();
    if (!emitEarly)
        emit screenChanged(screenId, popup);
    if (!popup)
        QMetaObject::invokeMethod(this, "screenChanged", Qt::QueuedConnection);
    // Queued behind the old scene's cleared(), so the old screen's plugin widgets are hidden
    // before the new screen's are shown and raised.
    if (notifyScenes)
        QMetaObject::invokeMethod(scene, "loaded", Qt::QueuedConnection);
    if (scene->screenAnimation() != 0)
        emit screenAnimation(screenId, popup);
}

void MainWindow::markLinkDownTags(int screenId)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    const QList<int> tagIds = m_project.screenTagIds.value(screenId);
    for (int tagId : tagIds) {
        TagObj *relay = tagRelay(tagId);
        // A relay already offline is left alone, so repeated visits to a screen do not report the
        // same tag again.
        if (relay && !relay->isOffline() && service->isTagLinkDown(tagId))
            relay->setOffline(true, tagId);
    }
}

void MainWindow::writeCurrentScreenRegister()
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    RegAddr addr;
    addr.area = 1;
    addr.address = kRegisterCurrentScreen;
    addr.bit = -1;
    addr.count = 1;
    // The register holds one word, so just the low 16 bits are written: 40000 stays 40000, and -1
    // reads as 65535.
    const quint16 word = quint16(m_currentScreenId & 0xFFFF);
    service->writeInternalRegisters(addr, &word, int(sizeof word), true);
}

void MainWindow::moveTemplateItemsInto(ScreenScene *scene)
{
    const QStringList templates = scene->templateIds();
    for (const QString &text : templates) {
        const QList<QGraphicsItem *> items = m_templateItems.value(text.toInt());
        for (QGraphicsItem *item : items) {
            // Template items are shared by screens, and addItem takes an item out of its former
            // scene. A grouped item is skipped because it moves with its group, and adding it
            // alone would pull it out.
            if (item->scene() == scene || item->group())
                continue;
            scene->addItem(item);
        }
    }
}

void MainWindow::focusFirstItem(ScreenScene *scene)
{
    QGraphicsItem *first = scene->firstFocusItem();
    if (!first) {
        // The items come topmost first, so the uppermost usable one wins. It is stored in the
        // scene, and the search is not repeated on the next visit.
        const QList<QGraphicsItem *> all = scene->items();
        for (QGraphicsItem *item : all) {
            if (item->isEnabled() && item->isVisible() && (item->flags() & QGraphicsItem::ItemIsFocusable)) {
                first = item;
                scene->setFirstFocusItem(item);
                break;
            }
        }
    }
    const auto *style = qobject_cast<const HMIStyle *>(QApplication::style());
    if (!first || !style || !style->drawFocus())
        return;
    scene->setActivePanel(first);
    if (first->type() == QGraphicsProxyWidget::Type) {
        if (QWidget *hosted = static_cast<QGraphicsProxyWidget *>(first)->widget()) {
            // A hosted widget chooses its inner focus itself: the old inner focus is cleared, then
            // a Tab press sends it through Qt's tab order.
            if (QWidget *focused = hosted->focusWidget())
                focused->clearFocus();
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(), false, 1);
            QCoreApplication::sendEvent(hosted, &tab);
        }
    } else {
        scene->setFocusItem(first, Qt::OtherFocusReason);
    }
    first->update();
}

// A history view reads its log anew each time its screen comes up.
void MainWindow::refreshAlarmViews(ScreenScene *scene)
{
    if (!scene)
        return;
    for (QGraphicsItem *item : scene->items()) {
        // A graphics item need not be a QObject, hence the dynamic_cast.
        if (auto *view = dynamic_cast<AlarmView *>(item))
            view->refresh();
    }
}
