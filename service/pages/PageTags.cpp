/*
 * Turns page and popup changes into lists of tag nodes: device tags go to the communication layer
 * as poll groups, internal tags to the register server and the refresher. A screen change drops
 * the old page's group before the new page is planned and activated. When an index tag changes,
 * the shown pages are rebuilt at once and the hidden ones are marked in m_reactivate, to be
 * rebuilt when activateScreen next shows them. Pre-reads put tag ids on the shared list under its
 * mutex and activate groups of their own. The recipe queries take tag ids from the database and
 * judge them by the state of their nodes.
 */
#include "PageTags.h"

#include "CommConnection.h"
#include "CompatibleCommInterFace.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "InternalTagRefresher.h"
#include "PRO_RuntimeServer.h"
#include "PanelServiceHooks.h"
#include "PreReadList.h"
#include "ReadInfo.h"
#include "RegAddr.h"
#include "TagNode.h"
#include "TagReader.h"
#include "TagServiceHooks.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr int ConnectedState = 3;
constexpr int PreReadAllPagesType = 1;
constexpr int PreReadBoundPagesType = 2;
constexpr int StringType = 9;
constexpr int RecipeReadOp = 104;
constexpr int RecipeRefreshOp = 103;
constexpr int RecipePriority = 1;
// Compared with a node's readError and writeError; while either equals it, the recipe queries
// count that read or write as still running.
constexpr UDRuntime::Error Pending(1, 4);

// A lookup can give null or a node with a negative id. Both count as an unknown tag, so this check
// comes before a looked-up node is used.
bool isUsable(const UDRuntime::TagNode *node)
{
    return node && node->id >= 0;
}

} // namespace

// The screen table and the always-active list are held by reference like the two slots, so later
// changes to them take effect here without a call, and they must outlive this object.
PageTags::PageTags(HMIService &service, PanelServiceHooks &hooks, TagReader &reader,
                   const std::unique_ptr<PRO_RuntimeServer> &registerServer,
                   const std::unique_ptr<InternalTagRefresher> &refresher,
                   const QHash<int, QList<int>> &screenTags, const QList<int> &alwaysActiveTagIds)
    : m_service(service),
      m_hooks(hooks),
      m_reader(reader),
      m_registerServer(registerServer),
      m_refresher(refresher),
      m_screenTags(screenTags),
      m_alwaysActive(alwaysActiveTagIds)
{
}

// ---- pages ----------------------------------------------------------------------------------

void PageTags::evaluate(UDRuntime::TagNode *node)
{
    // The value is read once, so the limit check and the alarm check judge the same value.
    const QVariant value = node->value();
    m_hooks.limitDisposal(node, value, true, false);
    m_hooks.alarmDisposal(node, value);
}

void PageTags::evaluateAlwaysActive()
{
    for (int tagId : m_alwaysActive) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (isUsable(node))
            evaluate(node);
    }
}

PageTags::PagePlan PageTags::planPage(int pageId)
{
    // Tried at every plan, because the refresher may not have existed at the earlier ones.
    followIndexPackets();
    PagePlan plan;
    PRO_RuntimeServer *server = m_registerServer.get();
    // An unknown page gives an empty list and so an empty plan, which activatePageTags still
    // passes on but activateScreen does not activate.
    for (int tagId : m_screenTags.value(pageId)) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node))
            continue;   // a tag the table does not know
        if (node->internal) {
            // An always-active internal tag is left out of the page's refresh, but it is still
            // registered with the server below.
            if (!m_alwaysActive.contains(tagId))
                plan.refresh.append(node);
            if (server)
                server->registerTag(false, node);
        } else {
            plan.deviceTags.append(node);
            evaluate(node);
        }
        // The index tag is refreshed with the page even if the page does not show it. For a device
        // tag 12 indexed by tag 7, the plan holds deviceTags [12], refresh [7] and indexSeen true.
        if (node->indexed) {
            UDRuntime::TagNode *indexNode = m_hooks.tagNode(node->indexTagId);
            if (isUsable(indexNode)) {
                plan.refresh.append(indexNode);
                if (server)
                    server->registerTag(false, indexNode);
            }
            plan.indexSeen = true;
        }
    }
    return plan;
}

