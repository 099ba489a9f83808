/*
 * Lets the operator choose a mounted disk and pick a file or folder, whose path is written to two
 * tags. A show, the update button or a disk alarm runs slot_updateBtnClicked(), which refills the
 * device box; the box's index change runs slot_deviceChanged(), and that hands the mount path to
 * setRootPath() for a fresh model. A tap in the tree ends in slot_clicked(), which writes the
 * tags. m_deviceList and m_programFolder link the box's texts to paths, so they must be set before
 * an entry that needs them is added.
 */
#include "FileBrowserView.h"

#include "FileBrowserModel.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PathTag.h"
#include "QSSComboBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTreeView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Marked for translation here but translated in translatedHeaders(), since the language can change
// at run time. The order is that of the model's columns.
const char *const kHeaders[] = { QT_TRANSLATE_NOOP("FileBrowserView", "Name"), QT_TRANSLATE_NOOP("FileBrowserView", "Size"),
                                 QT_TRANSLATE_NOOP("FileBrowserView", "Type"),
                                 QT_TRANSLATE_NOOP("FileBrowserView", "Date Modified") };

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The system alarms of an SD card or a USB disk inserted or taken out.
bool isDiskAlarm(int id)
{
    return id == 100017 || id == 100018 || id == 100020 || id == 100021;
}

} // namespace

FileBrowserView::FileBrowserView(QWidget *parent)
    : QSSWidget(parent)
    , m_update(new QSSPushButton(this))
    , m_mountLabel(new QSSLabel(this))
    , m_devices(new QSSComboBox(this))
    , m_fileLabel(new QSSLabel(this))
    , m_fileName(new QSSLineEdit(this))
    , m_tree(new QSSTreeView(this))
{
    m_update->setObjectName(QStringLiteral("Update"));
    m_devices->setObjectName(QStringLiteral("devices"));
    m_fileName->setObjectName(QStringLiteral("fileName"));
    // Placeholders until the first show refills the box. The index signal is not connected yet, so
    // no tree is opened for them.
    m_devices->addItems({ QStringLiteral("USB"), QStringLiteral("SD Card") });
    m_fileName->setReadOnly(true);
    m_fileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setMouseTracking(true);
    m_tree->setStyleSheet(QStringLiteral(
        "QTreeView::branch:has-children:open{image: url(:/images/delete_line.png);} "
        "QTreeView::branch:has-children:closed{image: url(:/images/add_line.png);}"));

    auto *row = new QHBoxLayout;
    row->addWidget(m_update);
    row->addWidget(m_mountLabel);
    row->addWidget(m_devices);
    row->addWidget(m_fileLabel);
    row->addWidget(m_fileName, 2);
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_tree, 1);

    setMinimumSize(380, 145);
    const int type = HMIMetaInfo::deviceType();
    if (type == 4 || type == 16)
        setMaximumSize(HMIMetaInfo::screenSize(type));

    connect(m_devices, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FileBrowserView::slot_deviceChanged);
    // Taps and activation pick an entry; passing over one does not.
    connect(m_tree, &QAbstractItemView::clicked, this, &FileBrowserView::slot_clicked);
    connect(m_tree, &QAbstractItemView::activated, this, &FileBrowserView::slot_clicked);
    connect(m_update, &QPushButton::clicked, this, &FileBrowserView::slot_updateBtnClicked);
    // Without a service the view still works, but refreshes by button and show alone.
    if (HMIService *service = HMIService::getHMIService())
        connect(service, &HMIService::systemAlarmActivated, this, &FileBrowserView::diskAlarm);
    retranslate();
}

void FileBrowserView::diskAlarm(int id)
{
    // A disk pulled out must not stay listed with the tree it had; a hidden
    // view updates at its next show.
    if (isDiskAlarm(id) && isVisible())
        slot_updateBtnClicked();
}

void FileBrowserView::setShowFileName(bool show)
{
    m_showFileName = show;
    m_fileLabel->setVisible(show);
    m_fileName->setVisible(show);
}

void FileBrowserView::setViewStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    setStyleSheet(sheet);
}

// The view writes this tag and does not follow it: a new value moves nothing in the tree. The same
// holds for the file tag below.
void FileBrowserView::slot_tagIdChanged(const QVariant &, int, int)
{
}

void FileBrowserView::slot_fileTagIdChanged(const QVariant &, int, int)
{
}

QList<UtilsHelper::RemovableDev> FileBrowserView::mountedDevices() const
{
    QList<UtilsHelper::RemovableDev> devices;
    UtilsHelper::getRemovableDevPath(devices);
    return devices;
}

QString FileBrowserView::programFolderEntry()
{
    const QFileInfo folder(UtilsHelper::boardPath(QLatin1String(ProgramFolder)));
    if (folder.isDir())
        return QDir::cleanPath(folder.absoluteFilePath());
    // Falls back to the folder that would hold the program folder, and to an empty string when
    // that is missing too.
    const QFileInfo parent(folder.absolutePath());
    return parent.isDir() ? parent.absoluteFilePath() : QString();
}

