/*
 * Lets the operator browse folders and choose a file name within a set of root folders. Every
 * change of folder goes through setFolder, which resolves the path against m_roots and then has
 * refresh rebuild the list from m_folder and m_patterns. accept turns the typed name into a path,
 * resolves it the same way and stores it in m_selected before closing. The two static functions
 * run the dialog and return that path, or an empty string on cancel.
 */
#include "QSSFileDialog.h"

#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSListWidget.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "ShowTooltips.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QStyle>

namespace {

const QSize kDialogSize(560, 380);

// The patterns of one filter entry: "Html (*.htm *.html)" gives *.htm, *.html.
QStringList patternsOf(const QString &entry)
{
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)"));
    const QRegularExpressionMatch match = inParentheses.match(entry);
    // An entry without parentheses is itself read as the patterns, so a bare "*.xml" works.
    const QString patterns = match.hasMatch() ? match.captured(1) : entry;
    return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool isPlainName(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

// A disk by its name ("USB", "SD Card"), another root by its folder's
// name: where the panel keeps it is nothing the operator needs to read.
QString rootLabel(const QString &root)
{
    QList<UtilsHelper::RemovableDev> devices;
    UtilsHelper::getRemovableDevPath(devices);
    for (const UtilsHelper::RemovableDev &device : qAsConst(devices)) {
        // The canonical form lets a mount path that runs through a link still match its root.
        if (QFileInfo(device.mountPath).canonicalFilePath() == root)
            return device.name;
    }
    const QString name = QFileInfo(root).fileName();
    // The file name of "/" is empty, so that root is shown as it is.
    return name.isEmpty() ? root : name;
}

bool matchesAny(const QString &name, const QList<QStringList> &filters)
{
    for (const QStringList &patterns : filters) {
        // The match ignores case: "PLAN.XML" fits "*.xml".
        if (QDir::match(patterns, name))
            return true;
    }
    return false;
}

} // namespace

QSSFileDialog::QSSFileDialog(Mode mode, QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter, const QStringList &roots)
    : QSSDialog(parent)
    , m_mode(mode)
    , m_rootChoice(new QSSComboBox(this))
    , m_up(new QSSPushButton(tr("Up"), this))
    , m_path(new QSSLabel(this))
    , m_list(new QSSListWidget(this))
    , m_filterChoice(new QSSComboBox(this))
    , m_name(new QSSLineEdit(this))
{
    setTitle(caption);
    setModal(true);
    m_rootChoice->setObjectName(QStringLiteral("roots"));
    m_up->setObjectName(QStringLiteral("up"));
    m_path->setObjectName(QStringLiteral("folder"));
    m_path->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setObjectName(QStringLiteral("entries"));
    m_filterChoice->setObjectName(QStringLiteral("filter"));
    m_name->setObjectName(QStringLiteral("name"));
    auto *accept = new QSSPushButton(mode == Open ? tr("Open") : tr("Save"), this);
    accept->setObjectName(QStringLiteral("accept"));
    auto *cancel = new QSSPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_rootChoice, 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(m_up, 0, 2);
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addWidget(m_name, 2, 0, 1, 2);
    grid->addWidget(accept, 2, 2);
    grid->addWidget(m_filterChoice, 3, 0, 1, 2);
    grid->addWidget(cancel, 3, 2);
    grid->setColumnStretch(1, 1);
    contentLayout()->addLayout(grid, 1);

    QSize size = kDialogSize;
    // Never larger than the parent's window: in one of 800 by 300 the dialog becomes 560 by 300.
    if (parent)
        size = size.boundedTo(parent->window()->size());
    resize(size);

    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        m_filterChoice->addItem(entry);
        // m_filters keeps the order of the combo box entries, so one index serves both in
        // chooseFilter.
        m_filters.append(patternsOf(entry));
    }
    m_filterChoice->setVisible(m_filters.size() > 1);
    // Without a filter this is an empty list, with which QDir lists every name.
    m_patterns = m_filters.value(0);

