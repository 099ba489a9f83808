#ifndef FILESYSTEMMODEL_H
#define FILESYSTEMMODEL_H

#include "PanelWidgetsGlobal.h"
#include <QtWidgets/QFileSystemModel>

// The file tree of a removable disk (or another folder the operator may
// browse): a QFileSystemModel that shows the folders and files below its root
// and changes nothing. Symbolic links are left out, so a link on a disk never
// leads the tree (or a path picked in it) off that disk; renames, drops and
// edits are refused.
class PANELWIDGETS_EXPORT FileSystemModel : public QFileSystemModel
{
    Q_OBJECT

public:
    explicit FileSystemModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A removable disk keeps the panel's wall-clock time in its file times
    // as if it were UTC (what the panel stamps on its exports, and what a
    // FAT disk from a PC holds): with this set, "Date Modified" shows that
    // time as it stands, not moved once more into the panel's zone.
    void setWallClockTimes(bool wallClock) { m_wallClockTimes = wallClock; }
    bool wallClockTimes() const { return m_wallClockTimes; }

    // QFileSystemModel changes the disk here whatever its read-only flag
    // says: not offered.
    QModelIndex mkdir(const QModelIndex &parent, const QString &name) = delete;
    bool rmdir(const QModelIndex &index) = delete;
    bool remove(const QModelIndex &index) = delete;

private:
    bool m_wallClockTimes = false;
};

#endif
