#include "BoardPtp.h"

#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString imagePath()
{
    return UtilsHelper::boardPath(QStringLiteral("/var/lib/vel_ptp/retain.img"));
}

// The watcher thread of the power-fail line; stopped when the process ends.
class PowerFailWatcher
{
public:
    ~PowerFailWatcher() { stop(); }

    int start(vel_ptp_handler handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QByteArray line = QFile::encodeName(UtilsHelper::boardPath(QStringLiteral("/dev/vel_ptp")));
        struct stat st {};
        if (!handler || ::stat(line.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return -1;
        m_handler = handler;
        if (m_watching)
            return 0;   // one watcher per process; the newest handler is called
        if (m_thread.joinable())
            m_thread.join();
        // Read and write end in one: the pipe never reports end-of-file while we wait.
        const int fd = ::open(line.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        m_stop = false;
        m_watching = true;
        m_thread = std::thread([this, fd] { watch(fd); });
        return 0;
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void watch(int fd)
    {
        while (!m_stop) {
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 100) <= 0)
                continue;
            // Each byte is a failure of the supply. A board that runs on
            // through one (it came back in time) is told of the next as well.
            char byte = 0;
            if (::read(fd, &byte, 1) == 1)
                m_handler.load()();
        }
        ::close(fd);
        m_watching = false;
    }

    std::mutex m_mutex;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_watching { false };
    std::atomic<vel_ptp_handler> m_handler { nullptr };
    std::thread m_thread;
};

PowerFailWatcher &watcher()
{
    static PowerFailWatcher w;
    return w;
}

} // namespace

extern "C" int vel_ptp_init_pthread(vel_ptp_handler handler, int)
{
    return watcher().start(handler);
}

extern "C" int vel_ptp_write(int size, const void *image, int)
{
    if (size < 0 || (size > 0 && !image))
        return -1;
    const QString path = imagePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    if (file.write(static_cast<const char *>(image), size) != size || !file.commit())
        return -1;
    return size;
}

extern "C" int vel_ptp_read(int size, void *buffer)
{
    if (size < 0 || (size > 0 && !buffer))
        return -1;
    QFile file(imagePath());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.read(static_cast<char *>(buffer), size));
}