    QStringList wanted = roots;
    // Without given roots, the start folder itself and the mounted disks become the roots.
    if (wanted.isEmpty())
        wanted = QStringList(folder.isEmpty() ? QStringLiteral("./") : folder) + AllowedRoots::mountedDisks();
    for (const QString &root : qAsConst(wanted))
        m_roots.add(root);
    // The label is for reading only; chooseRoot and setFolder work with the path kept as item
    // data.
    for (const QString &root : m_roots.roots())
        m_rootChoice->addItem(rootLabel(root), root);

    // activated comes only from the operator's choice, so setCurrentIndex in setFolder does not
    // call chooseRoot back.
    connect(m_rootChoice, QOverload<int>::of(&QComboBox::activated), this, &QSSFileDialog::chooseRoot);
    connect(m_filterChoice, QOverload<int>::of(&QComboBox::activated), this, &QSSFileDialog::chooseFilter);
    connect(m_up, &QPushButton::clicked, this, &QSSFileDialog::up);
    connect(m_list, &QListWidget::itemClicked, this, &QSSFileDialog::entryClicked);
    connect(m_list, &QListWidget::itemActivated, this, &QSSFileDialog::entryActivated);
    connect(accept, &QPushButton::clicked, this, &QSSFileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_name, &QLineEdit::returnPressed, this, &QSSFileDialog::accept);

    // A name is typed at once, on the soft keyboard or keys.
    m_name->setFocus();
    const QString start = m_roots.resolve(folder.isEmpty() ? QStringLiteral("./") : folder);
    // A start folder that is missing or outside the roots gives way to the first root. If that
    // fails too, m_folder stays empty, and up and accept do nothing.
    if (!setFolder(start) && !m_roots.isEmpty())
        setFolder(m_roots.roots().first());
}

QString QSSFileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter, const QStringList &roots)
{
    QSSFileDialog dialog(Open, parent, caption, folder, filter, roots);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFile() : QString();
}

QString QSSFileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                       const QString &filter, const QStringList &roots)
{
    QSSFileDialog dialog(Save, parent, caption, folder, filter, roots);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFile() : QString();
}

bool QSSFileDialog::setFolder(const QString &folder)
{
    const QString canonical = m_roots.resolve(folder);
    // A refused folder leaves the current one and its list untouched.
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
        return false;
    m_folder = canonical;
    // Keeps the root choice in step when the folder was reached another way; findData gives -1 for
    // an unknown root.
    const int root = m_rootChoice->findData(m_roots.rootOf(canonical));
    if (root >= 0)
        m_rootChoice->setCurrentIndex(root);
    refresh();
    return true;
}

bool QSSFileDialog::up()
{
    // A root is the top: from there no step leads to its parent, even if another root lies above
    // it.
    if (m_folder.isEmpty() || m_roots.roots().contains(m_folder))
        return false;
    return setFolder(QFileInfo(m_folder).absolutePath());
}

void QSSFileDialog::chooseRoot(int index)
{
    setFolder(m_rootChoice->itemData(index).toString());
}

void QSSFileDialog::chooseFilter(int index)
{
    m_patterns = m_filters.value(index);
    refresh();
}

void QSSFileDialog::refresh()
{
    m_list->clear();
    const QString root = m_roots.rootOf(m_folder);
    // Shows the path from the root on: with root "/mnt/usb", the folder "/mnt/usb/logs" reads
    // "/logs" and the root itself "/".
    const QString inside = m_folder.mid(root.size());
    m_path->setText(inside.isEmpty() ? QStringLiteral("/") : inside);
    m_up->setEnabled(m_folder != root);
    QDir dir(m_folder);
    dir.setNameFilters(m_patterns);
    // AllDirs lists folders whatever the name filters say, so browsing works under any filter.
    // Symbolic links are left out.
    const QFileInfoList infos = dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QFileInfo &info : infos) {
        // Made with the list as parent, the item adds itself and belongs to the list; clear
        // deletes it.
        auto *entry = new QListWidgetItem(info.isDir() ? folderIcon : fileIcon, info.fileName(), m_list);
        // This flag tells folders from files in entries, entryClicked and entryActivated.
        entry->setData(Qt::UserRole, info.isDir());
    }
}

