#ifndef BOUNDCHILDNOTES_H
#define BOUNDCHILDNOTES_H

#include "PanelSharedGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The folder of the notes that bound children (BoundChildProcess) leave for
// the sweep (ChildReaper), and the only way into it. The folder is the
// panel's own: every part of its path below the board root is opened
// without following links and must belong to this user or root, the folder
// itself is made 0700 (a looser one is tightened). A folder that fails is
// refused and logged, and nothing in it is touched. Inside, only names of
// the note pattern ("<name>.note") are listed, read, written or removed,
// each opened without following links and read only when a regular file.
class PANELSHARED_EXPORT BoundChildNotes
{
public:
    // Opens `folder`, making what is missing of it.
    explicit BoundChildNotes(const QString &folder);
    ~BoundChildNotes();
    BoundChildNotes(const BoundChildNotes &) = delete;
    BoundChildNotes &operator=(const BoundChildNotes &) = delete;

    // The folder passed its checks.
    bool isOpen() const { return m_fd >= 0; }

    // "<name>.note" for a name of letters, digits, '-' and '_'.
    static bool isNoteName(const QString &fileName);
    static QString noteFileName(const QString &name) { return name + QStringLiteral(".note"); }

    // The note names in the folder.
    QStringList noteNames() const;
    // At most `maxBytes` of a note; empty when it is no regular file.
    QByteArray read(const QString &fileName, qint64 maxBytes) const;
    // Written whole through a temporary file renamed into place.
    bool write(const QString &fileName, const QByteArray &content) const;
    bool remove(const QString &fileName) const;

private:
    int m_fd = -1;
};

#endif
