#ifndef PAGETAGS_H
#define PAGETAGS_H

#include <QHash>
#include <QList>
#include <QVector>

#include <memory>

class HMIService;
class InternalTagRefresher;
class PanelServiceHooks;
class PRO_RuntimeServer;
class TagReader;
class TagServiceHooks;
namespace UDRuntime { class TagNode; }

// Turns the runtime program's screen and popup changes into poll groups of
// the connection layer (one group per page, keyed by the page id), registers
// the internal tags of the shown pages with the register server, runs the
// background pre-reads of pages not shown yet, and answers the recipe code's
// questions about a recipe's tags.
//
// Threads: the page operations and the recipe queries run on the service's
// thread. The pre-read list is shared with the device callback and is only
// touched under its own lock.
class PageTags
{
public:
    // Poll groups that are not pages.
    static constexpr int AlwaysActiveGroup = -1;
    static constexpr int BoundPagesGroup = 0;
    static constexpr int AllPagesGroup = -2;
    // System register set to 1 when a pre-read has ended.

    // The register server and the refresher are created after the service:
    // they are taken through their owners' slots at each use.
    PageTags(HMIService &service, PanelServiceHooks &hooks, TagReader &reader,
             const std::unique_ptr<PRO_RuntimeServer> &registerServer,
             const std::unique_ptr<InternalTagRefresher> &refresher, const QHash<int, QList<int>> &screenTags,
             const QList<int> &alwaysActiveTagIds);
    PageTags(const PageTags &) = delete;
    PageTags &operator=(const PageTags &) = delete;

    // ---- pages --------------------------------------------------------------
    void activatePageTags(int pageId);
    void reactivatePageTags(int pageId);
    void deactivatePageTags(int pageId);
    void releasePageTags(int pageId);
    void setBindPages(int pageId, const QVector<int> &pages);
    QVector<int> bindPages(int pageId) const { return m_bindPages.value(pageId); }
    void activateScreen(int pageId, bool popup);
    void popupAboutToShow(int pageId, bool showing);
    void popupAboutToHide(int pageId, bool hiding);
    // A changed index tag re-plans the pages addressed through it.
    void indexTagChanged(int indexTagId);
    bool isMarkedForReactivation(int pageId) const { return m_reactivate.value(pageId, false); }

    int currentScreen() const { return m_currentScreen; }
    int currentPopup() const { return m_currentPopup; }

    // ---- pre-read -------------------------------------------------------------
    void preReadAllPages();
    void preReadBoundPages(const QVector<int> &pages);

    // ---- recipes ----------------------------------------------------------------
    void readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait);
    bool isRecipeConnected(int recipeId);
    bool isRecipeWriteFinished(int recipeId);
    bool isRecipeReadFinished(int recipeId);
    int recipeReadState(int recipeId);
    // The tag ids of a recipe from table "Elements" of the default database;
    // false when the query fails.
    static bool recipeTagIds(int recipeId, QList<int> *tagIds);

private:
    using NodeList = QVector<UDRuntime::TagNode *>;

    // What one page contributes when it is activated.
    struct PagePlan
    {
        NodeList deviceTags;
        QList<UDRuntime::TagNode *> refresh;
        bool indexSeen = false;
    };

    PagePlan planPage(int pageId);
    void evaluate(UDRuntime::TagNode *node);
    void evaluateAlwaysActive();
    void refreshInternal(const PagePlan &plan);
    void unregisterInternalTags(int pageId);
    NodeList deviceTagsOf(int pageId);
    void replan(int pageId, NodeList *tags);
    void collectPreReadTags(int pageId, const QList<int> &exclude, const QHash<int, bool> &enabled, NodeList *tags);
    bool takesPartInPreRead(const UDRuntime::TagNode &node, const QHash<int, bool> &enabled) const;
    QHash<int, bool> enabledConnections() const;
    bool isDeviceValueValid(const UDRuntime::TagNode &node) const;
    void followIndexPackets();

    HMIService &m_service;
    TagServiceHooks &m_hooks;
    TagReader &m_reader;
    const std::unique_ptr<PRO_RuntimeServer> &m_registerServer;
    const std::unique_ptr<InternalTagRefresher> &m_refresher;
    const QHash<int, QList<int>> &m_screenTags;
    const QList<int> &m_alwaysActive;
    QHash<int, QVector<int>> m_bindPages;
    QHash<int, bool> m_reactivate;
    NodeList m_scratch;   // reused device list of the always-active re-plan
    int m_currentScreen = -1;
    int m_currentPopup = -1;
    bool m_indexHandlerSet = false;
};

#endif
