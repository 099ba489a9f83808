#ifndef LOGSTORAGE_H
#define LOGSTORAGE_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>

class LogRegistry;
class QThread;

// The three storage locations of the log databases (0 local flash, 1 SD card,
// 2 USB disk): opening, checking against the project's digest, and the
// connections. A connection is used only by the thread that opened it: the log
// thread works through "datalog0" to "datalog2", every other thread gets a
// connection of its own to the same file.
class LogStorage
{
public:
    static constexpr int LocationCount = 3;
    static constexpr int WriterBusyTimeoutMs = 2000;
    static constexpr int ReaderBusyTimeoutMs = 2000;

    explicit LogStorage(LogRegistry &registry);
    Q_DISABLE_COPY(LogStorage)

    // "datalog0".."datalog2"; the empty name for any other location.
    static const char *connectionName(int location);
    // The log thread's names, or per-thread names on any other thread.
    QString threadConnectionName(int location) const;
    // This thread's connection of a location, not opened; invalid for a bad location.
    QSqlDatabase connection(int location) const;
    // A handle for a reader on the calling thread, open while the location is usable.
    QSqlDatabase readerHandle(int location);

    void setWriterThread(QThread *thread) { m_writer.store(thread); }
    QThread *writerThread() const { return m_writer.load(); }

    // Statements run on every writer connection after the standard pragmas
    // (tests limit the file size with "PRAGMA max_page_count").
    static void setExtraPragmas(const QStringList &pragmas);

    void initAllDB();
    bool initDB(const QString &path, const QString &name);
    static void closeByName(const QString &name);
    void closeLocation(int location);
    void closeAll();

    bool isUsable(int location) const;
    void setUsable(int location, bool usable);
    bool pathCheck(int location) const;
    void setPathCheck(int location, bool inUse);
    void resetPathChecks(bool inUse);

    // Loads the ring states of the info tables (type bit 1 data, bit 2 alarm).
    void updateLoggingInfoFromDB(int type, QSqlDatabase &db);
    static bool updateLoggingInfoToDB(int type, QSqlDatabase &db, int logId, const struct ST_LOGGINGINFO &ring);

private:
    enum class Digest { Matches, Differs, Unknown };
    Digest checkDigest(QSqlDatabase &db) const;
    static bool createFile(QSqlDatabase &db, const QString &path);
    static void setUpConnection(QSqlDatabase &db);
    void checkLocation(int location);
    static bool validLocation(int location) { return location >= 0 && location < LocationCount; }

    LogRegistry &m_registry;
    std::atomic<QThread *> m_writer { nullptr };
    std::atomic<bool> m_usable[LocationCount] { { false }, { false }, { false } };
    std::atomic<bool> m_pathCheck[LocationCount] { { true }, { true }, { true } };
    std::atomic<bool> m_sdCardChecked { false };
};

#endif
