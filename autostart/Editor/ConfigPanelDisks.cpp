// The settings panel's watch of the board's devices: removable disks, USB
// input devices, the mouse and the Wi-Fi stick.
#include "ConfigPanel.h"

#include "DownloadPage.h"
#include "HMIMetaInfo.h"
#include "MainPanel.h"
#include "PanelAutostartMetaDate.h"
#include "PanelDebug.h"
#include "RemovableWatch.h"
#include "RuntimeSettings.h"
#include "SettingsPages.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

using namespace SettingsPages;

namespace {

// Cleaned so that it compares equal to the cleaned path in slot_fileChanged.
QString devFolder()
{
    return QDir::cleanPath(UtilsHelper::boardPath(QStringLiteral("/dev")));
}

QString inputFolder()
{
    return QDir::cleanPath(UtilsHelper::boardPath(QStringLiteral("/dev/input")));
}

bool mousePlugged()
{
    return QFileInfo::exists(UtilsHelper::boardPath(QStringLiteral("/dev/input/mouse1")));
}

} // namespace

// Called at the end of the constructor; it only sets up the watch, and the first scan is left to
// initMountWatch.
void ConfigPanel::watchDevices()
{
    m_mountTimer->setSingleShot(true);
    connect(m_mountTimer, &QTimer::timeout, this, &ConfigPanel::slot_mountDevTimeout);
    m_dirWatcher = new QFileSystemWatcher(this);
    for (const QString &folder : { devFolder(), inputFolder() }) {
        if (QFileInfo(folder).isDir())
            m_dirWatcher->addPath(folder);
    }
    connect(m_dirWatcher, &QFileSystemWatcher::directoryChanged, this, &ConfigPanel::slot_fileChanged);
    // The starting state, so that mouseChanged reacts to a later change and not to a mouse plugged
    // in before.
    m_mousePresent = mousePlugged();
}

int ConfigPanel::downloadPageId() const
{
    return HMIMetaInfo::has_G5M(HMIMetaInfo::deviceType()) ? int(PlcDownload) : int(Download);
}

// Looks the page up without creating it: until the first visit or disk poll this is null, and the
// two setters below do nothing.
ImportExportPage *ConfigPanel::downloadPage() const
{
    return qobject_cast<ImportExportPage *>(findPage(downloadPageId()));
}

void ConfigPanel::initMountWatch()
{
    if (m_mountWatchStarted)
        return;
    m_mountWatchStarted = true;
    // A running timer means a device change has already asked for a poll, which scans everything
    // itself.
    if (m_mountTimer->isActive())
        return;
    // The input devices are scanned here only when no disk was found; one find is enough to start
    // the poll, and the poll scans both.
    bool found = scanRemovableDisks(nullptr);
    if (!found)
        found = scanUsbInputDevices();
    if (found)
        m_mountTimer->start(kMountPollMs);
}

bool ConfigPanel::scanRemovableDisks(bool *diskAdded)
{
    return m_watch->scanDisks(diskAdded);
}

bool ConfigPanel::scanUsbInputDevices()
{
    return m_watch->scanInputDevices();
}

void ConfigPanel::closeUsbThread()
{
    // The timer is stopped before the readers are closed, so a pending poll does not scan the
    // input devices again right after.
    if (!m_watch->readers().isEmpty())
        m_mountTimer->stop();
    m_watch->closeReaders();
}

void ConfigPanel::setDownloadPageEnabled(bool enable)
{
    if (ImportExportPage *page = downloadPage())
        page->setControlsEnabled(enable);
}

void ConfigPanel::setDownloadProgress(int value)
{
    // Only the runtime's alarm export reports here.
    if (ImportExportPage *page = downloadPage())
        page->runtimeExportProgress(value);
}

// The timer is not restarted while it runs: changes at 0 s and 1.5 s are both served by the poll
// at 2 s, and steady changes cannot push it back.
void ConfigPanel::slot_fileChanged(const QString &path)
{
    const QString changed = QDir::cleanPath(path);
    if (changed == inputFolder()) {
        mouseChanged();
    } else if (changed == devFolder()) {
        if (PanelAutostartMetaDate::proHmiServer()) {
            UtilsHelper::setMountedUdiskStatus(UtilsHelper::checkMountedUdisk());
            UtilsHelper::setMountedSdCardStatus(UtilsHelper::checkMountedSdCard());
        }
        m_mainPanel->setWifiVisible(QFileInfo(UtilsHelper::boardPath(QStringLiteral("/sys/class/net/wlan0"))).isDir());
    }
    // A burst of device changes leads to one poll.
    if (!m_mountTimer->isActive())
        m_mountTimer->start(kMountPollMs);
}

void ConfigPanel::mouseChanged()
{
    // Qt's own input finds a plugged mouse; the panel only shows its pointer
    // while one is there (or the project asks for it).
    const bool present = mousePlugged();
    // Only a change of state touches the cursor; other events in the input folder leave it as it
    // is.
    if (present && !m_mousePresent) {
        // Override cursors are stacked, so a single restore could leave another one hiding the
        // pointer.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    } else if (!present && m_mousePresent && !RuntimeSettings::getValue("CursorVisible").toBool()
               && !QApplication::overrideCursor()) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
    }
    m_mousePresent = present;
}

void ConfigPanel::slot_mountDevTimeout()
{
    // On these devices the first timeout is dropped. The timer is single-shot, so the next poll
    // waits until something starts it again.
    if (HMIMetaInfo::isT113DeviceType(HMIMetaInfo::deviceType()) && !m_firstPollSkipped) {
        m_firstPollSkipped = true;
        return;
    }
    const int pageId = downloadPageId();
    // Unlike downloadPage(), this creates the page when it is not there yet.
    auto *page = qobject_cast<ImportExportPage *>(pageFor(pageId));
    if (!page)
        PANEL_DEBUG << "Editor/ConfigPanel.cpp" << "slot_mountDevTimeout" << __LINE__
                    << "warning: the specified update page can not be found!";
    bool added = false;
    // Scanned before the page is refreshed, because the page takes its disks from the same watch.
    const bool present = scanRemovableDisks(&added);
    PanelAutostartMetaDate::log(1, "disk poll: %d disk(s)%s", int(m_watch->disks().size()), added ? ", one came" : "");
    if (page)
        page->refreshDisks();
    scanUsbInputDevices();
    if (page) {
        if (!present) {
            // The log-in page counts too, since a logged-off disk visit stops there instead of
            // reaching the disk's page. The id -1 leaves the panel, which also clears
            // m_enteredByDisk; a visit the operator began goes back to the menu instead.
            if (m_enteredByDisk && (m_currentPageId == Download || m_currentPageId == PlcDownload || m_currentPageId == Login))
                slot_changePage(-1);
            else if (!m_enteredByDisk && m_currentPageId == Download)
                slot_changePage(Menu);
        } else if (added) {
            // A hidden window marks the visit as begun by the disk. A flag already set is kept:
            // when a second disk comes during the visit the window is visible, and testing again
            // would clear it.
            if (!m_enteredByDisk)
                m_enteredByDisk = !window()->isVisible();
            if (m_enteredByDisk && RuntimeSettings::getValue("ShowDownloadPage").toBool()) {
                emit changeLayout();
                // The page is changed before the window is shown, so the previous page does not
                // appear first. The flag must be set by now, because slot_changePage uses it for
                // the disk note on the log-in page.
                slot_changePage(pageId);
                window()->show();
            }
        }
    }
    m_mainPanel->setDownloadEnabled(present);
    retranslateUi();
}
