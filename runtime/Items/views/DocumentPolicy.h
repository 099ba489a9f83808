#ifndef DOCUMENTPOLICY_H
#define DOCUMENTPOLICY_H

#include "AllowedRoots.h"

#include <QString>
#include <QStringList>

// What the document views may open: pages (.html, .htm), texts (.txt) and
// pictures inside the project's "documents" folder or on a mounted
// removable disk. A path is judged by its canonical form (no "..", no link
// leading out), so the rest of the panel stays out of reach: the project's
// keys and certificates (crt/), its databases and runtime.* files, the
// programs and the system's files are no documents, wherever a tag, a link
// or a typed name points.
class DocumentPolicy
{
public:
    enum Kind { NoKind, Page, Text, Picture, StyleSheet };
    enum Verdict { Allowed, NotADocument, NotFound, TooLarge };

    struct Decision
    {
        Verdict verdict = NotADocument;
        Kind kind = NoKind;
        QString file;   // the canonical file when allowed
    };

    // A page, text or picture is read whole into memory: a disk's film or
    // image of a disk named like a page must not take the panel's memory.
    static constexpr qint64 MaxBytes = 32 * 1024 * 1024;

    // None: every path is refused.
    DocumentPolicy() = default;
    // `projectFolder`/documents and the `disks` (mount folders, board form);
    // relative paths are taken from `projectFolder`.
    DocumentPolicy(const QString &projectFolder, const QStringList &disks);
    // The project's documents and the disks mounted now.
    static DocumentPolicy current();

    static QString documentsFolderOf(const QString &projectFolder);
    // By the name's suffix, whatever its case.
    static Kind kindOf(const QString &fileName);
    // The file dialog's filter, pages first.
    static QString fileFilter();

    // The canonical folders documents are taken from; the documents folder first.
    QStringList roots() const { return m_roots.roots(); }
    // A file shown as a page of its own: a page, a text or a picture.
    Decision page(const QString &path) const;
    // A file a shown page draws on: a picture, or a style sheet.
    Decision resource(const QString &path, Kind wanted) const;
    // `path` as the project names it, for the operator's eyes: relative to
    // the project folder inside it, else in the board's form (no temporary
    // root in front); a relative path or one outside the panel as given.
    QString shownName(const QString &path) const;

private:
    Decision decide(const QString &path) const;
    QStringList forms(const QString &path) const;
    static QString canonicalLeading(const QString &absolutePath);

    AllowedRoots m_roots;
    QString m_project;     // canonical
    QString m_projectGiven;   // cleaned, as given
    QString m_documents;   // canonical; empty without one inside the project
};

#endif
