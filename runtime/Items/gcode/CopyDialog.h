#ifndef COPYDIALOG_H
#define COPYDIALOG_H

#include "AllowedRoots.h"
#include "QSSDialog.h"

class FileSystemModel;
class QComboBox;
class QListView;
class QModelIndex;
class QSSPushButton;

// Copies programs between a removable disk (left) and the program folder
// (right). Only the files of the name filters are listed; a file of the same
// name on the other side is replaced only when the operator agrees, and
// then whole (written beside it and renamed over it). Neither side leads
// out of its disk or folder.
class CopyDialog : public QSSDialog
{
    Q_OBJECT

public:
    CopyDialog(const QStringList &nameFilters, const QString &folder, QWidget *parent = nullptr);

    QComboBox *leftBox() const { return m_leftBox; }
    QListView *leftView() const { return m_leftView; }
    QListView *rightView() const { return m_rightView; }
    FileSystemModel *leftModel() const { return m_leftModel; }
    FileSystemModel *rightModel() const { return m_rightModel; }

public slots:
    void slot_leftActivated(const QString &path);
    void slot_rightActivated(const QString &path);
    void slot_leftEnterDirectory(const QModelIndex &index);
    void slot_rightEnterDirectory(const QModelIndex &index);
    void slot_leftToRight();
    void slot_rightToleft();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showFolder(QListView *view, FileSystemModel *model, const QString &path);
    void copySelected(QListView *from, FileSystemModel *fromModel, FileSystemModel *toModel);
    bool copyFile(const QString &source, const QString &target);
    void retranslate();

    AllowedRoots m_roots;
    QComboBox *m_leftBox;
    QComboBox *m_rightBox;
    QListView *m_leftView;
    QListView *m_rightView;
    FileSystemModel *m_leftModel;
    FileSystemModel *m_rightModel;
    QSSPushButton *m_toRight;
    QSSPushButton *m_toLeft;
    QSSPushButton *m_ok;
    QSSPushButton *m_cancel;
};

#endif