void PageTags::refreshInternal(const PagePlan &plan)
{
    if (plan.refresh.isEmpty() || !m_refresher)
        return;
    m_refresher->internalTagsChanged(plan.refresh, true, plan.indexSeen);
}

void PageTags::followIndexPackets()
{
    // With index packets a changed index tag re-plans the pages instead of
    // the polling side following it (the refresher asks only then).
    if (m_indexHandlerSet || !m_refresher)
        return;
    // The handler captures this object, so it must not be called after the object is gone. The
    // flag is set only once a refresher was there to take it, which keeps the installation to a
    // single time.
    m_refresher->setIndexPacketHandler([this](int indexTagId) { indexTagChanged(indexTagId); });
    m_indexHandlerSet = true;
}

void PageTags::activatePageTags(int pageId)
{
    // Activates the page without recording it as current screen or popup, so indexTagChanged
    // treats it as hidden unless activateScreen has recorded it. The plan is a local because the
    // communication layer gets a pointer to its list.
    PagePlan plan = planPage(pageId);
    if (CompatibleCommInterFace *comm = m_hooks.commInterFace())
        comm->activateTags(pageId, &plan.deviceTags, true, false);
    evaluateAlwaysActive();
    refreshInternal(plan);
}

PageTags::NodeList PageTags::deviceTagsOf(int pageId)
{
    // A lighter planPage: it evaluates and collects the device tags but registers nothing and
    // ignores index tags, which suits a page whose internal tags are already set up.
    NodeList tags;
    for (int tagId : m_screenTags.value(pageId)) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node) || node->internal)
            continue;
        evaluate(node);
        tags.append(node);
    }
    return tags;
}

void PageTags::reactivatePageTags(int pageId)
{
    NodeList tags = deviceTagsOf(pageId);
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // The last argument is true here and wherever a group is rebuilt after an index change, and
    // false for a first activation or a pre-read. Unlike replan, this path does not deactivate the
    // group first.
    if (!tags.isEmpty() && comm)
        comm->activateTags(pageId, &tags, true, true);
}

void PageTags::unregisterInternalTags(int pageId)
{
    PRO_RuntimeServer *server = m_registerServer.get();
    if (!server)
        return;
    for (int tagId : m_screenTags.value(pageId)) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (isUsable(node) && node->internal)
            server->unregisterPageTag(node);
    }
}

void PageTags::deactivatePageTags(int pageId)
{
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // The always-active group must survive page changes, so it is never deactivated here;
    // indexTagChanged is what replaces it.
    if (pageId != AlwaysActiveGroup && comm)
        comm->deactivateTags(pageId, false);
    unregisterInternalTags(pageId);
}

void PageTags::releasePageTags(int pageId)
{
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // Passes true where deactivatePageTags passes false, as the rebuild paths do before activating
    // a group again. Registrations of internal tags are left alone.
    if (pageId != AlwaysActiveGroup && comm)
        comm->deactivateTags(pageId, true);
}

void PageTags::setBindPages(int pageId, const QVector<int> &pages)
{
    m_bindPages.insert(pageId, pages);
}

