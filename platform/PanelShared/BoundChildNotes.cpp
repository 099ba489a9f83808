/*
 * Keeps small note files in one private folder, reached through a descriptor instead of its path.
 * The constructor walks to the folder part by part, checking each, and stores the descriptor in
 * m_fd only when the whole walk succeeds. Listing, reading, writing and removing then work
 * relative to m_fd, so renaming or replacing a parent folder later does not redirect them. Each of
 * them needs an open folder, and file names must pass isNoteName().
 */
#include "BoundChildNotes.h"

#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW guards only the last component of a path, which is why the folders are opened one
// name at a time.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens one part of the folder's path below `at`, made 0700 when missing,
// refused when it is a link, no folder, or belongs to another user than
// this one or root. Returns the descriptor, or -1 with `why` set.
int openPart(int at, const QByteArray &name, QString *why)
{
    // Making first and accepting EEXIST avoids a gap between looking for the folder and creating
    // it.
    if (::mkdirat(at, name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("%1 cannot be made: %2").arg(QString::fromLocal8Bit(name), QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    const int fd = ::openat(at, name.constData(), kDirectoryFlags);
    if (fd < 0) {
        *why = QStringLiteral("%1 is %2").arg(QString::fromLocal8Bit(name),
                                             errno == ELOOP || errno == ENOTDIR
                                                 ? QStringLiteral("a link or no folder")
                                                 : QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // Asks the open descriptor, not the name, so the owner is that of the very folder the walk
    // goes on from.
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)) {
        *why = QStringLiteral("%1 belongs to another user").arg(QString::fromLocal8Bit(name));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

BoundChildNotes::BoundChildNotes(const QString &folder)
{
    // The board root is where the walk starts; each part below it is checked.
    QString root = UtilsHelper::boardPath(QStringLiteral("/"));
    // boardPath() may give a trailing slash; "/panel/" becomes "/panel", while "/" stays as it is.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    const bool underRoot = root != QLatin1String("/") && folder.startsWith(root + QLatin1Char('/'));
    // With root "/panel", the folder "/panel/var/notes" leaves "/var/notes" to walk from "/panel".
    // A folder outside the root is walked from "/".
    const QString below = underRoot ? folder.mid(root.size()) : folder;
    QString why;
    // The starting folder itself may be a link, so O_NOFOLLOW is taken out for it alone.
    int at = ::open(underRoot ? QFile::encodeName(root).constData() : "/", kDirectoryFlags & ~O_NOFOLLOW);
    const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A ".." would climb back out of the parts already checked, and an empty list would make the
    // starting folder itself the notes folder.
    if (at < 0 || parts.isEmpty() || parts.contains(QStringLiteral("..")))
        why = QStringLiteral("no folder of its own");
    for (const QString &part : parts) {
        if (!why.isEmpty())
            break;
        // The next part is opened relative to at, so at may be closed only afterwards. On failure
        // next is -1 and why ends the loop.
        const int next = openPart(at, QFile::encodeName(part), &why);
        ::close(at);
        at = next;
    }
    struct stat st;
    // Stricter than openPart(): parents may belong to root, but the notes folder itself must
    // belong to this user.
    if (why.isEmpty() && (::fstat(at, &st) != 0 || st.st_uid != ::geteuid())) {
        why = QStringLiteral("the folder belongs to another user");
    } else if (why.isEmpty() && (st.st_mode & 077) != 0) {
        // Any group or other bit leads here, for example 0755 & 077 = 055. The folder is narrowed
        // and still used, not refused.
        PANEL_WARNING << "the folder of bound children's notes" << folder << "was open to others: made 0700";
        ::fchmod(at, 0700);
    }
    if (!why.isEmpty()) {
        PANEL_WARNING << "the folder of bound children's notes" << folder << "is refused:" << why;
        if (at >= 0)
            ::close(at);
        return;
    }
    m_fd = at;
}

BoundChildNotes::~BoundChildNotes()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BoundChildNotes::isNoteName(const QString &fileName)
{
    // The pattern has no slash and no dot before ".note", so a name cannot point to another
    // folder.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\.note$"));
    return pattern.match(fileName).hasMatch();
}

QStringList BoundChildNotes::noteNames() const
{
    QStringList names;
    // Opening "." gives a descriptor with its own reading position. closedir() closes that one, so
    // m_fd stays open and each listing starts at the beginning.
    const int fd = isOpen() ? ::openat(m_fd, ".", kDirectoryFlags) : -1;
    DIR *folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (isNoteName(name))
            names << name;
    }
    ::closedir(folder);
    names.sort();
    return names;
}

QByteArray BoundChildNotes::read(const QString &fileName, qint64 maxBytes) const
{
    if (!isOpen() || !isNoteName(fileName))
        return QByteArray();
    // O_NONBLOCK keeps the open from hanging on a FIFO with that name; the S_ISREG test below then
    // turns it away.
    const int fd = ::openat(m_fd, QFile::encodeName(fileName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray content;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Room for the largest content is made first and cut to what was read. A longer file comes
        // back shortened to maxBytes, and a failed read gives an empty array, just as a missing
        // file does.
        content.resize(int(maxBytes));
        const ssize_t got = ::read(fd, content.data(), size_t(maxBytes));
        content.resize(got > 0 ? int(got) : 0);
    }
    ::close(fd);
    return content;
}

bool BoundChildNotes::write(const QString &fileName, const QByteArray &content) const
{
    if (!isOpen() || !isNoteName(fileName))
        return false;
    const QByteArray name = QFile::encodeName(fileName);
    // The content goes to a temporary file first and renameat() then swaps it in, so a reader sees
    // the old note or the new one, not half of one. A name such as "a.note.new-123" does not pass
    // isNoteName(), so noteNames() leaves it out.
    const QByteArray temporary = name + ".new-" + QByteArray::number(qint64(::getpid()));
    ::unlinkat(m_fd, temporary.constData(), 0);
    // O_EXCL insists on a new file, which is why a leftover of the same process id is unlinked
    // just before.
    const int fd = ::openat(m_fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure: the temporary file is removed and the old note stays as
    // it was.
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    if (written && ::renameat(m_fd, temporary.constData(), m_fd, name.constData()) == 0)
        return true;
    ::unlinkat(m_fd, temporary.constData(), 0);
    return false;
}

bool BoundChildNotes::remove(const QString &fileName) const
{
    // False as well when there is no such note.
    return isOpen() && isNoteName(fileName) && ::unlinkat(m_fd, QFile::encodeName(fileName).constData(), 0) == 0;
}
