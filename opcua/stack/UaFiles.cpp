/*
 * Provides POSIX file steps that report failure by their result. Writing goes to a temporary
 * neighbour that is synced and then renamed, so a reader of the target sees either the old content
 * or the new. Reading is bounded by a size limit, and listing returns sorted full paths.
 */
#include "UaFiles.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UaFiles {

bool makeFolders(const std::string &path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 steps over a leading slash: "/a/b" makes "/a" and then "/a/b".
        const size_t slash = path.find('/', at + 1);
        partial = path.substr(0, slash);
        // EEXIST also comes up when a plain file has that name, which is why the stat at the end
        // decides the result.
        if (!partial.empty() && partial != "/" && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        at = slash;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string &filePath)
{
    const size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash);
}

bool readFile(const std::string &path, std::string &out, size_t maxSize)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before appending, so out never grows beyond maxSize; a file of exactly maxSize
        // bytes still passes.
        if (n < 0 || out.size() + size_t(n) > maxSize) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    // A partial read is dropped, so it cannot be taken for the whole file.
    if (!ok)
        out.clear();
    return ok;
}

bool writeFileAtomically(const std::string &path, const std::string &bytes, unsigned mode)
{
    const std::string temporary = path + TemporarySuffix;
    ::unlink(temporary.c_str());
    // O_EXCL insists on a new file, so a leftover or a link under the temporary name is never
    // written through.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // fchmod sets the exact mode, since the umask may have reduced the one given to open. The sync
    // comes before the rename, so the final name does not point to content still unwritten.
    const bool ok = written == bytes.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> filesIn(const std::string &folder)
{
    std::vector<std::string> files;
    DIR *dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (!dir)
        return files;
    while (dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string full = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is listed too.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(full);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace UaFiles