void FileBrowserView::slot_updateBtnClicked()
{
    // Must come before the box is touched: clear() and the first addItem() change the index, and
    // slot_deviceChanged() then looks in this list.
    m_deviceList = mountedDevices();
    const QString remembered = m_devices->currentText();
    // Clearing empties the current text, which is why it is remembered first. The tree is dropped
    // and built anew even if the same disk comes back.
    m_devices->clear();
    for (const UtilsHelper::RemovableDev &device : qAsConst(m_deviceList))
        m_devices->addItem(device.name);
    const int type = HMIMetaInfo::deviceType();
    m_programFolder.clear();
    if (type == 9 || type == 13) {
        // Stored before it is added, because as the first entry it becomes current at once and
        // slot_deviceChanged() compares the text with m_programFolder.
        m_programFolder = programFolderEntry();
        m_devices->addItem(m_programFolder);
    }
    // The first entry added is already current; this goes back to the earlier choice if it is
    // still listed, and otherwise the first entry stays.
    for (int i = 0; i < m_devices->count(); ++i) {
        if (m_devices->itemText(i) == remembered) {
            m_devices->setCurrentIndex(i);
            break;
        }
    }
}

void FileBrowserView::slot_deviceChanged(int)
{
    const QString current = m_devices->currentText();
    QString path;
    for (const UtilsHelper::RemovableDev &device : qAsConst(m_deviceList)) {
        if (device.name == current)
            path = device.mountPath;
    }
    // The program folder's entry browses that folder.
    if (path.isEmpty() && !m_programFolder.isEmpty() && current == m_programFolder)
        path = m_programFolder;
    // A path of "/" would open the panel's whole file system, so it is passed over and the tree
    // stays as it is. An empty path does go through and clears the tree.
    if (path != QLatin1String("/") && path != QLatin1String(".") && path != QLatin1String(".."))
        setRootPath(path);
}

void FileBrowserView::setRootPath(const QString &path)
{
    // A view does not delete its old selection model when it gets another model, so it is fetched
    // here and deleted once the view has let go of it. The old file model follows for the same
    // reason: the view must not hold it any more.
    QItemSelectionModel *oldSelection = m_tree->selectionModel();
    m_tree->setModel(nullptr);
    delete oldSelection;
    delete m_model;
    m_model = nullptr;
    if (path.isEmpty()) {
        m_tree->update();
        return;
    }
    m_model = new FileBrowserModel(m_tree);
    // A removable disk: its file times hold the panel's wall clock.
    m_model->setWallClockTimes(true);
    m_model->setRootPath(path);
    // Set before the view gets the model, as setHeaders() emits no signal. The column width and
    // root index come after setModel(), because the columns exist only then and the index must
    // belong to the view's model.
    m_model->setHeaders(m_headers);
    m_tree->setModel(m_model);
    m_tree->setColumnWidth(0, 250);
    m_tree->setRootIndex(m_model->index(path));
}

void FileBrowserView::slot_clicked(const QModelIndex &index)
{
    const QString path = m_model ? m_model->filePath(index) : QString();
    // Without a model the path is empty, so the first test keeps isDir() from being called on a
    // null pointer. For a folder both tags get the same path, ending in a slash.
    if (path.isEmpty() || m_model->isDir(index)) {
        const QString folder = withSlash(path);
        writePathTag(m_tagId, folder);
        writePathTag(m_fileTagId, folder);
        m_fileName->setText(folder);
        return;
    }
    // For "/media/usb/a/b.txt" the first tag gets "/media/usb/a/" and the file tag the full path.
    writePathTag(m_tagId, withSlash(QFileInfo(path).absolutePath()));
    writePathTag(m_fileTagId, path);
    m_fileName->setText(path);
}

void FileBrowserView::showEvent(QShowEvent *event)
{
    // Catches up with disks that came or went while the view was hidden, when diskAlarm() does
    // nothing.
    slot_updateBtnClicked();
    QSSWidget::showEvent(event);
}

QStringList FileBrowserView::translatedHeaders()
{
    QStringList headers;
    for (const char *header : kHeaders)
        headers.append(QCoreApplication::translate("FileBrowserView", header));
    return headers;
}

void FileBrowserView::retranslate()
{
    m_update->setText(tr("Update"));
    m_mountLabel->setText(tr("Mount device:"));
    m_fileLabel->setText(tr("FileName"));
    // Kept for models made later by setRootPath(). The constructor calls this too, so the list is
    // filled before the first model exists.
    m_headers = translatedHeaders();
    if (m_model) {
        m_model->setHeaders(m_headers);
        // Tells the tree to redraw its header, which setHeaders() does not do.
        emit m_model->headerDataChanged(Qt::Horizontal, 0, m_headers.size() - 1);
    }
}

void FileBrowserView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        // The font is handed on to the button and the two labels; the box, the name field and the
        // tree are not set here.
        for (QWidget *widget : { static_cast<QWidget *>(m_update), static_cast<QWidget *>(m_mountLabel),
                                 static_cast<QWidget *>(m_fileLabel) })
            widget->setFont(font());
        update();
    }
    QSSWidget::changeEvent(event);
}