void PageTags::activateScreen(int pageId, bool popup)
{
    // Screen and popup are tracked apart, so a page can be compared only with the one of its own
    // kind.
    const int current = popup ? m_currentPopup : m_currentScreen;
    // Ids below 1 are refused because 0, -1 and -2 name the groups that are not pages. Asking for
    // the page already shown does nothing, so it is not activated twice.
    if (pageId < 1 || pageId == current)
        return;
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // A popup lies over the screen, so the screen's group keeps polling; a popup's own group ends
    // in popupAboutToHide. The value -1 means that no screen has been shown yet.
    if (!popup && current != -1) {
        if (comm)
            comm->deactivateTags(current, m_reactivate.value(current, false));
        unregisterInternalTags(current);
    }
    // Recorded before the pre-reads below, since both of them skip the current screen and exclude
    // its tags.
    if (popup)
        m_currentPopup = pageId;
    else
        m_currentScreen = pageId;
    if (HMIMetaInfo::preReadType() == PreReadAllPagesType)
        preReadAllPages();
    PagePlan plan = planPage(pageId);
    // With no device tags or no communication layer the block is skipped, and a reactivation mark
    // stays set for the next time.
    if (!plan.deviceTags.isEmpty() && comm) {
        if (m_reactivate.value(pageId, false)) {
            // The page's group was planned from an index that has changed since.
            comm->deactivateTags(pageId, true);
            comm->activateTags(pageId, &plan.deviceTags, true, true);
            // Cleared only after the group has been rebuilt, so a later visit takes the plain
            // activation again.
            m_reactivate.insert(pageId, false);
        } else {
            comm->activateTags(pageId, &plan.deviceTags, true, false);
        }
    }
    evaluateAlwaysActive();
    refreshInternal(plan);
    // Comes after the page's own group is active. The bound pages are those of the page just
    // shown, popup or screen, while the excluded tags are always those of the current screen.
    preReadBoundPages(m_bindPages.value(pageId));
}

void PageTags::popupAboutToShow(int pageId, bool showing)
{
    // Without showing, the page's tags are activated but m_currentPopup stays as it is.
    if (!showing) {
        activatePageTags(pageId);
        return;
    }
    if (pageId < 1 || pageId == m_currentPopup)
        return;
    activateScreen(pageId, true);
}

void PageTags::popupAboutToHide(int pageId, bool hiding)
{
    deactivatePageTags(pageId);
    // Without this reset, activateScreen would take the same popup for one already shown and
    // ignore it the next time.
    if (hiding)
        m_currentPopup = -1;
}

void PageTags::replan(int pageId, NodeList *tags)
{
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // An empty list leaves the present group as it is. Otherwise the old group has to go first,
    // because it was planned from the former index value.
    if (tags->isEmpty() || !comm)
        return;
    comm->deactivateTags(pageId, true);
    comm->activateTags(pageId, tags, true, true);
}

void PageTags::indexTagChanged(int indexTagId)
{
    // If the index addresses pages 3, 5 and 8 while screen 3 is shown without a popup, page 3 is
    // re-planned now and pages 5 and 8 are only marked. Hidden pages thus cost no device traffic
    // until they are shown.
    const QList<int> pages = m_service.index2ScreenIds(indexTagId);
    for (int shown : {m_currentScreen, m_currentPopup}) {
        if (shown == -1 || !pages.contains(shown))
            continue;
        NodeList tags = deviceTagsOf(shown);
        replan(shown, &tags);
    }
    for (int pageId : pages) {
        if (pageId != m_currentScreen && pageId != m_currentPopup)
            m_reactivate.insert(pageId, true);
    }
    // The always-active tags belong to no page in that list, so their group is rebuilt at any
    // index change, whichever tag it was.
    if (m_alwaysActive.isEmpty())
        return;
    PreReadList &list = m_hooks.preReadList();
    // Held until the group is active: the ids go on the list first, and the device callback cannot
    // work on the list halfway through.
    QMutexLocker lock(&list.mutex());
    const QHash<int, bool> enabled = enabledConnections();
    m_scratch.clear();
    for (int tagId : m_alwaysActive) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node))
            continue;
        evaluate(node);
        // Tags that fail this test are still evaluated above, but they are left out of the rebuilt
        // group.
        if (takesPartInPreRead(*node, enabled)) {
            m_scratch.append(node);
            list.add(tagId);
        }
    }
    replan(AlwaysActiveGroup, &m_scratch);
}

