#include "FileSystemModel.h"

FileSystemModel::FileSystemModel(QObject *parent)
    : QFileSystemModel(parent)
{
    setReadOnly(true);
    setResolveSymlinks(false);
    setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
}

Qt::ItemFlags FileSystemModel::flags(const QModelIndex &index) const
{
    // Read-only already refuses renames; dragging a file out or onto a folder
    // would move it, so neither is offered.
    return QFileSystemModel::flags(index) & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
}
