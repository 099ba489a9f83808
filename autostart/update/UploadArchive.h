#ifndef UPLOADARCHIVE_H
#define UPLOADARCHIVE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The archive the PC tool uploads: "project.zip" in the tmp folder, packed
// from the project folder. It is reused while the folder's fingerprint
// (names, sizes and modification times of its files) and the archive's
// CRC-32 match what was stored when it was made, and rebuilt otherwise.
// Its "runtime.ini" is the one the PC tool downloaded ("runtime.ini.upload")
// while substitution is on, and never carries the "password" group; the
// panel's backup and kept copies stay out of it.
class UploadArchive
{
public:
    UploadArchive(const QString &tmpFolder, const QString &projectFolder);

    // The file check of the PC-tool link: true when the archive is ready.
    bool prepare(bool substitute);
    QString archivePath() const;
    bool lastWasRebuilt() const { return m_rebuilt; }
    QByteArray fingerprint() const;

    // The INI text without its "password" group (and "password/..." keys).
    static QByteArray withoutPasswords(const QByteArray &ini);

private:
    bool rebuild(bool substitute);

    QString m_tmp;
    QString m_project;
    bool m_rebuilt = false;
};

#endif
