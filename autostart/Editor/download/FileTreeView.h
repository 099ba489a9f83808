#ifndef FILETREEVIEW_H
#define FILETREEVIEW_H

#include <QtWidgets/QTreeView>

// The chosen disk's files and folders on the import and export page; its
// branches are drawn with the supervisor's fold pictures.
class FileTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit FileTreeView(QWidget *parent = nullptr);
    ~FileTreeView() override;
};

#endif
