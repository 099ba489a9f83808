/*
 * Steps the window's time-driven items, switches embedded screens and carries a language change
 * into the scenes. Three slots split the periodic work, and the ticks over m_polled share one
 * pattern: prune the registry, take its list, then step the items, most of them only when they
 * report that a step is due. m_loadedScenes and m_embeddedViews are both keyed by screen id;
 * together they lead from a host screen to its embedded views and their scenes, for the flashing
 * as well as for the switching.
 */
#include "MainWindow.h"

#include "AlarmBar.h"
#include "DateTimeField.h"
#include "EmbedScreenView.h"
#include "FlowBlock.h"
#include "GifDisplayItem.h"
#include "GraphicIOField.h"
#include "HMIService.h"
#include "OperationRecordView.h"
#include "ReportManage.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "StringIOField.h"
#include "TextField.h"
#include "TimerItem.h"
#include "UtilsHelper.h"

#include <QDateTime>

namespace {

// Goes with the period at which slot_timeout250 runs, since tickReports hands it on with each
// call; change both together.
constexpr int kReportTickMs = 250;

} // namespace

// ---- the periodic ticks ------------------------------------------------------------------------
// Each tick only asks its items whether a step is due and steps them; the
// items keep their own times. One time stamp serves a whole 100 ms tick.

void MainWindow::slot_timeout100()
{
    // Jobs run before the time stamp is taken, so the time they use up is already contained in the
    // time the items below see.
    checkJobs();
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    tickTimerItems(now);
    tickDateTimeFields(now);
    tickFlowBlocks(now);
    tickGifItems(now);
}

void MainWindow::slot_timeout250()
{
    tickRunningTexts();
    tickScrollingStringFields();
    tickPictureIOFields();
    tickAlarmBars();
    tickOperationRecordViews();
    tickReports();
}

void MainWindow::slot_timeout1000()
{
    flashScenesInView();
}

void MainWindow::tickTimerItems(const QDateTime &now)
{
    m_polled.timerItems.prune();
    // Differences of local times go through the C library's time-zone code
    // (a file check each); in UTC the items' interval sums are plain arithmetic.
    const QDateTime utc = now.toUTC();
    // The local list keeps the loop steady even if the registry changes meanwhile. It holds plain
    // pointers, so it does not keep an item alive.
    const QList<TimerItem *> items = m_polled.timerItems.items();
    for (TimerItem *item : items) {
        // The signal is queued instead of emitted here: its handlers run from the event loop after
        // the tick, where they may switch screens or delete items without disturbing this loop.
        // With the item as context, a call still pending is dropped when the item is destroyed.
        if (item->isTimeUp(utc))
            QMetaObject::invokeMethod(item, [item] { emit item->timeout(); }, Qt::QueuedConnection);
    }
}

void MainWindow::tickDateTimeFields(const QDateTime &now)
{
    m_polled.dateTimeFields.prune();
    // in UTC each field's look at the time is plain arithmetic (see tickTimerItems)
    const QDateTime utc = now.toUTC();
    const QList<DateTimeField *> fields = m_polled.dateTimeFields.items();
    for (DateTimeField *field : fields) {
        if (field->needUpdate(utc))
            field->slot_timeout();
    }
}

void MainWindow::tickFlowBlocks(const QDateTime &now)
{
    m_polled.flowBlocks.prune();
    const QList<FlowBlock *> blocks = m_polled.flowBlocks.items();
    for (FlowBlock *block : blocks) {
        // The check and the step get the same stamp, so a block cannot be found due at one time
        // and advanced by another.
        if (block->isTimeUp(now))
            block->slot_timeout(now);
    }
}

void MainWindow::tickGifItems(const QDateTime &now)
{
    m_polled.gifItems.prune();
    const QList<GifDisplayItem *> items = m_polled.gifItems.items();
    for (GifDisplayItem *item : items) {
        if (item->isTimeUp(now))
            item->slot_timeout(now);
    }
}

void MainWindow::tickScrollingStringFields()
{
    m_polled.scrollingStringFields.prune();
    const QList<StringIOField *> fields = m_polled.scrollingStringFields.items();
    for (StringIOField *field : fields) {
        if (field->needScroll())
            field->slot_timeout();
    }
}

void MainWindow::tickPictureIOFields()
{
    m_polled.pictureIOFields.prune();
    const QList<GraphicIOField *> fields = m_polled.pictureIOFields.items();
    for (GraphicIOField *field : fields) {
        // Fields that report their scene as not visible are passed over, so their pictures do not
        // advance in the meantime.
        if (field->isSceneVisible())
            field->slot_timeout();
    }
}

void MainWindow::tickOperationRecordViews()
{
    m_polled.operationRecordViews.prune();
    const QList<OperationRecordView *> views = m_polled.operationRecordViews.items();
    for (OperationRecordView *view : views) {
        if (view->isUpdateEnabled())
            view->updateTable();
    }
}

void MainWindow::tickReports()
{
    ReportManage::updateAllReports(kReportTickMs);
}

