/*
 * Copies screenshots and logs, converts a boot logo, and moves recipes to and from CSV files.
 * copyFile() is the base of both copy actions: the bytes go to a hidden part file, are synced and
 * then renamed over the target, so a copy that breaks off leaves an older target whole.
 * openRecipeStore() names the connection the recipe store uses, so it comes before the recipe
 * calls. Results go back as counts, codes or translated text for the caller to show.
 */
#include "DiskFileActions.h"

#include "DiskActionWorker.h"
#include "ExportFileTime.h"
#include "FileSync.h"
#include "HMIFunctionType.h"
#include "LogRecordExport.h"
#include "LogoFile.h"
#include "PanelDebug.h"
#include "RecipeCsvFile.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Size of the buffer in copyBytes(): 1 << 20 is 1048576 bytes, or 1 MiB.
constexpr int kCopyBlock = 1 << 20;
constexpr int kRecipeWindow = 512;

// DiskFileActions is no QObject and has no tr() of its own; the page's context lets these texts
// share its translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("DownloadPage", text);
}

// write() may take fewer bytes than asked, so the loop goes on where it stopped: if 600 of 1000
// bytes are taken, the next call gets data + 600 and size 400. A size of 0 returns true without a
// write.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Plain read and write with one buffer: the same road as cp, and a pulled
// disk shows as a failed write.
bool copyBytes(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // One buffer per thread, allocated at the first copy and kept for later ones. It can start
    // uninitialized because only the bytes read() has filled are written out.
    static thread_local QByteArray block(kCopyBlock, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        // 0 is the end of the file and leaves ok true; a negative result has already cleared it.
        if (got <= 0)
            break;
        if (!writeAll(out, block.constData(), got)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // The close stands first in the test so that it runs whatever ok says, and an error that shows
    // up only at close still fails the copy.
    return ::close(out) == 0 && ok;
}

// Looks at the folder's direct files only. Symbolic links are left out, hidden files are kept, and
// the order is not fixed.
QStringList filesIn(const QString &folder, const QStringList &patterns)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(patterns, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted))
        files << dir.filePath(name);
    return files;
}

// Gives fixExportFileTime() the one-argument form that openRecipeStore() hands to the CSV writer.
void stampExport(const QString &path)
{
    fixExportFileTime(path, true);
}

} // namespace

bool DiskFileActions::copyFile(const QString &source, const QString &target)
{
    // The part file lies in the target's own folder because rename() cannot cross file systems:
    // "/media/a.png" is first written as "/media/.a.png.part".
    const QString part = QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName()
        + QStringLiteral(".part");
    if (!copyBytes(source, part) || !FileSync::syncFile(part)) {
        QFile::remove(part);
        return false;
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    // This sync is for the renamed directory entry; the one before the rename covered the file's
    // contents.
    FileSync::syncFolder(QFileInfo(target).absolutePath());
    fixExportFileTime(target, true);
    return true;
}

DiskFileActions::CopyResult DiskFileActions::copyScreenshots(const QString &folder, DiskActionWorker &worker)
{
    CopyResult result;
    const QStringList files = filesIn(UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory), { QStringLiteral("*.png") });
    worker.stepper().setTotal(files.size());
    for (const QString &file : files) {
        worker.step();
        const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
        if (copyFile(file, target))
            ++result.copied;
        else
            ++result.failed;
    }
    return result;
}

// "/media/usb" gives "/media/usb/systemlogs/", while "/media/usb/SystemLogs/old" is returned as it
// is, since the test ignores case.
QString DiskFileActions::systemLogFolder(const QString &folder)
{
    if (folder.contains(QLatin1String("/systemlogs/"), Qt::CaseInsensitive))
        return folder;
    return folder + QStringLiteral("/systemlogs/");
}

QStringList DiskFileActions::systemLogFiles()
{
    return filesIn(UtilsHelper::HMIFunctionPath(HMIFunction_SystemLog), { QStringLiteral("*.txt"), QStringLiteral("*.old") });
}

int DiskFileActions::systemLogDuplicates(const QString &folder)
{
    const QDir target(systemLogFolder(folder));
    int count = 0;
    for (const QString &file : systemLogFiles()) {
        if (QFileInfo::exists(target.filePath(QFileInfo(file).fileName())))
            ++count;
    }
    return count;
}

DiskFileActions::CopyResult DiskFileActions::copySystemLogs(const QString &folder, bool replace, DiskActionWorker &worker)
{
    CopyResult result;
    const QStringList files = systemLogFiles();
    worker.stepper().setTotal(files.size());
    const QString destination = systemLogFolder(folder);
    // Without the folder no copy can work, so the whole list counts as failed and no step is
    // reported.
    if (!QDir().mkpath(destination)) {
        result.failed = files.size();
        return result;
    }
    for (const QString &file : files) {
        worker.step();
        const QString target = QDir(destination).filePath(QFileInfo(file).fileName());
        if (!replace && QFileInfo::exists(target)) {
            ++result.skipped;
            continue;
        }
        if (copyFile(file, target))
            ++result.copied;
        else
            ++result.failed;
    }
    return result;
}

