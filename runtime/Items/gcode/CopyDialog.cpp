/*
 * Shows two folder lists side by side, removable disks on the left and the given folder on the
 * right, and copies selected files between them. Every path, whether picked in a box, entered in a
 * list or about to be copied, first goes through m_roots.resolve, and an empty result stops the
 * action. Both sides share showFolder and copySelected, so the slots only choose the view and
 * model. Copies happen as soon as an arrow button is pressed; OK and Cancel merely close the
 * dialog, and Cancel undoes nothing.
 */
#include "CopyDialog.h"

#include "FileSync.h"
#include "FileSystemModel.h"
#include "PanelDebug.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "UtilsHelper.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// AllDirs keeps folders listed even when their names miss the filters, so the user can still walk
// into them. Files that miss are hidden, not greyed out, because name filter disabling is off. The
// parent owns the model.
FileSystemModel *filteredModel(const QStringList &filters, QObject *parent)
{
    auto *model = new FileSystemModel(parent);
    model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    model->setNameFilters(filters);
    model->setNameFilterDisables(false);
    return model;
}

QListView *listView(FileSystemModel *model, QWidget *parent)
{
    auto *view = new QListView(parent);
    view->setModel(model);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

} // namespace

CopyDialog::CopyDialog(const QStringList &nameFilters, const QString &folder, QWidget *parent)
    : QSSDialog(parent)
    , m_leftBox(new QComboBox(this))
    , m_rightBox(new QComboBox(this))
    , m_leftModel(filteredModel(nameFilters, this))
    , m_rightModel(filteredModel(nameFilters, this))
    , m_toRight(new QSSPushButton(QStringLiteral(">>"), this))
    , m_toLeft(new QSSPushButton(QStringLiteral("<<"), this))
    , m_ok(new QSSPushButton(this))
    , m_cancel(new QSSPushButton(this))
{
    m_leftView = listView(m_leftModel, this);
    m_rightView = listView(m_rightModel, this);
    m_leftView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_leftView->setObjectName(QStringLiteral("left"));
    m_rightView->setObjectName(QStringLiteral("right"));
    m_toRight->setObjectName(QStringLiteral("toRight"));
    m_toLeft->setObjectName(QStringLiteral("toLeft"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    for (QSSPushButton *button : { m_ok, m_cancel })
        button->setMinimumSize(75, 32);
    // A long mount path must not widen the dialog past the panel's screen:
    // the boxes keep to a short width and elide the rest.
    for (QComboBox *box : { m_leftBox, m_rightBox }) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(20);
    }

    QList<UtilsHelper::RemovableDev> disks;
    UtilsHelper::getRemovableDevPath(disks);
    for (const UtilsHelper::RemovableDev &disk : disks) {
        const QString mount = UtilsHelper::boardPath(disk.mountPath);
        // A mount that m_roots does not take is left out of the box, so it is never offered.
        if (m_roots.add(mount))
            m_leftBox->addItem(mount);
    }
    // Must come before the first showFolder call for this folder, which does nothing when m_roots
    // resolves a path to empty.
    m_roots.add(folder);
    m_rightBox->addItem(folder);

    auto *left = new QVBoxLayout;
    left->addWidget(m_leftBox);
    left->addWidget(m_leftView);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_toRight);
    middle->addWidget(m_toLeft);
    middle->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_rightBox);
    right->addWidget(m_rightView);
    auto *sides = new QHBoxLayout;
    sides->addLayout(left, 1);
    sides->addLayout(middle);
    sides->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    contentLayout()->addLayout(sides);
    contentLayout()->addLayout(buttons);

    // The activated signal also fires when the current entry is picked again. The lists have no
    // ".." row, so picking the entry again is the way back up to its top folder.
    connect(m_leftBox, QOverload<const QString &>::of(&QComboBox::activated), this, &CopyDialog::slot_leftActivated);
    connect(m_rightBox, QOverload<const QString &>::of(&QComboBox::activated), this, &CopyDialog::slot_rightActivated);
    connect(m_leftView, &QListView::activated, this, &CopyDialog::slot_leftEnterDirectory);
    connect(m_rightView, &QListView::activated, this, &CopyDialog::slot_rightEnterDirectory);
    connect(m_toRight, &QPushButton::clicked, this, &CopyDialog::slot_leftToRight);
    connect(m_toLeft, &QPushButton::clicked, this, &CopyDialog::slot_rightToleft);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The OK and Cancel buttons were made without text and get it here, by the same path as a
    // later language change.
    retranslate();

    // Filling a box from code does not emit activated, so the first folders are opened by hand.
    // Without a disk the left list has nothing to show and is disabled.
    if (m_leftBox->count() > 0)
        slot_leftActivated(m_leftBox->itemText(0));
    else
        m_leftView->setEnabled(false);
    slot_rightActivated(folder);
}