QList<QGraphicsScene *> MainWindow::scenesInView() const
{
    // The order is main scene, embedded scenes, pop-ups. Without a main view the list stays empty
    // even if dialogs are open. An embedded view counts as soon as it has a scene, whether or not
    // it is shown, while a dialog must be visible.
    QList<QGraphicsScene *> scenes;
    if (!m_mainView)
        return scenes;
    QGraphicsScene *main = m_mainView->scene();
    if (main)
        scenes.append(main);
    // Looks the id up backwards, from scene to key. A main scene that is not among the loaded ones
    // gives -1 and so normally no embedded views.
    const int currentId = m_loadedScenes.key(qobject_cast<ScreenScene *>(main), -1);
    const QList<EmbedScreenView *> embedded = m_embeddedViews.value(currentId);
    for (EmbedScreenView *view : embedded) {
        if (view->scene())
            scenes.append(view->scene());
    }
    if (m_popupDialog && m_popupDialog->isVisible() && m_popupDialog->view()->scene())
        scenes.append(m_popupDialog->view()->scene());
    for (ScreenDialog *dialog : qAsConst(m_popupDialogs)) {
        if (dialog->isVisible() && dialog->view()->scene())
            scenes.append(dialog->view()->scene());
    }
    return scenes;
}

void MainWindow::flashScenesInView()
{
    const QList<QGraphicsScene *> scenes = scenesInView();
    for (QGraphicsScene *scene : scenes)
        flashScene(scene);
}

// ---- embedded screens ---------------------------------------------------------------------------

void MainWindow::activateEmbeddedScreens(int screenId)
{
    // Works in two passes: the other hosts release their embedded screens, then this host takes
    // its own. The order matters when both hosts embed the same screen: the first pass marks it
    // not visible, so the second one runs the full activation for it again.
    HMIService *service = HMIService::getHMIService();
    for (auto it = m_embeddedViews.constBegin(); it != m_embeddedViews.constEnd(); ++it) {
        const ScreenScene *host = m_loadedScenes.value(it.key());
        // A host is released only while it is still marked visible, so this has to run before the
        // screen being left loses that mark. Otherwise its embedded screens would stay active.
        if (it.key() == screenId || !host || !host->isVisible())
            continue;
        for (EmbedScreenView *view : it.value()) {
            const int embeddedId = view->screenId();
            if (ScreenScene *scene = m_loadedScenes.value(embeddedId)) {
                // A scene already out of view skips these steps, so its page tags are not
                // deactivated twice and "cleared" is not queued again.
                if (scene->isVisible()) {
                    setScreenItemsActive(scene, false);
                    if (service)
                        service->deactivatePageTags(embeddedId);
                    QMetaObject::invokeMethod(scene, "cleared", Qt::QueuedConnection);
                }
                scene->setIsVisible(false);
            }
            // The host is left: its tags no longer steer a screen out of view.
            view->setCurrentScene(nullptr);
            view->hide();
        }
    }
    const QList<EmbedScreenView *> views = m_embeddedViews.value(screenId);
    for (EmbedScreenView *view : views) {
        const int embeddedId = view->screenId();
        ScreenScene *scene = m_loadedScenes.value(embeddedId);
        // A scene the view already has stays in place. If the embedded screen is not loaded, the
        // view gets none, but its visibility is still decided below.
        if (!view->scene() && scene)
            view->setScene(scene);
        if (view->scene() && scene) {
            view->setCurrentScene(scene);
            view->applyStartPosition();
            // When two views of the host show the same screen, the first one activates it and the
            // second finds it visible, so tags are activated and "loaded" is queued once.
            if (!scene->isVisible()) {
                scene->setIsVisible(true);
                setScreenItemsActive(scene, true);
                applyAuthorizedVisibility(scene);
                scene->setFont(scene->languageFont());
                if (service)
                    service->activatePageTags(embeddedId);
                QMetaObject::invokeMethod(scene, "loaded", Qt::QueuedConnection);
            }
        }
        // A tag id of -1 means the view is not steered by a tag and is shown. Otherwise the value
        // must be exactly 1: with 0 or 2, or without the service, the view is hidden, although its
        // scene has been activated above.
        const bool shown = view->tagId() == -1 || (service && service->tagValue(view->tagId()).toInt() == 1);
        view->setVisible(shown);
    }
}

// ---- language -----------------------------------------------------------------------------------

void MainWindow::languageChange()
{
    if (!m_mainView)
        return;
    retranslateScenes();
    ScreenScene *current = qobject_cast<ScreenScene *>(m_mainView->scene());
    if (!current)
        return;
    for (const QList<QGraphicsItem *> &items : qAsConst(m_templateItems)) {
        // One item outside a scene is enough to have its whole list retranslated. The current
        // scene does the work because such an item has no scene of its own; an empty list is
        // passed over.
        const bool someUnplaced = std::any_of(items.cbegin(), items.cend(),
                                              [](const QGraphicsItem *item) { return !item->scene(); });
        if (someUnplaced)
            current->retranslateItems(items);
    }
}