QStringList QSSFileDialog::entries() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *entry = m_list->item(i);
        // Folders carry a trailing slash, as in "logs/", to tell them from files.
        names.append(entry->text() + (entry->data(Qt::UserRole).toBool() ? QStringLiteral("/") : QString()));
    }
    return names;
}

void QSSFileDialog::entryClicked(QListWidgetItem *entry)
{
    // setFolder rebuilds the list and so deletes `entry`; do not use it after that call.
    if (entry->data(Qt::UserRole).toBool())
        setFolder(m_folder + QLatin1Char('/') + entry->text());
    else
        m_name->setText(entry->text());
}

void QSSFileDialog::entryActivated(QListWidgetItem *entry)
{
    // A click already opens a folder, so activation acts on files only.
    if (entry->data(Qt::UserRole).toBool())
        return;
    m_name->setText(entry->text());
    accept();
}

void QSSFileDialog::setFileName(const QString &name)
{
    m_name->setText(name);
}

QString QSSFileDialog::fileName() const
{
    return m_name->text();
}

void QSSFileDialog::refuse(const QString &why)
{
    // Only tells the reason; the callers return afterwards, and the dialog stays open for another
    // name.
    showTooltips(m_name, why);
}

// Saving, a name that none of the filters takes gets the chosen filter's
// suffix ("mix1" saved as XML is "mix1.xml"), as a name typed on a panel
// rarely brings its own.
QString QSSFileDialog::withFilterSuffix(const QString &name) const
{
    // A match with any filter is enough: "mix1.csv" keeps its name while XML is chosen, if a CSV
    // filter exists too.
    if (m_mode != Save || m_filters.isEmpty() || matchesAny(name, m_filters))
        return name;
    // Only a plain pattern gives a suffix. The first one of the chosen filter counts, so "*.htm
    // *.html" adds ".htm", while "*.*" leaves the name alone.
    static const QRegularExpression plainSuffix(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch match = plainSuffix.match(m_patterns.value(0));
    return match.hasMatch() ? name + QLatin1Char('.') + match.captured(1) : name;
}

void QSSFileDialog::accept()
{
    if (m_folder.isEmpty())
        return;
    const QString typed = m_name->text().trimmed();
    if (typed.isEmpty()) {
        refuse(tr("Type a file name first."));
        return;
    }
    // The suffix comes first, so that the check below sees the final name.
    const QString name = withFilterSuffix(typed);
    if (!isPlainName(name)) {
        refuse(tr("A file name without \"/\" or \"..\", please."));
        return;
    }
    const QString path = m_folder + QLatin1Char('/') + name;
    const QFileInfo info(path);
    // The name of a folder opens it instead of choosing it. A link to a folder does not pass here
    // and is refused below.
    if (info.isDir() && !info.isSymLink()) {
        setFolder(path);
        m_name->clear();
        return;
    }
    // The flag is true only for saving, where the file need not exist yet. From here on the
    // resolved path is used, not the typed one.
    const QString chosen = m_roots.resolve(path, m_mode == Save);
    if (chosen.isEmpty() || QFileInfo(chosen).isDir()) {
        refuse(m_mode == Open ? tr("No such file here.") : tr("This name cannot be written here."));
        return;
    }
    // Declining leaves the dialog open with the name still in place.
    if (m_mode == Save && QFileInfo::exists(chosen) && !confirmReplace(chosen))
        return;
    // Set before closing, as the static functions read it once exec has returned.
    m_selected = chosen;
    QDialog::accept();
}

bool QSSFileDialog::confirmReplace(const QString &path)
{
    QSSMessageBox box(QSSMessageBox::Question, title(),
                      tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()), this);
    // Only the result 1 allows replacing; any other way out of the box keeps the file.
    return box.exec() == 1;
}