// ---- pre-read -------------------------------------------------------------------------------

QHash<int, bool> PageTags::enabledConnections() const
{
    // Read at each pre-read: the settings panel may switch connections off
    // while the runtime runs.
    QHash<int, bool> enabled;
    QSettings settings(m_service.projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    // The codec has to be set before any key is read.
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("ConnectionsIdEnabled"));
    for (const QString &key : settings.childKeys()) {
        bool ok = false;
        // Keys that are not whole numbers are skipped. An entry "5=false" yields 5 mapped to
        // false.
        const int id = key.toInt(&ok);
        if (ok)
            enabled.insert(id, settings.value(key, true).toBool());
    }
    return enabled;
}

bool PageTags::takesPartInPreRead(const UDRuntime::TagNode &node, const QHash<int, bool> &enabled) const
{
    // A connection without an entry in the settings counts as enabled, so only an explicit false
    // keeps its tags out.
    return !node.internal && node.writeGuarded != 0 && enabled.value(node.connectionId, true);
}

void PageTags::collectPreReadTags(int pageId, const QList<int> &exclude, const QHash<int, bool> &enabled,
                                  NodeList *tags)
{
    // The caller must hold the list's mutex, as this method adds to the list without locking.
    PreReadList &list = m_hooks.preReadList();
    for (int tagId : m_screenTags.value(pageId)) {
        if (exclude.contains(tagId))
            continue;
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node) || !takesPartInPreRead(*node, enabled))
            continue;
        tags->append(node);
        list.add(tagId);
    }
}

void PageTags::preReadAllPages()
{
    PreReadList &list = m_hooks.preReadList();
    QMutexLocker lock(&list.mutex());
    // Tested under the lock, so the pre-read of all pages starts only once until the list's
    // started state is reset, however often screens change or connections come up.
    if (list.isStarted() || HMIMetaInfo::preReadType() != PreReadAllPagesType)
        return;
    // The current screen's tags are polled by its own group, so they are left out even where other
    // pages show them too.
    const QList<int> exclude = m_currentScreen == -1 ? QList<int>() : m_screenTags.value(m_currentScreen);
    const QHash<int, bool> enabled = enabledConnections();
    NodeList tags;
    for (auto it = m_screenTags.cbegin(); it != m_screenTags.cend(); ++it) {
        if (it.key() != m_currentScreen)
            collectPreReadTags(it.key(), exclude, enabled, &tags);
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    if (!tags.isEmpty() && comm) {
        comm->activateTags(AllPagesGroup, &tags, true, false);
        // Set only when a group was really activated. With nothing to read, the end is reported
        // instead and the next call tries again.
        list.setStarted();
    } else {
        PreReadList::reportFinished(m_hooks);
    }
}

void PageTags::preReadBoundPages(const QVector<int> &pages)
{
    PreReadList &list = m_hooks.preReadList();
    QMutexLocker lock(&list.mutex());
    if (HMIMetaInfo::preReadType() != PreReadBoundPagesType)
        return;
    const QList<int> exclude = m_screenTags.value(m_currentScreen);
    const QHash<int, bool> enabled = enabledConnections();
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    for (int pageId : pages) {
        // The page on screen already has its own poll group, so a binding to itself is passed
        // over.
        if (pageId == m_currentScreen)
            continue;
        NodeList tags;
        collectPreReadTags(pageId, exclude, enabled, &tags);
        if (!tags.isEmpty() && comm)
            comm->activateTags(BoundPagesGroup, &tags, true, false);
        else
            PreReadList::reportFinished(m_hooks);
    }
}

// ---- recipes --------------------------------------------------------------------------------

bool PageTags::recipeTagIds(int recipeId, QList<int> *tagIds)
{
    // Checked first, so that a missing default connection ends here; database() then tries to open
    // the connection, and isOpen shows whether that worked.
    if (!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("select TagId from Elements where RecipeId=?")))
        return false;
    query.addBindValue(recipeId);
    if (!query.exec())
        return false;
    while (query.next())
        tagIds->append(query.value(0).toInt());
    // A recipe without rows gives true with nothing appended, which callers can tell from a failed
    // query. Ids are appended, so the caller passes in an empty list.
    return true;
}

