#ifndef PLCLOCALFILES_H
#define PLCLOCALFILES_H

#include <QtCore/QFile>
#include <QtCore/QString>

// The panel's side of a controller transfer: the files on a USB disk or SD
// card that programs come from and go to.
namespace PlcLocalFiles {

// Whether `path` (a file or folder) lies on a removable disk once every link
// is resolved: a file on the disk that links out ("/etc/...") is not on it.
bool onRemovableDisk(const QString &path);

// A plain name the operator typed for a file: no folder part, not "." or
// "..", nothing a controller or the panel would read as a path.
bool isPlainName(const QString &name);

// Bytes free on the file system that holds `folder`; -1 when unknown.
qint64 freeBytes(const QString &folder);

} // namespace PlcLocalFiles

// A file fetched from a controller: written as "<target>.part" beside it and
// put in place only once it is whole (synced, renamed), so that a transfer
// that breaks off leaves the disk's older file as it was.
class PlcPartFile
{
public:
    explicit PlcPartFile(const QString &target);
    ~PlcPartFile();
    PlcPartFile(const PlcPartFile &) = delete;
    PlcPartFile &operator=(const PlcPartFile &) = delete;

    bool open();
    bool write(const void *data, int length);
    qint64 written() const { return m_written; }
    // Synced and renamed over the target; false (and no part left) on failure.
    bool commit();
    // Removes the part; the target stays as it was.
    void discard();

    QString target() const { return m_target; }
    QString partPath() const { return m_part.fileName(); }

private:
    QString m_target;
    QFile m_part;
    qint64 m_written = 0;
};

#endif
