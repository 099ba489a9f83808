/*
 * Calls initSupervisorPictures() first, then sets a style sheet that draws branches with children
 * from two resource images, open and closed.
 */
#include "FileTreeView.h"

#include "SupervisorPictures.h"

FileTreeView::FileTreeView(QWidget *parent)
    : QTreeView(parent)
{
    initSupervisorPictures();
    setStyleSheet(QStringLiteral(
        "QTreeView::branch:has-children:open{image: url(:/images/file_tree_fold.png);} "
        "QTreeView::branch:has-children:closed{image: url(:/images/file_tree_extend.png);}"));
}

FileTreeView::~FileTreeView() = default;
