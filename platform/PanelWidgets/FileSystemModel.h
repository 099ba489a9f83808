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

    // QFileSystemModel changes the disk here whatever its read-only flag
    // says: not offered.
    QModelIndex mkdir(const QModelIndex &parent, const QString &name) = delete;
    bool rmdir(const QModelIndex &index) = delete;
    bool remove(const QModelIndex &index) = delete;
};

#endif