void CopyDialog::retranslate()
{
    setTitle(tr("Copy"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

void CopyDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QSSDialog::changeEvent(event);
}

// Opens a folder in one list. A path that does not resolve leaves the list as it was, and so does
// the folder already shown, which keeps its selection.
void CopyDialog::showFolder(QListView *view, FileSystemModel *model, const QString &path)
{
    const QString folder = m_roots.resolve(path);
    if (folder.isEmpty() || model->rootPath() == folder)
        return;
    // The view needs the index that setRootPath returns; changing the model's root alone would not
    // move the view.
    view->setRootIndex(model->setRootPath(folder));
    // A selection left from the old folder would otherwise still be copied by the arrow buttons.
    view->clearSelection();
}

void CopyDialog::slot_leftActivated(const QString &path)
{
    showFolder(m_leftView, m_leftModel, path);
}

void CopyDialog::slot_rightActivated(const QString &path)
{
    showFolder(m_rightView, m_rightModel, path);
}

void CopyDialog::slot_leftEnterDirectory(const QModelIndex &index)
{
    // Activating a file does nothing; only folders are entered.
    if (m_leftModel->isDir(index))
        showFolder(m_leftView, m_leftModel, m_leftModel->filePath(index));
}

void CopyDialog::slot_rightEnterDirectory(const QModelIndex &index)
{
    if (m_rightModel->isDir(index))
        showFolder(m_rightView, m_rightModel, m_rightModel->filePath(index));
}

void CopyDialog::slot_leftToRight()
{
    copySelected(m_leftView, m_leftModel, m_rightModel);
}

void CopyDialog::slot_rightToleft()
{
    copySelected(m_rightView, m_rightModel, m_leftModel);
}

// Copies into the folder the other list currently shows, not into its top folder. Folders in the
// selection are skipped, so nothing is copied recursively.
void CopyDialog::copySelected(QListView *from, FileSystemModel *fromModel, FileSystemModel *toModel)
{
    const QString folder = m_roots.resolve(toModel->rootPath());
    if (folder.isEmpty() || !from->selectionModel())
        return;
    for (const QModelIndex &index : from->selectionModel()->selectedIndexes()) {
        // Each source is resolved again at the moment of copying, and the target name is taken
        // from the resolved path.
        const QString source = m_roots.resolve(fromModel->filePath(index));
        if (source.isEmpty() || !QFileInfo(source).isFile())
            continue;
        const QString name = QFileInfo(source).fileName();
        const QString target = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target)) {
            QSSMessageBox question(QSSMessageBox::Question, tr("Copy"),
                                   tr("%1 already exists.\nDo you want to replace it?").arg(name), this);
            // A refusal skips this file only; the loop goes on with the next one.
            if (!question.exec())
                continue;
        }
        copyFile(source, target);
    }
}

// The copy is written beside the target and renamed over it, so an old file
// of that name stays whole until the new one is complete.
bool CopyDialog::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    QSaveFile out(target);
    // The target is opened only if the source could be, so an unreadable source creates nothing
    // beside the target.
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    // Reads in pieces to keep memory use small: 150 KB goes as 64, 64 and 22 KB. An empty source
    // skips the loop and commits an empty file.
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        // An empty chunk before the end means a read error, and a short write means the target did
        // not take it all; both end the copy.
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    // After a failure commit() is not reached, and QSaveFile drops its temporary file when it is
    // destroyed, leaving the old target in place.
    ok = ok && out.commit();
    // The folder is synced after the commit, since the rename changes the folder's entry and not
    // just the file's contents.
    if (ok)
        FileSync::syncFolder(QFileInfo(target).absolutePath());
    else
        PANEL_DEBUG << "copy failed:" << source << "to" << target << out.errorString() << in.errorString();
    return ok;
}
