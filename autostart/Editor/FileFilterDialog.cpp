/*
 * Adds a filter field, a search button and a result list to the MessageDlg frame. A search refills
 * the list from m_searchRoot, a click on a row stores its path in m_selectedPath, and Yes sends
 * that path out through quickUpdate().
 */
#include "FileFilterDialog.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

FileFilterDialog::FileFilterDialog(QWidget *parent, Qt::WindowFlags flags)
    : MessageDlg(parent, flags),
      m_filterEdit(new QLineEdit(this)),
      m_searchButton(new QPushButton(tr("Serach"), this)),
      m_resultList(new QListWidget(this))
{
    setContextMenuPolicy(Qt::NoContextMenu);
    m_resultList->setFixedSize(360, 164);
    QHBoxLayout *row = makeInputRow();
    row->addWidget(m_filterEdit);
    row->addWidget(m_searchButton);
    QVBoxLayout *box = boxLayout();
    // The list goes directly under the input row: with the row at index 2 it is inserted at 3.
    // makeInputRow() has to run first, because the position is taken from the row it returns.
    box->insertWidget(box->indexOf(row) + 1, m_resultList, 0, Qt::AlignHCenter);
    connect(m_searchButton, &QPushButton::clicked, this, &FileFilterDialog::slot_searchFilePath);
    connect(m_resultList, &QListWidget::itemClicked, this, &FileFilterDialog::slot_currentItem);
    connect(yesButton(), &QPushButton::clicked, this, &FileFilterDialog::slot_updateProject);
}

void FileFilterDialog::slot_searchFilePath()
{
    if (m_searchRoot.isEmpty())
        return;
    m_resultList->clear();
    searchFolder(m_searchRoot, m_filterEdit->text());
}

void FileFilterDialog::searchFolder(const QString &folder, const QString &filter)
{
    // Without NoDotAndDotDot the walk would enter "." and ".." and never end.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                   QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            // A linked folder could lead back up the tree of a disk: never
            // followed, so the walk ends.
            if (!entry.isSymLink())
                searchFolder(entry.absoluteFilePath(), filter);
        } else if (entry.suffix() == QLatin1String("zip") && entry.fileName().contains(filter, Qt::CaseSensitive)) {
            // suffix() is the text after the last dot, so "plant.v2.zip" passes and "plant.ZIP"
            // does not. An empty filter is contained in every name and so lists every archive.
            m_resultList->addItem(entry.absoluteFilePath());
        }
    }
}

void FileFilterDialog::slot_currentItem(QListWidgetItem *item)
{
    if (item)
        m_selectedPath = item->text();
}

void FileFilterDialog::slot_updateProject()
{
    if (!m_selectedPath.isEmpty())
        emit quickUpdate(m_selectedPath);
}
