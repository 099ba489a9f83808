#include "FileSystemModel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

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

QVariant FileSystemModel::data(const QModelIndex &index, int role) const
{
    // Column 3 is "Date Modified"; the text as QFileSystemModel writes it.
    if (m_wallClockTimes && role == Qt::DisplayRole && index.isValid() && index.column() == 3)
        return QLocale::system().toString(lastModified(index).toUTC(), QLocale::ShortFormat);
    return QFileSystemModel::data(index, role);
}
