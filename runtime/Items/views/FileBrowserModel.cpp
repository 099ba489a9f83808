/*
 * Serves the column titles from a replaceable list; setHeaders() emits nothing, so the caller must
 * signal the change.
 */
#include "FileBrowserModel.h"

FileBrowserModel::FileBrowserModel(QObject *parent)
    : FileSystemModel(parent)
    , m_headers{ QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                 QStringLiteral("Date Modified") }
{
}

QVariant FileBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles and vertical headers go straight to QAbstractItemModel, passing over
    // FileSystemModel.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers.at(section)) : QVariant();
    return QAbstractItemModel::headerData(section, orientation, role);
}
