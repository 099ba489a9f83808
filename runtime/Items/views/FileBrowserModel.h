#ifndef FILEBROWSERMODEL_H
#define FILEBROWSERMODEL_H

#include "FileSystemModel.h"

#include <QStringList>

// The file tree of the file browser: the disk's read-only tree with the
// browser's translated column headers.
class FileBrowserModel : public FileSystemModel
{
    Q_OBJECT

public:
    explicit FileBrowserModel(QObject *parent = nullptr);

    void setHeaders(const QStringList &headers) { m_headers = headers; }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
};

#endif
