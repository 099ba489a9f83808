/*
 * Stores the retained register bytes as one checked image and reads them back, with the previous
 * image as fallback. A save writes and syncs a temporary file, renames a sound current file to the
 * backup name, then renames the temporary into place. Loading clears a leftover temporary, then
 * tries the current file and after it the backup. One mutex covers saving, removal of the
 * temporary and the error text.
 */
#include "RetainedDataFile.h"

#include "FileSync.h"
#include "HMIFunctionType.h"
#include "PanelDebug.h"
#include "StreamVersion.h"
#include "UtilsHelper.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("rw.dat");
const QString BackupName = QStringLiteral("rw.dat_bak");
// Lies in the same folder as the other two, so that rename() can replace its target in one step.
const QString TemporaryName = QStringLiteral("rw.dat.tmp");

// Reads errno, so call it before another system call can change it.
QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Closes a descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // Forgets the descriptor even on failure, so the destructor does not close it twice. Writers
    // need the result, since close() can report a write error late.
    bool close()
    {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// write() may take less than asked: if it stores 60 of 100 bytes, the next round offers the other
// 40. An interrupted call is repeated.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

RetainedDataFile::RetainedDataFile(const QString &directory) : m_directory(directory)
{
}

QString RetainedDataFile::defaultDirectory()
{
    return UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
}

QString RetainedDataFile::filePath() const
{
    return m_directory + QLatin1Char('/') + FileName;
}

QString RetainedDataFile::backupPath() const
{
    return m_directory + QLatin1Char('/') + BackupName;
}

QByteArray RetainedDataFile::encodeImage(const QByteArray &retained)
{
    QByteArray image;
    image.reserve(ImageHeaderBytes + retained.size());
    QDataStream out(&image, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // decodeImage reads big-endian values by hand, so the order is fixed here. A QByteArray is
    // streamed with its own 32-bit length: 4 data bytes become the numbers 4 and 4, then the data.
    out.setByteOrder(QDataStream::BigEndian);
    out << qint32(retained.size()) << retained;
    return image;
}

bool RetainedDataFile::decodeImage(const QByteArray &image, QByteArray *retained)
{
    if (image.size() < ImageHeaderBytes)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(image.constData());
    const qint32 count = qFromBigEndian<qint32>(bytes);
    const quint32 length = qFromBigEndian<quint32>(bytes + 4);
    // Both lengths must match each other and the exact image size, so a cut or extended image is
    // refused. Testing count as positive first makes the unsigned comparison valid.
    if (count <= 0 || count > RetainedBytes || length != quint32(count)
        || image.size() != ImageHeaderBytes + count)
        return false;
    if (retained)
        *retained = image.mid(ImageHeaderBytes);
    return true;
}

QByteArray RetainedDataFile::loadFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Never read more than an image can be: a huge file is damaged, not data.
    const QByteArray image = file.read(ImageBytes + 1);
    QByteArray retained;
    if (!decodeImage(image, &retained))
        return QByteArray();
    return retained;
}

// Returns an empty array when neither file decodes. Do not call it with saveLock() held, because
// removing the temporary takes that mutex.
QByteArray RetainedDataFile::load() const
{
    removeLeftoverTemporary();
    const QByteArray current = loadFile(filePath());
    if (!current.isEmpty())
        return current;
    const bool currentExists = QFile::exists(filePath());
    if (currentExists)
        PANEL_WARNING << "rw dat is bad,get rw bak";
    const QByteArray backup = loadFile(backupPath());
    if (!backup.isEmpty())
        return backup;
    // A first start has neither file: nothing is bad, there is just nothing yet.
    if (currentExists || QFile::exists(backupPath()))
        PANEL_WARNING << "get rw.dat and rw.dat bak failed";
    else
        qInfo().noquote() << "no" << filePath() << "yet: retained data starts empty";
    return backup;
}

void RetainedDataFile::removeLeftoverTemporary() const
{
    // A save cut between its two renames leaves the newest image in the
    // temporary file; it is never read (the backup stands then), and it must
    // not linger beside the data.
    std::lock_guard<std::mutex> guard(saveLock());
    // Under the lock this cannot delete the temporary of a save running in another thread.
    const QString temporary = m_directory + QLatin1Char('/') + TemporaryName;
    if (::unlink(QFile::encodeName(temporary).constData()) == 0)
        PANEL_DEBUG << "removed" << temporary << "left by an interrupted save";
}

// Judges by header and file size without reading the data. A missing file counts as not sound, so
// a first save skips the backup step.
bool RetainedDataFile::currentFileIsSound() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(ImageHeaderBytes);
    if (header.size() != ImageHeaderBytes)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const qint32 count = qFromBigEndian<qint32>(bytes);
    const quint32 length = qFromBigEndian<quint32>(bytes + 4);
    return count > 0 && count <= RetainedBytes && length == quint32(count)
           && file.size() == ImageHeaderBytes + count;
}

bool RetainedDataFile::writeTemporary(const QString &path, const QByteArray &image)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        setError(systemError(QStringLiteral("cannot open"), path));
        return false;
    }
    // The data must be on disk before save() renames the file, or a power cut could leave the
    // final name on incomplete contents.
    if (!writeAll(fd.get(), image.constData(), image.size()) || ::fsync(fd.get()) != 0 || !fd.close()) {
        setError(systemError(QStringLiteral("cannot write"), path));
        return false;
    }
    return true;
}

bool RetainedDataFile::save(const QByteArray &retained)
{
    std::lock_guard<std::mutex> guard(saveLock());
    m_error.clear();
    if (retained.isEmpty() || retained.size() > RetainedBytes) {
        m_error = QStringLiteral("retained data of %1 bytes refused").arg(retained.size());
        return false;
    }
    if (!QDir().mkpath(m_directory)) {
        m_error = QStringLiteral("cannot create %1").arg(m_directory);
        return false;
    }
    const QString temporary = m_directory + QLatin1Char('/') + TemporaryName;
    if (!writeTemporary(temporary, encodeImage(retained)))
        return false;
    // The current file becomes the backup only when it is sound: a damaged
    // one must not push out a good backup.
    if (currentFileIsSound()
        && ::rename(QFile::encodeName(filePath()).constData(), QFile::encodeName(backupPath()).constData()) != 0) {
        // The message is built before unlink(), which could overwrite errno.
        m_error = systemError(QStringLiteral("cannot keep backup"), backupPath());
        ::unlink(QFile::encodeName(temporary).constData());
        return false;
    }
    // Once the current file has become the backup, no current file exists until this rename;
    // load() would then use the backup.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(filePath()).constData()) != 0) {
        m_error = systemError(QStringLiteral("cannot replace"), filePath());
        return false;
    }
    // The renames last once the folder is synced.
    FileSync::syncFolder(m_directory);
    return true;
}

// One mutex for the whole process rather than one per object. It is not recursive, so code holding
// it must not call save() or errorString().
std::mutex &RetainedDataFile::saveLock()
{
    static std::mutex lock;
    return lock;
}

// Expects saveLock() to be held, as it is when save() calls writeTemporary; locking here would
// deadlock.
void RetainedDataFile::setError(const QString &text)
{
    m_error = text;
}

QString RetainedDataFile::errorString() const
{
    std::lock_guard<std::mutex> guard(saveLock());
    return m_error;
}
