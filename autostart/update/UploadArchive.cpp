/*
 * Keeps a zip of the current project ready for sending back, and makes it anew only when needed.
 * prepare compares the archive's CRC and a fingerprint of the project folder with the values
 * stored in the settings; when one of them differs, rebuild packs the folder again and stores new
 * values. Password settings are removed from "runtime.ini" on the way into the archive.
 */
#include "UploadArchive.h"

#include "DataChecker.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>

namespace {

// The pair belongs together: the CRC tells whether the archive is still the one made here, the
// fingerprint whether the project has changed since.
const char kCrcKey[] = "/update/crc_proj";
const char kFingerprintKey[] = "/update/upload_fingerprint";

// The panel's own copies beside the project, never sent back.
bool isLeftOut(const QString &relative)
{
    // Full relative paths are compared, so these names are left out at the top of the project
    // only; "sub/runtime.ini.bk" would be packed.
    return relative == QLatin1String("runtime.ini.bk") || relative == QLatin1String("runtime.ini.upload")
        || relative == QLatin1String("runtime.ini.using") || relative == QLatin1String("runtime.db.kept");
}

QStringList projectFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        files.append(base.relativeFilePath(it.next()));
    // The directory iterator promises no order, so without sorting an unchanged project could give
    // a different fingerprint.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

UploadArchive::UploadArchive(const QString &tmpFolder, const QString &projectFolder)
    : m_tmp(UtilsHelper::boardPath(tmpFolder)), m_project(UtilsHelper::boardPath(projectFolder))
{
}

QString UploadArchive::archivePath() const
{
    return QDir(m_tmp).filePath(QStringLiteral("project.zip"));
}

// Hashes name, size and modification time, without reading the files: "a.db" with 20 bytes,
// changed at 5000 ms, adds "a.db20/5000" and a line end. Adding, removing or renaming a file
// changes the result too.
QByteArray UploadArchive::fingerprint() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &name : projectFiles(m_project)) {
        const QFileInfo info(QDir(m_project).filePath(name));
        hash.addData(name.toUtf8());
        hash.addData(QByteArray::number(info.size()) + '/'
                     + QByteArray::number(info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()) + '\n');
    }
    return hash.result().toHex();
}

// `substitute` matters only when a rebuild takes place; an archive that is still current is kept
// as it is.
bool UploadArchive::prepare(bool substitute)
{
    m_rebuilt = false;
    if (m_tmp.isEmpty())
        return false;
    quint32 crc = 0;
    const QString stored = RuntimeSettings::getValue(kCrcKey).toString();
    if (DataChecker::getFileCRC(archivePath(), &crc) && QString::number(crc) == stored
        && RuntimeSettings::getValue(kFingerprintKey).toByteArray() == fingerprint())
        return true;
    return rebuild(substitute);
}

// Drops the [password] section up to the next section header, and single keys such as "password/x"
// or "password\x" in other sections. From "[a]", "k=1", "[password]", "p=2", "[b]" the lines
// "[a]", "k=1" and "[b]" remain.
QByteArray UploadArchive::withoutPasswords(const QByteArray &ini)
{
    QByteArray out;
    bool inPasswords = false;
    for (const QByteArray &line : ini.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inPasswords = trimmed.compare("[password]", Qt::CaseInsensitive) == 0;
            if (inPasswords)
                continue;
        } else if (inPasswords || trimmed.toLower().startsWith("password/") || trimmed.toLower().startsWith("password\\")) {
            continue;
        }
        out += line + '\n';
    }
    // Each kept line got a line end, one more than the split took away, so the last one is cut
    // off.
    out.chop(1);
    return out;
}

bool UploadArchive::rebuild(bool substitute)
{
    m_rebuilt = true;
    QDir().mkpath(m_tmp);
    const QString part = archivePath() + QStringLiteral(".part");
    // A part file may be left from an earlier rebuild that returned early.
    QFile::remove(part);
    {
        QuaZip zip(part);
        if (!zip.open(QuaZip::mdCreate)) {
            PanelAutostartMetaDate::log(0, "upload archive not made: %s", qPrintable(part));
            return false;
        }
        const QString upload = QDir(m_project).filePath(QStringLiteral("runtime.ini.upload"));
        for (const QString &name : projectFiles(m_project)) {
            if (isLeftOut(name))
                continue;
            QString source = QDir(m_project).filePath(name);
            // The content comes from the ".upload" copy, but the entry is still named
            // "runtime.ini".
            if (name == QLatin1String("runtime.ini") && substitute && QFileInfo::exists(upload))
                source = upload;
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly))
                return false;
            QuaZipFile out(&zip);
            if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name, source)))
                return false;
            if (name == QLatin1String("runtime.ini")) {
                out.write(withoutPasswords(in.readAll()));
            } else {
                char buffer[65536];
                qint64 n;
                while ((n = in.read(buffer, sizeof(buffer))) > 0) {
                    if (out.write(buffer, n) != n)
                        return false;
                }
            }
            out.close();
            if (out.getZipError() != 0)
                return false;
        }
        zip.close();
        if (zip.getZipError() != 0)
            return false;
    }
    // QFile::rename does not overwrite, so the old archive has to go first; the new one has been
    // closed without error by then.
    QFile::remove(archivePath());
    if (!QFile::rename(part, archivePath()))
        return false;
    quint32 crc = 0;
    if (!DataChecker::getFileCRC(archivePath(), &crc))
        return false;
    // Stored last: after an earlier failure the old values remain, and the next prepare finds that
    // they do not fit and rebuilds.
    RuntimeSettings::setValue(kCrcKey, QString::number(crc));
    RuntimeSettings::setValue(kFingerprintKey, fingerprint());
    UtilsHelper::sync();
    return true;
}
