/*
 * Packs a project folder into a zip archive and adds a small binary record that carries version,
 * device type and a CRC. The write method first settles the CRC and builds the record, so bad
 * input is refused before an existing archive is touched. It then copies the folder's files, adds
 * the record entries last and closes the zip. A failure after creation removes the unfinished
 * archive.
 */
#include "ProjectArchiveWriter.h"

#include "DataChecker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

bool archiveFailure(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Stores the low 16 bits, low byte first: 0x0400 at offset 6 puts 00 in byte 6 and 04 in byte 7.
// The caller must have sized the array to hold both bytes.
void put16(QByteArray &bytes, int at, quint32 value)
{
    qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
}

bool addEntry(QuaZip &zip, const QString &name, const QByteArray &bytes)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    const bool ok = entry.write(bytes) == bytes.size();
    // Closing finishes the entry and can itself fail, so the zip error is asked for afterwards.
    entry.close();
    return ok && entry.getZipError() == ZIP_OK;
}

// Copies in blocks of 64 KiB, so a large file is not held in memory whole. Giving QuaZipNewInfo
// the path as well lets the entry take over the file's date.
bool addFile(QuaZip &zip, const QString &name, const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name, path)))
        return false;
    char buffer[65536];
    bool ok = true;
    qint64 n;
    while (ok && (n = in.read(buffer, sizeof buffer)) > 0)
        ok = entry.write(buffer, n) == n;
    entry.close();
    return ok && entry.getZipError() == ZIP_OK;
}

} // namespace

// The version needs exactly four parts separated by dots; a part that is not a number counts as 0.
// Only the 40-byte form stores all four parts, while the other two keep just the minor and third
// ones.
QByteArray ProjectArchiveWriter::record(int form, int kind, const QString &version, int deviceType, quint32 crc)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QByteArray();
    const int major = parts[0].toInt(), minor = parts[1].toInt(), third = parts[2].toInt(), build = parts[3].toInt();
    // The CRC is stored as two 16-bit halves, high half first, each in little-endian order:
    // 0x12345678 becomes 34 12 78 56.
    const quint32 high = crc >> 16, low = crc & 0xFFFF;
    const quint32 packed = quint32(third & 0xFF) | (quint32(minor & 0x0F) << 8);
    QByteArray bytes;
    if (form == 40) {
        bytes = QByteArray(40, '\0');
        put16(bytes, 4, 40);
        put16(bytes, 6, 3);
        put16(bytes, 8, 1);
        qToLittleEndian<quint32>(quint32(kind), bytes.data() + 16);
        const char stamp[8] = { 5, char(build & 0xFF), char(third & 0xFF), char((minor & 0x0F) << 4), 0, char(major & 0xFF), 1,
                                char(deviceType & 0xFF) };
        bytes.replace(24, 8, stamp, 8);
        put16(bytes, 32, high);
        put16(bytes, 34, low);
    } else if (form == 16) {
        bytes = QByteArray(16, '\0');
        bytes[4] = char(deviceType & 0xFF);
        put16(bytes, 6, packed);
        put16(bytes, 12, high);
        put16(bytes, 14, low);
    } else if (form == 172) {
        bytes = QByteArray(172, '\0');
        bytes[6] = char(deviceType & 0xFF);
        put16(bytes, 8, packed);
        put16(bytes, 10, quint32(kind));
        // The place of the CRC depends on the kind: offset 48 for kind 1, offset 88 for any other.
        const int at = kind == 1 ? 48 : 88;
        put16(bytes, at, high);
        put16(bytes, at + 2, low);
    } else {
        return QByteArray();
    }
    // The length of 4 is given explicitly because the tag includes its zero byte, which a plain C
    // string would drop.
    bytes.replace(0, 4, "hmi\0", 4);
    return bytes;
}

bool ProjectArchiveWriter::write(const QJsonObject &archive, const QString &projectFolder, const QString &zipPath, QString *error)
{
    const int form = archive.value(QLatin1String("form")).toInt(40);
    const int kind = archive.value(QLatin1String("kind")).toInt(1);
    const QString version = archive.value(QLatin1String("version")).toString(QStringLiteral("1.4.0.76"));
    const int deviceType = archive.value(QLatin1String("deviceType")).toInt(2);
    const QString checked = kind == 1 ? QStringLiteral("runtime.db") : QStringLiteral("firmware");
    quint32 crc = 0;
    if (archive.contains(QLatin1String("crc")))
        crc = quint32(archive.value(QLatin1String("crc")).toDouble());
    else if (!DataChecker::getFileCRC(QDir(projectFolder).filePath(checked), &crc))
        return archiveFailure(error, QStringLiteral("archive: no %1 to take the CRC of").arg(checked));
    const QByteArray real = record(form, kind, version, deviceType, crc);
    if (real.isEmpty())
        return archiveFailure(error, QStringLiteral("archive: form %1 or version \"%2\" unknown").arg(form).arg(version));

    QFile::remove(zipPath);
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdCreate))
        return archiveFailure(error, QStringLiteral("archive: cannot create %1").arg(zipPath));
    bool ok = true;
    const QDir folder(projectFolder);
    // Hidden files are packed too. Only files are listed, so an empty subfolder leaves no trace in
    // the archive.
    QDirIterator files(projectFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (ok && files.hasNext()) {
        const QString path = files.next();
        ok = addFile(zip, folder.relativeFilePath(path), path);
    }
    // With the marker, "version" is always in the 40-byte form with CRC 0, whatever form was asked
    // for; the requested form goes into "newVersion".
    if (ok && archive.value(QLatin1String("marker")).toBool()) {
        ok = addEntry(zip, QStringLiteral("version"), record(40, kind, QStringLiteral("0.9.0.9"), deviceType, 0))
            && addEntry(zip, QStringLiteral("newVersion"), real);
    } else if (ok) {
        ok = addEntry(zip, QStringLiteral("version"), real);
    }
    // The zip's central directory is written on closing, so success is known only after this call.
    zip.close();
    if (!ok || zip.getZipError() != ZIP_OK) {
        QFile::remove(zipPath);
        return archiveFailure(error, QStringLiteral("archive: cannot write %1").arg(zipPath));
    }
    return true;
}
