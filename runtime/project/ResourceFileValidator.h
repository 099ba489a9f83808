#ifndef RESOURCEFILEVALIDATOR_H
#define RESOURCEFILEVALIDATOR_H

#include <QByteArray>
#include <QString>

// Checks a binary resource file (the project's "runtime.bin", layouts 1 to 3
// of Qt's resource compiler) before it is registered. Qt itself checks only
// the three section offsets of the header; a tree node, name or data entry
// pointing elsewhere inside the file is followed on every ":/" lookup and
// reads past the mapping. Walks every node from the root once and accepts the
// file only when each node, each name and each data entry lies wholly inside
// it, the directories form a tree, every name but the root's is one path
// step (not empty, ".", ".." or holding "/"), the header's flags are ones Qt
// knows, and no compressed entry (zlib or zstd) claims more than its bytes
// can expand to.
class ResourceFileValidator
{
public:
    ResourceFileValidator() = delete;

    // True when `bytes` is a sound resource file; else `reason` says what is wrong.
    static bool check(const QByteArray &bytes, QString *reason = nullptr);
    // Reads and checks the file at `path`.
    static bool checkFile(const QString &path, QString *reason = nullptr);
    // checkFile, then QResource::registerResource(path, mapRoot) only for a
    // sound file.
    static bool registerChecked(const QString &path, const QString &mapRoot = QString(),
                                QString *reason = nullptr);
};

#endif
