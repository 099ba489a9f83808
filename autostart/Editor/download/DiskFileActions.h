#ifndef DISKFILEACTIONS_H
#define DISKFILEACTIONS_H

#include <QtCore/QString>
#include <QtCore/QStringList>

class DiskActionWorker;

// The import and export page's file work on a disk, run on its worker
// thread: screenshot and system-log copies, the boot logo, recipe exports
// and imports. Every file written to a disk goes to a temporary name in its
// folder first, is synced, renamed into place and stamped with the panel's
// local time.
class DiskFileActions
{
public:
    DiskFileActions() = delete;

    struct CopyResult
    {
        int copied = 0;
        int failed = 0;
        int skipped = 0;
    };

    // Copies `source` over `target` (a file of that name is replaced).
    static bool copyFile(const QString &source, const QString &target);

    // Every "*.png" of the screenshot folder into `folder`.
    static CopyResult copyScreenshots(const QString &folder, DiskActionWorker &worker);
    // Where the system logs go: `folder` itself when it lies in a
    // "systemlogs" folder, else its "systemlogs" sub-folder.
    static QString systemLogFolder(const QString &folder);
    static QStringList systemLogFiles();
    // How many of the system logs `folder` already holds.
    static int systemLogDuplicates(const QString &folder);
    static CopyResult copySystemLogs(const QString &folder, bool replace, DiskActionWorker &worker);

    // The boot logo: the PNG converted next to it as "logo.hex" and written
    // into the board's logo. The message for the operator.
    static QString importLogo(const QString &picture);

    // Opens the project database for the recipe store on the worker's own
    // connection; false without one.
    static bool openRecipeStore();
    // The element rows the export of `recipeId` (0: all) writes.
    static int recipeElementCount(int recipeId);
    // 0 or an error code (7 no recipe, 4 unreadable elements, or the last
    // writer's result); with `counted` the written and failed files are
    // appended to `counts` and any file written makes it 0.
    static int exportRecipes(const QString &folder, int recipeId, const QString &codec, const QString &fileName,
                             bool counted, DiskActionWorker *worker, QStringList *counts);
    // 0, or the recipe import result (1 to 6).
    static int importRecipeFile(const QString &file);
    static QString recipeImportText(int result);
};

#endif
