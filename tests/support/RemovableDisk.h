#ifndef REMOVABLEDISK_H
#define REMOVABLEDISK_H

#include <QString>

class PanelRootDir;

// A USB disk or SD card as the panel's disk watch sees one, under a test's
// PanelRootDir: inserting lays a mount line into the root's own
// "/proc/mounts", the mount folder and a block device node in "/dev" (whose
// appearance wakes the watch); pulling takes the mount line and the node
// away and leaves the folder with its files, as a pulled stick keeps them.
//
// With insertImage() the disk is a real FAT file system instead: an image
// made by mkfs.vfat and loop-mounted at the mount folder, where the kernel
// and the test's rights allow it; imageUnavailable() says why not.
class RemovableDisk
{
public:
    enum Kind { UsbDisk, SdCard };

    explicit RemovableDisk(const PanelRootDir &root, Kind kind = UsbDisk);
    ~RemovableDisk();

    // `device`: the block device the mount line names ("/dev/sda1").
    bool insert(const QString &device = QString());
    bool pull();
    // A new device in place of the present one (in and out within one look).
    bool swap(const QString &device);
    bool isInserted() const { return !m_device.isEmpty(); }

    // A FAT image of `megabytes` mounted at the mount folder.
    bool insertImage(int megabytes = 16);
    static QString imageUnavailable();

    // "/mnt/udisk" or "/mnt/sdcard" resolved under the root.
    QString mountPoint() const;
    QString filePath(const QString &relative) const;
    // Makes the disk read-only (a write-protected card: an empty read-only
    // file system over its folder) or writable again; false where the test
    // may not mount.
    bool setReadOnly(bool readOnly);

private:
    bool writeMountTable(const QString &device);
    bool touchDeviceNode(const QString &device, bool present);
    QString defaultDevice() const;

    const PanelRootDir &m_root;
    Kind m_kind;
    QString m_device;
    QString m_image;
    bool m_loopMounted = false;
    bool m_readOnly = false;
};

#endif