QString DiskFileActions::importLogo(const QString &picture)
{
    // The comparison is case-sensitive, so "logo.PNG" is refused before anything is written.
    if (QFileInfo(picture).suffix() != QLatin1String("png"))
        return tr("ERROR:must be png file!");
    const QString logo = QFileInfo(picture).absolutePath() + QStringLiteral("/logo.hex");
    switch (LogoFile::convert(picture, logo, LogoFile::BootLogo)) {
    case LogoFile::PictureUnreadable:
        return tr("ERROR:can not open logo image");
    case LogoFile::NotWritten:
        return tr("ERROR:can not output logo image");
    case LogoFile::Made:
        break;
    }
    FileSync::syncFile(logo);
    UtilsHelper::FlashLogo(logo);
    fixExportFileTime(logo, true);
    return tr("import logo successfully");
}

bool DiskFileActions::openRecipeStore()
{
    if (!LogRecordExport::openProjectDatabase())
        return false;
    RecipeRecordStore::setConnectionName(QLatin1String(LogRecordExport::kProjectConnection));
    RecipeCsvFile::setExportStamp(stampExport);
    return true;
}

int DiskFileActions::recipeElementCount(int recipeId)
{
    QSqlQuery query(RecipeRecordStore::database());
    if (recipeId > 0) {
        query.prepare(QStringLiteral("select count(1) from Elements where id > 0 and RecipeId = ?"));
        query.addBindValue(recipeId);
    } else {
        query.prepare(QStringLiteral("select count(1) from Elements where id > 0"));
    }
    // A query that fails counts as 0 rows, just like an empty table.
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// An unreadable recipe ends the whole export with 4 and leaves `counts` untouched, though files
// written before it stay. Otherwise three recipes with writer results 0, 0 and 5 append "2" and
// "1" and return 0 when `counted`, but return 5, the last result, when not.
int DiskFileActions::exportRecipes(const QString &folder, int recipeId, const QString &codec, const QString &fileName,
                                   bool counted, DiskActionWorker *worker, QStringList *counts)
{
    constexpr int kNoRecipe = 7;
    constexpr int kUnreadable = 4;
    const QList<QPair<QString, int>> recipes = RecipeCsvFile::recipeList(recipeId);
    if (recipes.isEmpty())
        return kNoRecipe;
    RecipeCsvExportOptions options;
    options.codecName = codec;
    int written = 0;
    int failed = 0;
    int last = 0;
    QStringList labels;
    for (const auto &recipe : recipes) {
        // Row 0 of the recipe table is no recipe.
        if (recipe.second <= 0)
            continue;
        RecipeRecordCache cache;
        if (!RecipeCsvFile::rowLabels(recipe.second, labels) || !cache.open(recipe.second, kRecipeWindow))
            return kUnreadable;
        options.fileName = RecipeCsvFile::exportFilePath(folder, recipeId, recipe.first, fileName);
        // The callback's own argument is ignored: each call moves the worker's stepper by one.
        // Without a worker the export runs with no progress.
        const auto progress = [worker](int) {
            if (worker)
                worker->step();
        };
        last = RecipeCsvFile::writeAllRecords(options, labels, cache, progress);
        if (last == 0)
            ++written;
        else
            ++failed;
    }
    if (!counted)
        return last;
    if (counts)
        *counts << QString::number(written) << QString::number(failed);
    return written > 0 ? 0 : last;
}

int DiskFileActions::importRecipeFile(const QString &file)
{
    return RecipeCsvFile::importDataRecords(file);
}

QString DiskFileActions::recipeImportText(int result)
{
    static const char *const texts[] = { QT_TRANSLATE_NOOP("DownloadPage", "Cannot Open File"),
                                         QT_TRANSLATE_NOOP("DownloadPage", "Invalid File Format"),
                                         QT_TRANSLATE_NOOP("DownloadPage", "Not The Same Recipe"),
                                         QT_TRANSLATE_NOOP("DownloadPage", "Invalid Data"),
                                         QT_TRANSLATE_NOOP("DownloadPage", "Insert Data Error"),
                                         QT_TRANSLATE_NOOP("DownloadPage", "Exceeded Max Count Limit") };
    // Codes start at 1 and the array at 0, so 1 gives "Cannot Open File" and 6 the last text. 0,
    // the success code, and values out of range give an empty string.
    return result >= 1 && result <= 6 ? tr(texts[result - 1]) : QString();
}
