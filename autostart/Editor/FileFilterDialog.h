#ifndef FILEFILTERDIALOG_H
#define FILEFILTERDIALOG_H

#include "MessageDlg.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Finds project archives on a disk: every "*.zip" (exact, lower-case suffix)
// below the search root whose name holds the filter text, listed depth first
// in the order the folders are met. Yes with a chosen file emits
// quickUpdate(path); the box keeps its list and choice between uses.
class FileFilterDialog : public MessageDlg
{
    Q_OBJECT

public:
    explicit FileFilterDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Nothing is searched while the root is empty.
    void setSearchRoot(const QString &root) { m_searchRoot = root; }
    QString searchRoot() const { return m_searchRoot; }
    QString selectedPath() const { return m_selectedPath; }
    QLineEdit *filterEdit() const { return m_filterEdit; }
    QPushButton *searchButton() const { return m_searchButton; }
    QListWidget *resultList() const { return m_resultList; }

signals:
    void quickUpdate(const QString &path);

public slots:
    void slot_searchFilePath();
    void slot_currentItem(QListWidgetItem *item);
    void slot_updateProject();

private:
    void searchFolder(const QString &folder, const QString &filter);

    QString m_searchRoot;
    QString m_selectedPath;
    QLineEdit *m_filterEdit;
    QPushButton *m_searchButton;
    QListWidget *m_resultList;
};

#endif