void PageTags::readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait)
{
    const QList<int> shown = m_screenTags.value(m_currentScreen);
    QList<int> together;
    // Used for the split reads only; without splitArrays each tag is refreshed singly and never
    // waits, whatever the caller asked.
    const ReadInfo info{RecipeReadOp, RecipePriority, wait};
    for (int tagId : tagIds) {
        if (shown.contains(tagId))
            continue;   // polled already
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node))
            continue;
        if (!splitArrays)
            m_service.refreshTag(tagId, ReadInfo{RecipeRefreshOp, RecipePriority, false});
        else if (int(node->dataType) == StringType || node->arrayCount > 1)
            m_service.requestTagRead(tagId, info);
        else
            together.append(tagId);
    }
    if (!together.isEmpty())
        m_service.refreshTags(together, info);
}

bool PageTags::isRecipeConnected(int recipeId)
{
    QList<int> ids;
    if (!recipeTagIds(recipeId, &ids))
        return false;
    for (int tagId : ids) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node))
            return false;
        if (node->connected)
            continue;
        // One read is tried for a tag that is not connected, and the flag is looked at again after
        // it. The first tag still not connected ends the check, so the later ones are not read.
        m_reader.readTag(tagId, false);
        if (!node->connected)
            return false;
    }
    return true;
}

bool PageTags::isRecipeReadFinished(int recipeId)
{
    QList<int> ids;
    if (!recipeTagIds(recipeId, &ids))
        return false;
    for (int tagId : ids) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        // Unknown tags are passed over, whereas isRecipeConnected fails on them. A read that ended
        // with an error also counts as finished.
        if (isUsable(node) && node->readError == Pending)
            return false;
    }
    return true;
}

bool PageTags::isRecipeWriteFinished(int recipeId)
{
    // The recipe is known by its own id, in table Elements: a recipe without
    // rows has nothing to wait for, a failed query is no answer.
    QList<int> ids;
    if (!recipeTagIds(recipeId, &ids))
        return false;
    for (int tagId : ids) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (isUsable(node) && node->writeError == Pending)
            return false;
    }
    return true;
}

bool PageTags::isDeviceValueValid(const UDRuntime::TagNode &node) const
{
    // Needs a live connection as well as the tag's read error: an old good read means nothing once
    // the connection has left the connected state.
    const CommConnection *connection = m_hooks.connection(node.connectionId);
    if (!connection || connection->connectionState() != ConnectedState)
        return false;
    // A successful write says nothing about whether the tag can be read.
    return node.readError.isOk() || node.readError == Pending;
}

int PageTags::recipeReadState(int recipeId)
{
    enum State { Undecided = 0, Reading = 1, Unconnected = 2, Missing = 3 };
    QList<int> ids;
    if (!recipeTagIds(recipeId, &ids))
        return Undecided;
    // The first tag that decides ends the loop, so row order matters: if tag 4 is connected and
    // still being read and tag 5 is unknown, the result is Reading, not Missing.
    for (int tagId : ids) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!isUsable(node))
            return Missing;
        // A tag whose flag is not set yet still passes if its connection is up and its read is
        // good or pending. Internal tags need no connection.
        if (!node->internal && !node->connected && !isDeviceValueValid(*node))
            return Unconnected;
        if (node->readError == Pending)
            return Reading;
    }
    // Also the answer to a failed query, so Undecided alone does not prove that the reads
    // succeeded.
    return Undecided;
}
