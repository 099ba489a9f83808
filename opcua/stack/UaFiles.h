#ifndef UAFILES_H
#define UAFILES_H

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

// File steps of the certificate store: folders made for their owner alone,
// files written through a temporary file renamed into place.
namespace UaFiles {

// Makes every missing folder of path (mode 0700); true when it exists after.
bool makeFolders(const std::string &path);
// The folder part of a file path ("" without a '/').
std::string folderOf(const std::string &filePath);
// Reads a whole file of at most maxSize bytes.
bool readFile(const std::string &path, std::string &out, size_t maxSize);
// What writeFileAtomically adds to a file's name for its temporary file,
// and so the longest file name it can write.
constexpr char TemporarySuffix[] = ".tmp";
constexpr size_t MaxWritableNameLength = NAME_MAX - (sizeof TemporarySuffix - 1);
bool writeFileAtomically(const std::string &path, const std::string &bytes, unsigned mode);
bool exists(const std::string &path);
// Regular files of a folder (full paths), sorted by name.
std::vector<std::string> filesIn(const std::string &folder);

} // namespace UaFiles

#endif
