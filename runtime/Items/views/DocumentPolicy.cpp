/*
 * Answers whether a path may be opened as a document, and under which file. decide() does the
 * work: forms() lists the absolute spellings of the path, canonicalLeading() resolves each, and
 * the first one inside a root goes on to the checks of project, suffix, existence and size. page()
 * and resource() narrow that answer to what a view or a shown page may use. The roots and folders
 * are settled in the constructor, so a disk mounted later needs a new policy from current().
 * shownName() takes no part in the decision and serves display.
 */
#include "DocumentPolicy.h"

#include "HMIMetaInfo.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The slash is added before the prefix is compared, so "/p/documents2/a.txt" does not count as
// inside "/p/documents". The folder itself counts as inside, and an empty folder holds nothing.
bool isInside(const QString &canonicalPath, const QString &folder)
{
    return !folder.isEmpty()
        && (canonicalPath == folder || canonicalPath.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')));
}

} // namespace

DocumentPolicy::DocumentPolicy(const QString &projectFolder, const QStringList &disks)
{
    const QFileInfo project(projectFolder);
    m_project = project.isDir() ? project.canonicalFilePath() : QString();
    m_projectGiven = m_project.isEmpty() ? QString() : QDir::cleanPath(project.absoluteFilePath());
    // A documents folder that is a link out of the project would hand out
    // whatever it points to.
    const QFileInfo documents(documentsFolderOf(projectFolder));
    // Both sides are canonical here, as isInside() compares plain text. If this fails, m_documents
    // stays empty and decide() refuses everything in the project, even when a mounted disk holds
    // it.
    if (!m_project.isEmpty() && documents.isDir() && isInside(documents.canonicalFilePath(), m_project))
        m_documents = documents.canonicalFilePath();
    if (!m_documents.isEmpty())
        m_roots.add(m_documents);
    for (const QString &disk : disks)
        m_roots.add(disk);
}

DocumentPolicy DocumentPolicy::current()
{
    return DocumentPolicy(HMIMetaInfo::projectPath(), AllowedRoots::mountedDisks());
}

QString DocumentPolicy::documentsFolderOf(const QString &projectFolder)
{
    return QDir::cleanPath(projectFolder + QStringLiteral("/documents"));
}

DocumentPolicy::Kind DocumentPolicy::kindOf(const QString &fileName)
{
    // suffix() takes what follows the last dot: "a.html.exe" gives "exe" and so NoKind.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return Page;
    if (suffix == QLatin1String("txt"))
        return Text;
    // No SVG: a drawing may pull in pictures from anywhere by their path.
    static const QStringList pictures = { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                          QStringLiteral("bmp"), QStringLiteral("gif") };
    if (pictures.contains(suffix))
        return Picture;
    if (suffix == QLatin1String("css"))
        return StyleSheet;
    return NoKind;
}

QString DocumentPolicy::fileFilter()
{
    return QStringLiteral("Html (*.htm *.html);;Text (*.txt);;Pictures (*.png *.jpg *.jpeg *.bmp *.gif)");
}

// The canonical form of the part that exists, the rest appended: a name
// not there (yet) is judged by the folder it would be in.
QString DocumentPolicy::canonicalLeading(const QString &absolutePath)
{
    QString existing = absolutePath;
    QStringList rest;
    // Walks up until something exists. For "/p/documents/new/a.html" with no "new" folder, rest
    // becomes "new", "a.html" and existing ends at "/p/documents".
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.absolutePath();
        // The top folder is its own parent, so this ends the loop; decide() passes over an empty
        // result.
        if (parent == existing)
            return QString();
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    for (const QString &part : qAsConst(rest))
        canonical += QLatin1Char('/') + part;
    return canonical;
}

// As the board has it (below PANEL_ROOT) and, for an absolute path that
// exists as it stands (one a dialog gave), as it stands.
QStringList DocumentPolicy::forms(const QString &path) const
{
    if (QDir::isRelativePath(path))
        return { QDir::cleanPath(m_project + QLatin1Char('/') + path) };
    QStringList forms{ QDir::cleanPath(path) };
    // The path as given stays first, because decide() takes the first form that lies in a root.
    const QString board = QDir::cleanPath(UtilsHelper::boardPath(path));
    if (board != forms.first())
        forms.append(board);
    return forms;
}

DocumentPolicy::Decision DocumentPolicy::decide(const QString &path) const
{
    Decision decision;
    // The untouched Decision is a refusal: NotADocument, NoKind and no file. Every early return
    // relies on these defaults.
    if (path.isEmpty() || m_roots.isEmpty() || path.contains(QChar(0)))
        return decision;
    QString canonical;
    for (const QString &form : forms(path)) {
        const QString found = canonicalLeading(form);
        if (!found.isEmpty() && !m_roots.rootOf(found).isEmpty()) {
            canonical = found;
            break;
        }
    }
    // Outside every root, or in the project (a disk that holds it) but not
    // in its documents.
    if (canonical.isEmpty() || (isInside(canonical, m_project) && !isInside(canonical, m_documents)))
        return decision;
    // The suffix is read from the resolved name, so a link "a.html" to "data.db" is judged as "db"
    // and refused.
    decision.kind = kindOf(canonical);
    if (decision.kind == NoKind)
        return decision;
    const QFileInfo file(canonical);
    // A folder named "x.html" ends here too. The kind is already set, so page() and resource() can
    // still tell a missing style sheet from a missing page.
    if (!file.isFile() || !file.isReadable()) {
        decision.verdict = NotFound;
        return decision;
    }
    // A file of exactly MaxBytes, 33554432 bytes, still passes.
    if (file.size() > MaxBytes) {
        decision.verdict = TooLarge;
        return decision;
    }
    decision.verdict = Allowed;
    decision.file = canonical;
    return decision;
}

DocumentPolicy::Decision DocumentPolicy::page(const QString &path) const
{
    Decision decision = decide(path);
    if (decision.kind == StyleSheet) {
        decision.verdict = NotADocument;
        decision.file.clear();
    }
    return decision;
}

DocumentPolicy::Decision DocumentPolicy::resource(const QString &path, Kind wanted) const
{
    Decision decision = decide(path);
    // Asking for a Page or Text is refused even when the file is of that kind.
    if (decision.kind != wanted || (wanted != Picture && wanted != StyleSheet)) {
        decision.verdict = NotADocument;
        decision.file.clear();
    }
    return decision;
}

QString DocumentPolicy::shownName(const QString &path) const
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return path;
    const QString clean = QDir::cleanPath(path);
    // The project may be reached through a link, so its canonical and its given spelling are both
    // tried. With "/p", the path "/p/documents/a.html" becomes "documents/a.html"; the 1 skips the
    // slash.
    for (const QString &project : { m_project, m_projectGiven }) {
        if (isInside(clean, project) && clean != project)
            return clean.mid(project.size() + 1);
    }
    const QString root = UtilsHelper::panelRoot();
    if (root.isEmpty())
        return clean;
    for (const QString &form : { root, QFileInfo(root).canonicalFilePath() }) {
        // Here the slash is kept: root "/tmp/r" turns "/tmp/r/media/a.txt" into "/media/a.txt".
        // The size test leaves out a root of "/" and an empty canonical path.
        if (form.size() > 1 && isInside(clean, form) && clean != form)
            return clean.mid(form.size());
    }
    return clean;
}
