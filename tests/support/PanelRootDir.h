#ifndef PANELROOTDIR_H
#define PANELROOTDIR_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that stands for the panel's file system root while the
// object lives: PANEL_ROOT points at it, and the previous value (or its
// absence) comes back on destruction.
class PanelRootDir
{
public:
    PanelRootDir();
    ~PanelRootDir();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // Where a board path ("/dev/ttyS1", "/logs") lands under this root.
    QString filePath(const QString& boardPath) const;
    // Creates the folder of a board path (and its parents).
    bool makeDir(const QString& boardPath) const;
    // Writes a file at a board path (its folders made first), replacing it.
    bool writeFile(const QString& boardPath, const QByteArray& content) const;
    // Puts a symbolic link at a board path, e.g. a serial port name pointing
    // at one end of a pseudo-terminal pair.
    bool link(const QString& boardPath, const QString& target) const;

private:
    Q_DISABLE_COPY(PanelRootDir)

    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

#endif // PANELROOTDIR_H
