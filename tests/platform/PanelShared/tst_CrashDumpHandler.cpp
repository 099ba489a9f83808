/*
 * Checks the pruning of old crash dumps and the writing of a new one. One test prunes files with
 * staged ages; the other forks a child that installs the handler and crashes, while the parent
 * reads its status and the dump. Each works in its own temporary folder.
 */
#include "CrashDumpHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>

class tst_CrashDumpHandler : public QObject
{
    Q_OBJECT

private slots:
    void pruneKeepsNewest();
    void crashWritesDumpAndEndsBySignal();
};

void tst_CrashDumpHandler::pruneKeepsNewest()
{
    QTemporaryDir dir;
    // Names with blanks and shell characters: the pruning must not care.
    const QStringList names{ "a b.dmp", "c;rm -rf x.dmp", "d.dmp", "e'.dmp", "f.dmp" };
    // The ages rise with the index, 100 seconds apart, so "a b.dmp" (1000000) and "c;rm -rf x.dmp"
    // (1000100) are the oldest and must go.
    for (int i = 0; i < names.size(); ++i) {
        const QString path = dir.filePath(names.at(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        struct utimbuf times { time_t(1000000 + i * 100), time_t(1000000 + i * 100) };
        QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    // The newest file of all but no dump: it must neither be deleted nor take one of the kept
    // places.
    QFile other(dir.filePath("notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    QCOMPARE(CrashDumpHandler::pruneDumps(dir.path(), CrashDumpHandler::kKeptDumps), 2);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{ "d.dmp", "e'.dmp", "f.dmp", "notes.txt" }));
}

void tst_CrashDumpHandler::crashWritesDumpAndEndsBySignal()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("logs/crashes/PanelRuntime");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves by _exit or by the signal, so it runs no destructor that would delete the
    // folder the parent still has to read.
    if (child == 0) {
        CrashDumpHandler &handler = CrashDumpHandler::instance();
        if (!handler.setDumpPath(folder) || !handler.install(true))
            ::_exit(3);
        ::raise(SIGSEGV);
        ::_exit(4);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that left with code 3 would show 768 here (3 * 256), so the printed status tells
    // which step failed.
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QCOMPARE(WTERMSIG(status), SIGSEGV);

    const QFileInfoList dumps = QDir(folder).entryInfoList({ "*.dmp" }, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    QVERIFY(dumps.first().fileName().startsWith(QString::number(child) + "-"));
    QFile dump(dumps.first().filePath());
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    QVERIFY(text.contains("signal 11"));
    QVERIFY(text.contains("backtrace:"));
    QVERIFY(text.count('\n') > 3);
    // The mask leaves out the bits for the current user, which depend on who runs the test; 0x7055
    // is mode 0755.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077, QFileDevice::Permissions(0x7055));
}

QTEST_APPLESS_MAIN(tst_CrashDumpHandler)
#include "tst_CrashDumpHandler.moc"
