/*
 * Checks file locks from three sides: this process asking while python holds one, python asking
 * while this process holds one, and two objects of this process against each other. startHolder()
 * runs a python script that prints how its lock attempt ended and then keeps what it got until
 * stopHolder() closes its standard input. Where python locks first, the test reads that line
 * before it tries its own lock. The last test has a waiting lock granted once the holder goes.
 */
#include "QtLockedFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Locks on the file itself against python's lockf in another process, and
// between two objects of this one.
class tst_QtLockedFile : public QObject
{
    Q_OBJECT

private slots:
    void meetsOtherProcesses_data();
    void meetsOtherProcesses();
    void otherProcessMeetsOurs_data();
    void otherProcessMeetsOurs();
    void objectsOfOneProcessExclude();
    void waitingLockGrantedOnRelease();

private:
    // One folder serves all tests of the run, so each test takes a file name of its own.
    QTemporaryDir m_dir;
};

// A python process that takes a lockf lock on `path` ("ex", "sh", or
// "try-ex"/"try-sh": without waiting, printing "locked" or "refused") and
// holds it until its standard input closes.
static bool startHolder(QProcess &holder, const QString &path, const QString &how)
{
    // Mode r+b neither creates nor empties the file and gives the write access an exclusive lockf
    // lock needs, so the file must exist beforehand. The flush matters because standard output is
    // a pipe here and would otherwise hold the line back while the script sits in read().
    const char *script = "import fcntl, sys\n"
                         "how = sys.argv[2]\n"
                         "f = open(sys.argv[1], 'r+b')\n"
                         "kind = fcntl.LOCK_EX if how.endswith('ex') else fcntl.LOCK_SH\n"
                         "if how.startswith('try'): kind |= fcntl.LOCK_NB\n"
                         "try:\n"
                         "    fcntl.lockf(f, kind)\n"
                         "    print('locked', flush=True)\n"
                         "except OSError:\n"
                         "    print('refused', flush=True)\n"
                         "sys.stdin.read()\n";
    holder.start("/usr/bin/python3", { "-c", script, path, how });
    // True once python has printed something, so its lock attempt is settled by then.
    return holder.waitForStarted(10000) && holder.waitForReadyRead(10000);
}

static void stopHolder(QProcess &holder)
{
    // End of input lets read() return and python exit, which drops its lock; waiting for that exit
    // keeps the caller from meeting a lock still held.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
}

void tst_QtLockedFile::meetsOtherProcesses_data()
{
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("ours");
    QTest::addColumn<bool>("granted");
    QTest::newRow("exclusive held: read refused") << "ex" << int(QtLockedFile::ReadLock) << false;
    QTest::newRow("exclusive held: write refused") << "ex" << int(QtLockedFile::WriteLock) << false;
    QTest::newRow("shared held: read granted") << "sh" << int(QtLockedFile::ReadLock) << true;
    QTest::newRow("shared held: write refused") << "sh" << int(QtLockedFile::WriteLock) << false;
}

void tst_QtLockedFile::meetsOtherProcesses()
{
    QFETCH(QString, theirs);
    QFETCH(int, ours);
    QFETCH(bool, granted);
    const QString path = m_dir.filePath("part.nc");
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write("N10 G00\n");
    seed.close();
    QProcess holder;
    QVERIFY(startHolder(holder, path, theirs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    QtLockedFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.lock(QtLockedFile::LockMode(ours), false), granted);
    QCOMPARE(file.isLocked(), granted);
    stopHolder(holder);
    // With the holder gone, each mode must be granted. In the shared/read row the object already
    // has its lock, so this also asks that a repeated lock() succeeds.
    QVERIFY(file.lock(QtLockedFile::LockMode(ours), false));
    QVERIFY(file.unlock());
    QVERIFY(!file.isLocked());
}

void tst_QtLockedFile::otherProcessMeetsOurs_data()
{
    QTest::addColumn<int>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("our read, their shared") << int(QtLockedFile::ReadLock) << "try-sh" << QByteArray("locked");
    QTest::newRow("our read, their exclusive") << int(QtLockedFile::ReadLock) << "try-ex" << QByteArray("refused");
    QTest::newRow("our write, their shared") << int(QtLockedFile::WriteLock) << "try-sh" << QByteArray("refused");
}

void tst_QtLockedFile::otherProcessMeetsOurs()
{
    QFETCH(int, ours);
    QFETCH(QString, theirs);
    QFETCH(QByteArray, answer);
    const QString path = m_dir.filePath("ours.nc");
    QtLockedFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.lock(QtLockedFile::LockMode(ours), false));
    QProcess holder;
    QVERIFY(startHolder(holder, path, theirs));
    QCOMPARE(holder.readLine().trimmed(), answer);
    stopHolder(holder);
    // Closed without unlock() first: closing alone must drop the lock, which a fresh python
    // process then proves by taking an exclusive one.
    file.close();
    QVERIFY(!file.isLocked());
    QProcess after;
    QVERIFY(startHolder(after, path, "try-ex"));
    QCOMPARE(after.readLine().trimmed(), QByteArray("locked"));
    stopHolder(after);
}

void tst_QtLockedFile::objectsOfOneProcessExclude()
{
    // Record locks as lockf takes them belong to a process and do not set two descriptors of one
    // process against each other, so the refusals here need more than such a lock alone. The
    // writer opens first because ReadWrite creates the file that ReadOnly has to find.
    const QString path = m_dir.filePath("one.nc");
    QtLockedFile writer(path);
    QVERIFY(writer.open(QIODevice::ReadWrite));
    QtLockedFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(!reader.lock(QtLockedFile::WriteLock, false));   // not open for writing
    QVERIFY(writer.lock(QtLockedFile::WriteLock, false));
    QVERIFY(!reader.lock(QtLockedFile::ReadLock, false));
    QVERIFY(writer.unlock());
    QVERIFY(reader.lock(QtLockedFile::ReadLock, false));
    QVERIFY(!writer.lock(QtLockedFile::WriteLock, false));
    QtLockedFile closed(path);
    QVERIFY(!closed.lock(QtLockedFile::ReadLock, false));
}

void tst_QtLockedFile::waitingLockGrantedOnRelease()
{
    const QString path = m_dir.filePath("wait.nc");
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.close();
    QProcess holder;
    QVERIFY(startHolder(holder, path, "ex"));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    QTimer::singleShot(300, &holder, [&holder] { holder.closeWriteChannel(); });
    QtLockedFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The release comes from the event loop's timer: wait for it on a thread.
    bool granted = false;
    std::unique_ptr<QThread> waiter(QThread::create([&] { granted = file.lock(QtLockedFile::ReadLock, true); }));
    waiter->start();
    // The macro keeps the event loop running between its looks, so the 300 ms timer can fire and
    // let python go.
    QTRY_VERIFY_WITH_TIMEOUT(waiter->isFinished(), 10000);
    // Finished is said before the thread's last step: only its joined end
    // makes the result and the file's lock state ours to read.
    QVERIFY(waiter->wait(10000));
    QVERIFY(granted);
    holder.waitForFinished(10000);
}

QTEST_MAIN(tst_QtLockedFile)
#include "tst_QtLockedFile.moc"
