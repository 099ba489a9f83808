/*
 * Checks the life of the System V shared memory segment that SupervisorSegment holds: made and
 * cleared, seen by other processes, and destroyed. The tests play the other side with direct
 * shmat() and shmctl() calls or a Python process, and compare ids, words and log lines. Each test
 * makes its own PanelRootDir first, since the segment's key follows that root, and ends by
 * checking that no segment is left under the key.
 */
#include "PanelRootDir.h"
#include "SupervisorSegment.h"
#include "TLoger.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <pwd.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

// Reads the record with Python's System V module, as another program on the
// panel would: the key follows the panel root.
const char *const ReaderScript = R"PY(
import struct, sys, sysv_ipc
key = sysv_ipc.ftok(sys.argv[1], ord("P"), True)
memory = sysv_ipc.SharedMemory(key)
print(*struct.unpack("<8H", memory.read(16)))
)PY";

// A file that cannot be opened reads as empty, so a check that some text is absent means something
// only beside one that finds other text in the same log.
QString readLog(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The segment the supervisor shares with the runtime.
class tst_SupervisorSegment : public QObject
{
    Q_OBJECT

private slots:
    void createdClearedReadableDestroyed();
    void leftoverSegmentIsAttached();
    void foreignSegmentIsNotUsed();
};

void tst_SupervisorSegment::createdClearedReadableDestroyed()
{
    PanelRootDir root;
    const QString logFile = root.filePath(QStringLiteral("/PanelAutoStart.txt"));
    TLoger logger(logFile);
    SupervisorSegment segment(&logger);
    QVERIFY(segment.isAttached());
    QCOMPARE(segment.word(0), quint16(0));
    QVERIFY(readLog(logFile).contains(QStringLiteral("autorun get pshm=%1").arg(segment.id())));
    QVERIFY(!readLog(logFile).contains(QStringLiteral("faild")));

    // The runtime's side writes its clock into words 1 to 7.
    auto *words = static_cast<quint16 *>(::shmat(UtilsHelper::get_sharememory(), nullptr, 0));
    QVERIFY(words != reinterpret_cast<void *>(-1));
    words[1] = 2024;
    words[6] = 42;
    ::shmdt(words);
    // The word written through a separate attachment shows up in the object, so both look at the
    // same memory.
    QCOMPARE(segment.word(6), quint16(42));

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(ReaderScript), root.path() });
    QVERIFY(python.waitForFinished(15000));
    QCOMPARE(python.exitCode(), 0);
    // Eight 16-bit words, 16 bytes in all: the 2024 put into word 1 and the 42 put into word 6,
    // with the others still zero.
    QCOMPARE(QString::fromLatin1(python.readAllStandardOutput()).simplified(), QStringLiteral("0 2024 0 0 0 0 42 0"));

    segment.release();
    QVERIFY(!segment.isAttached());
    QVERIFY(UtilsHelper::get_sharememory() < 0);
}

void tst_SupervisorSegment::leftoverSegmentIsAttached()
{
    PanelRootDir root;
    // A supervisor before this one did not destroy its segment.
    const int leftover = UtilsHelper::create_sharememory(2);
    QVERIFY(leftover >= 0);
    auto *words = static_cast<quint16 *>(::shmat(leftover, nullptr, 0));
    // A value that must be gone later: the id stays the same, but word 0 has to read 0 after the
    // attach.
    words[0] = 7;
    ::shmdt(words);

    const QString logFile = root.filePath(QStringLiteral("/PanelAutoStart.txt"));
    TLoger logger(logFile);
    {
        // The block ends the object's life before the last check, which expects its destructor to
        // have removed the memory.
        SupervisorSegment segment(&logger);
        QVERIFY(segment.isAttached());
        QCOMPARE(segment.id(), leftover);
        QCOMPARE(segment.word(0), quint16(0));
        const QString log = readLog(logFile);
        QVERIFY2(log.contains(QStringLiteral("create sharedmemory faild ,try to get last mem")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("my_sharememory_id=%1").arg(leftover)));
    }
    QVERIFY(UtilsHelper::get_sharememory() < 0);
}

void tst_SupervisorSegment::foreignSegmentIsNotUsed()
{
    if (::geteuid() != 0)
        QSKIP("giving a segment to another user needs root");
    PanelRootDir root;
    // Another local user made the segment first, open to everybody.
    const int foreign = UtilsHelper::create_sharememory(2);
    QVERIFY(foreign >= 0);
    shmid_ds info {};
    // IPC_SET writes owner, group and mode together, so the current values are fetched first and
    // the group stays as it was.
    QCOMPARE(::shmctl(foreign, IPC_STAT, &info), 0);
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    info.shm_perm.uid = nobody->pw_uid;
    info.shm_perm.mode = 0666;
    QCOMPARE(::shmctl(foreign, IPC_SET, &info), 0);

    const QString logFile = root.filePath(QStringLiteral("/PanelAutoStart.txt"));
    TLoger logger(logFile);
    {
        SupervisorSegment segment(&logger);
        QVERIFY(segment.isAttached());
        // A segment owned by another uid is not taken over as a leftover would be: it is removed,
        // and a new one with mode 0600 is made for the current user.
        QVERIFY(segment.id() != foreign);
        QCOMPARE(::shmctl(foreign, IPC_STAT, &info), -1);   // removed
        QCOMPARE(::shmctl(segment.id(), IPC_STAT, &info), 0);
        QCOMPARE(info.shm_perm.uid, ::geteuid());
        QCOMPARE(info.shm_perm.mode & 0777, 0600u);
        QVERIFY(readLog(logFile).contains(QStringLiteral("belongs to uid %1").arg(nobody->pw_uid)));
    }
    QVERIFY(UtilsHelper::get_sharememory() < 0);
}

// Needs no display: this main() creates a QCoreApplication.
QTEST_GUILESS_MAIN(tst_SupervisorSegment)
#include "tst_SupervisorSegment.moc"
