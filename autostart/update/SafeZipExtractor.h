#ifndef SAFEZIPEXTRACTOR_H
#define SAFEZIPEXTRACTOR_H

#include <QtCore/QString>
#include <QtCore/QStringList>

// Reads project and firmware archives. Before a byte is written, every entry
// name is checked: one with a ".." step, an absolute path (or a drive), or a
// symbolic-link entry refuses the whole archive.
class SafeZipExtractor
{
public:
    explicit SafeZipExtractor(const QString &archivePath);

    // Opens the archive and checks every entry; false (errorString) when it
    // cannot be read or holds an unsafe entry.
    bool check();
    QStringList entries() const { return m_entries; }
    // Sum of the uncompressed sizes, without the entry named `except`.
    qint64 uncompressedSize(const QString &except = QString()) const;

    // One entry into `target` (replaced); false when it is missing or fails.
    bool extractFile(const QString &entry, const QString &target);
    // Every entry below `folder` (made); the files written, or empty on failure.
    QStringList extractAll(const QString &folder);

    // A small entry read whole (at most `maxBytes`); empty with errorString when not.
    QByteArray readEntry(const QString &entry, qint64 maxBytes);
    // The SHA-256 of an entry's content, read in blocks; empty when it fails.
    QByteArray sha256Of(const QString &entry);

    QString errorString() const { return m_error; }

    static bool isSafeName(const QString &name);

private:
    bool fail(const QString &text);

    QString m_path;
    QStringList m_entries;
    QList<qint64> m_sizes;
    bool m_checked = false;
    QString m_error;
};

#endif
