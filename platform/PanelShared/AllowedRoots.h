#ifndef ALLOWEDROOTS_H
#define ALLOWEDROOTS_H

#include "PanelSharedGlobal.h"

#include <QString>
#include <QStringList>

// The folders a path handed in from outside (a tag, a link of a page, a name
// typed by the operator) may lead into. A path is taken as the board has
// it (resolved through UtilsHelper::boardPath) or, relative, from the
// project folder; links are followed, and only a path whose canonical form
// lies in a root (or is one) is given back. The roots are canonical too:
// a root that does not exist is left out.
class PANELSHARED_EXPORT AllowedRoots
{
public:
    AllowedRoots() = default;
    explicit AllowedRoots(const QStringList &roots);

    // The project folder and the mounted removable disks.
    static AllowedRoots projectAndDisks();
    // The mount folders of the mounted removable disks (board form).
    static QStringList mountedDisks();

    // Adds a root given as any path (see above); false when it does not exist.
    bool add(const QString &root);
    const QStringList &roots() const { return m_roots; }
    bool isEmpty() const { return m_roots.isEmpty(); }

    // The canonical form of `path` inside a root, empty when it leads out
    // of them or does not exist. With `mayBeNew` the last part need not
    // exist (a file about to be written): its folder must, and the last part
    // must be a plain name.
    QString resolve(const QString &path, bool mayBeNew = false) const;
    bool contains(const QString &path) const { return !resolve(path).isEmpty(); }
    // The root that holds a canonical path; empty for none.
    QString rootOf(const QString &canonicalPath) const;

    // `path` made absolute as the board has it: relative paths from the
    // project folder, board paths below PANEL_ROOT. Not canonical.
    static QString absolute(const QString &path);

private:
    static QStringList candidates(const QString &path);
    static QString canonical(const QString &absolutePath, bool mayBeNew);

    QStringList m_roots;
};

#endif
