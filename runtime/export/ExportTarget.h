#ifndef EXPORTTARGET_H
#define EXPORTTARGET_H

#include <QString>

// Where an export of the panel goes: the folder on a removable medium that a
// system function's storage code names, created when needed and given the
// panel's local time.
//
//   ExportTarget target = ExportTarget::forStorage(2, HMIFunction_LogExport);
//   if (!target.isValid() || !target.prepare())          // refuse: status 12
//   ...; if (!target.enterSubFolder(name)) ...           // split-date kinds
//   DataExportThread::startExport(1, target.folder(), ...);
//
// Storage codes: 0 the panel's own storage, 1 the SD card, 2 the USB disk;
// the medium is the last device of that kind that
// UtilsHelper::getRemovableDevPath lists. The folder is the medium's mount
// path followed by the sub-path of the function type
// (UtilsHelper::HMIFunctionPath: 8 data records "/DataRecord", 10 logs
// "/LogRecord"). Local storage (0) names the sub-path alone, below the board
// root, and is refused by every export; any other code (and a code that is
// no number) has no folder and is refused as well. Sub-folders and relative
// paths of operators and tags stay strictly below their base: "..", absolute
// parts and links that lead out are refused. Used on the GUI thread.
class ExportTarget
{
public:
    enum Storage { Local = 0, SdCard = 1, UsbDisk = 2 };

    ExportTarget() = default;
    static ExportTarget forStorage(int storage, int functionType);
    // The storage field of an argument text: a number or a tag reference
    // ("7%1"); a field that converts to no number gives code -1.
    static int storageCode(const QString &field);

    int storage() const { return m_storage; }
    // A removable medium was found for the code (local storage: false).
    bool isValid() const { return m_valid; }
    QString mountPath() const { return m_mountPath; }
    QString folder() const { return m_folder; }

    // Creates the folder when it is missing and stamps a new one; false when
    // it cannot be made. Local storage: created, still not valid.
    bool prepare();
    // Moves the target into folder() + "/" + name (one plain name), created
    // and stamped the same way; false for an empty or escaping name.
    bool enterSubFolder(const QString &name);

    // base + "/" + relative, cleaned, when it lies strictly below `base` (also
    // after resolving links of what exists); empty otherwise.
    static QString confinedPath(const QString &base, const QString &relative);

private:
    bool makeFolder(const QString &path);

    int m_storage = -1;
    bool m_valid = false;
    QString m_mountPath;
    QString m_folder;
};

#endif
