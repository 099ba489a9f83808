// The recipe views' system functions: each finds the view by the item id of
// its first argument and runs its command on the GUI thread (a script thread
// must not touch the view's widgets).

#include "MainWindow.h"

#include "ArgumentText.h"
#include "RecipeManager.h"
#include "RecipeView.h"

#include <QGraphicsProxyWidget>

namespace {

// Every command of these views carries the item id in its first field, so the lookup has one place
// to read it from.
int viewId(const QString &arguments)
{
    return ArgumentText(arguments).integer(0);
}

// The status tag of the third field; -1 without one.
int statusTag(const QString &arguments)
{
    const ArgumentText args(arguments);
    return args.hasFields(3) ? args.integer(2) : -1;
}

} // namespace

// Finds the screen item by id and unwraps the widget it hosts. Both casts pass a null through, so
// an unknown id, an item that is no proxy and a proxy with another widget class all give nullptr.
// Callers must test the result.
RecipeView *MainWindow::recipeViewOf(int itemId) const
{
    auto *host = dynamic_cast<QGraphicsProxyWidget *>(itemById(itemId));
    return host ? qobject_cast<RecipeView *>(host->widget()) : nullptr;
}

// The lambda holds its own copy of the text, since it may run on another thread than the caller's.
// A false from runOnGuiThread means the work was not handed over, and it then runs here directly.
#define PANEL_RECIPE_VIEW_COMMAND(function, command)                                                       \
    void MainWindow::function(const QString &arguments)                                                    \
    {                                                                                                      \
        const auto run = [this, arguments] {                                                               \
            if (RecipeView *view = recipeViewOf(viewId(arguments)))                                        \
                view->command();                                                                           \
        };                                                                                                 \
        if (!runOnGuiThread(run))                                                                          \
            run();                                                                                         \
    }

// These seven commands use nothing but the item id; a status field in the argument is not read.
PANEL_RECIPE_VIEW_COMMAND(RecipeViewShowOperatorNotes, slot_helpButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(RecipeViewSaveDataRecord, slot_saveButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(RecipeViewSaveAsDataRecord, slot_saveAsButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(RecipeViewDeleteDataRecord, slot_deleteButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(RecipeViewGetDataRecordFromPLC, slot_fromPlcButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(RecipeViewSynchronizeDataRecordWithTags, slot_synthronizeButtonClicked)
PANEL_RECIPE_VIEW_COMMAND(PrintRecipe, slot_print)

#undef PANEL_RECIPE_VIEW_COMMAND

void MainWindow::RecipeViewNewDataRecord(const QString &arguments)
{
    // The view is looked up inside the lambda, so the search and the use of the pointer happen
    // together on the GUI thread.
    const auto run = [this, arguments] {
        const int status = statusTag(arguments);
        RecipeView *view = recipeViewOf(viewId(arguments));
        // Without a view the status tag is left as it was.
        if (!view)
            return;
        const bool created = view->newDataRecord();
        RecipeManager::setStatusTag(status, created ? RecipeManager::Done : RecipeManager::Failed);
    };
    if (!runOnGuiThread(run))
        run();
}

void MainWindow::RecipeViewSetDataRecordToPLC(const QString &arguments)
{
    const auto run = [this, arguments] {
        const int status = statusTag(arguments);
        RecipeView *view = recipeViewOf(viewId(arguments));
        if (!view)
            return;
        // Busy must be written before the call: the view receives the same tag, and a Busy written
        // afterwards could cover the result.
        RecipeManager::setStatusTag(status, RecipeManager::Busy);
        view->setDataRecordToPlc(status);
    };
    if (!runOnGuiThread(run))
        run();
}
