/*
 * Lists, checks and unpacks zip archives through QuaZip. check() walks the entries once and fills
 * two parallel lists with names and sizes; the reading methods run it themselves when no check has
 * succeeded yet, and accept names from that list alone. Failures are mostly reported through fail,
 * which keeps the text for errorString. Entry data is read in blocks, and its CRC result is asked
 * for after the entry has been closed.
 */
#include "SafeZipExtractor.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

SafeZipExtractor::SafeZipExtractor(const QString &archivePath) : m_path(archivePath) {}

// Looks at whole steps between separators, with a backslash counted as one: "a/../b" and "a\..\b"
// are refused, while "a..b/c" passes because no step equals "..". A colon in second place, as in
// "C:x", is refused as a drive.
bool SafeZipExtractor::isSafeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QStringList steps = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &step : steps) {
        if (step == QLatin1String(".."))
            return false;
    }
    return true;
}

bool SafeZipExtractor::check()
{
    // A new check forgets the old one. If it stops part way, the lists may hold the first entries,
    // but m_checked stays false and the next reading method checks again.
    m_entries.clear();
    m_sizes.clear();
    m_checked = false;
    QuaZip zip(m_path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("cannot open the archive %1").arg(m_path));
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(QStringLiteral("cannot read an entry of %1").arg(m_path));
        if (!isSafeName(info.name))
            return fail(QStringLiteral("unsafe entry name \"%1\"").arg(info.name));
        if (info.isSymbolicLink())
            return fail(QStringLiteral("link entry \"%1\"").arg(info.name));
        // The two lists grow together: index i means the same entry in both, which
        // uncompressedSize relies on.
        m_entries.append(info.name);
        m_sizes.append(qint64(info.uncompressedSize));
    }
    // The loop ends at the last entry and also on a read error; the error code tells the two
    // apart.
    if (zip.getZipError() != UNZ_OK)
        return fail(QStringLiteral("damaged archive %1").arg(m_path));
    m_checked = true;
    return true;
}

// Adds the sizes the archive declares. With "version" of 20 bytes and "firmware" of 5000, leaving
// out "firmware" gives 20. It does not start a check itself, so before one the sum is 0.
qint64 SafeZipExtractor::uncompressedSize(const QString &except) const
{
    qint64 sum = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i) != except)
            sum += m_sizes.at(i);
    }
    return sum;
}

bool SafeZipExtractor::extractFile(const QString &entry, const QString &target)
{
    if (!m_checked && !check())
        return false;
    // The match is exact in case, as is the lookup in the archive below.
    if (!m_entries.contains(entry))
        return fail(QStringLiteral("no entry \"%1\"").arg(entry));
    QuaZipFile in(m_path, entry, QuaZip::csSensitive);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read entry \"%1\"").arg(entry));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Written in place: the callers extract into tmp or a staging folder that
    // nothing reads until it is swapped in, and sync once afterwards (a file
    // sync per entry would cost more than the extraction).
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1").arg(target));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(buffer, sizeof(buffer));
        if (n < 0) {
            ok = fail(QStringLiteral("entry \"%1\" is damaged").arg(entry));
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            ok = fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
            break;
        }
    }
    in.close();
    // The CRC is compared when the entry is closed after being read to its end, so asking earlier
    // would miss a mismatch.
    if (ok && in.getZipError() != UNZ_OK)
        ok = fail(QStringLiteral("entry \"%1\" fails its CRC").arg(entry));
    out.close();
    // Closing writes out what was still buffered, so a full disk may show up only here.
    if (ok && out.error() != QFileDevice::NoError)
        ok = fail(QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    // No partial file is left behind, and what stood at the target before has already been
    // overwritten.
    if (!ok)
        QFile::remove(target);
    return ok;
}

// The failing returns use the comma operator: fail stores the text, then an empty list is
// returned. An archive holding nothing but folders gives an empty list as well. Files written
// before a failure stay on the disk, so the caller has to remove the folder, as
// ProjectUpdate::install does.
QStringList SafeZipExtractor::extractAll(const QString &folder)
{
    QStringList written;
    if (!m_checked && !check())
        return written;
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(folder)), QStringList();
    // One pass over one open archive, entry after entry.
    QuaZip zip(m_path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("cannot open the archive %1").arg(m_path)), QStringList();
    QByteArray buffer(65536, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString entry = zip.getCurrentFileName();
        // The archive changed since its check: nothing unchecked is written.
        if (!m_entries.contains(entry))
            return fail(QStringLiteral("entry \"%1\" was not checked").arg(entry)), QStringList();
        // A name ending in "/" is a folder: it is made, but it does not appear in the returned
        // list.
        if (entry.endsWith(QLatin1Char('/'))) {
            dir.mkpath(entry);
            continue;
        }
        const QString target = dir.filePath(entry);
        // An archive need not list its folders, so the parent of each file is made here.
        dir.mkpath(QFileInfo(target).absolutePath());
        QuaZipFile in(&zip);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot extract \"%1\"").arg(entry)), QStringList();
        qint64 n;
        while ((n = in.read(buffer.data(), buffer.size())) > 0) {
            if (out.write(buffer.constData(), n) != n)
                return fail(QStringLiteral("cannot write %1").arg(target)), QStringList();
        }
        in.close();
        out.close();
        // After the loop, n is 0 at the end of the entry and negative on a read error.
        if (n < 0 || in.getZipError() != UNZ_OK || out.error() != QFileDevice::NoError)
            return fail(QStringLiteral("entry \"%1\" is damaged").arg(entry)), QStringList();
        written.append(target);
    }
    return written;
}

QByteArray SafeZipExtractor::readEntry(const QString &entry, qint64 maxBytes)
{
    if ((!m_checked && !check()) || !m_entries.contains(entry))
        return fail(QStringLiteral("no entry \"%1\"").arg(entry)), QByteArray();
    QuaZipFile in(m_path, entry, QuaZip::csSensitive);
    // The declared size is tested before anything is read, so an entry above the limit is refused,
    // not cut short.
    if (!in.open(QIODevice::ReadOnly) || in.usize() > maxBytes)
        return fail(QStringLiteral("entry \"%1\" unreadable or too large").arg(entry)), QByteArray();
    const QByteArray bytes = in.read(maxBytes);
    in.close();
    if (in.getZipError() != UNZ_OK)
        return fail(QStringLiteral("entry \"%1\" fails its CRC").arg(entry)), QByteArray();
    return bytes;
}

// An empty result stands for failure here, since even an entry without content has a hash of 32
// bytes. Unlike readEntry, it sets no error text for a missing or damaged entry.
QByteArray SafeZipExtractor::sha256Of(const QString &entry)
{
    if ((!m_checked && !check()) || !m_entries.contains(entry))
        return QByteArray();
    QuaZipFile in(m_path, entry, QuaZip::csSensitive);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    qint64 n;
    while ((n = in.read(buffer, sizeof(buffer))) > 0)
        hash.addData(buffer, int(n));
    in.close();
    if (n < 0 || in.getZipError() != UNZ_OK)
        return QByteArray();
    return hash.result();
}

// Returns false so that callers can report and leave in one statement. A later success does not
// clear the text, so errorString has meaning only after a failure.
bool SafeZipExtractor::fail(const QString &text)
{
    m_error = text;
    return false;
}
