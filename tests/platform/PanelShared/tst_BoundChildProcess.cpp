// Programs that never outlive their owner: the group ended by stop(), the
// program killed by the kernel when its owner is killed (this program run as
// an owner of its own), and the supervisor's sweep of what a dead owner
// left, which ends the noted processes and their groups and nothing else.
#include "BoundChildProcess.h"
#include "ChildReaper.h"
#include "PanelRootDir.h"
#include "TestTimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

const int WaitMs = scaledMs(10000);
constexpr char OwnerMode[] = "--owner";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process that runs (a zombie waiting for its parent counts as ended).
bool running(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// The process ids a shell wrote into `path` ("$$ $!" and the like).
QList<qint64> pidsIn(const QString &path)
{
    QList<qint64> pids;
    for (const QByteArray &word : readFile(path).simplified().split(' ')) {
        if (word.toLongLong() > 0)
            pids << word.toLongLong();
    }
    return pids;
}

// A shell that starts a child, writes both ids into `file`, and waits.
QStringList shellWithChild(const QString &file)
{
    return { QStringLiteral("-c"), QStringLiteral("sleep 600 & echo \"$$ $!\" > '%1'; wait").arg(file) };
}

// The owner mode of this program: one bound child, then it waits to be killed.
int runOwner(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BoundChildProcess child(QStringLiteral("owner-test"));
    child.startBound(QStringLiteral("/bin/sh"), shellWithChild(QString::fromLocal8Bit(argv[2])));
    return app.exec();
}

} // namespace

class tst_BoundChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopEndsTheGroup();
    void killedOwnerTakesItsChild();
    void reaperEndsNotedProcessesOnly();

private:
    PanelRootDir m_root;
};

void tst_BoundChildProcess::initTestCase()
{
    QVERIFY(m_root.isValid());
}

// While it runs a note names its group and token; stop() ends the program
// and what it started, and the note goes.
void tst_BoundChildProcess::stopEndsTheGroup()
{
    const QString pidFile = m_root.filePath(QStringLiteral("/stop.pids"));
    BoundChildProcess child(QStringLiteral("stop-test"));
    child.startBound(QStringLiteral("/bin/sh"), shellWithChild(pidFile));
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pidFile).size(), 2, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(child.notePath()), WaitMs);
    const QList<qint64> pids = pidsIn(pidFile);
    QCOMPARE(pids.first(), child.processId());
    const QList<QByteArray> note = readFile(child.notePath()).trimmed().split(' ');
    QCOMPARE(note.size(), 2);
    QCOMPARE(note.first().toLongLong(), child.processId());
    QVERIFY(readFile(QStringLiteral("/proc/%1/environ").arg(pids.last()))
                .contains(QByteArray(BoundChildProcess::kTokenVariable) + '=' + note.last()));
    child.stop();
    QCOMPARE(child.state(), QProcess::NotRunning);
    for (qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), qPrintable(QString::number(pid)), WaitMs);
    QVERIFY(!QFile::exists(child.notePath()));
}

// An owner killed by SIGKILL runs no code of its own: the kernel ends the
// program it started.
void tst_BoundChildProcess::killedOwnerTakesItsChild()
{
    const QString pidFile = m_root.filePath(QStringLiteral("/owner.pids"));
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedChannels);
    owner.start(QCoreApplication::applicationFilePath(), { QLatin1String(OwnerMode), pidFile });
    QVERIFY(owner.waitForStarted(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pidFile).size(), 2, WaitMs);
    const QString note = BoundChildProcess::noteFolder() + QStringLiteral("/owner-test");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(note), WaitMs);
    const qint64 program = pidsIn(pidFile).first();
    owner.kill();
    QVERIFY(owner.waitForFinished(WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!running(program), WaitMs);
    // What the program started is the sweep's: its note is left.
    QVERIFY(QFile::exists(note));
    QCOMPARE(ChildReaper::reap(BoundChildProcess::noteFolder()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!running(pidsIn(pidFile).last()), WaitMs);
    QVERIFY(QDir(BoundChildProcess::noteFolder()).isEmpty());
}

// Left behind by an owner that died: a noted shell leading a group of its
// own, its child that carries the token, and one that dropped it but stayed
// in the group. All three end, the note goes; a process without the token
// runs on, and a note that names no token is only removed.
void tst_BoundChildProcess::reaperEndsNotedProcessesOnly()
{
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString pidFile = m_root.filePath(QStringLiteral("/left.pids"));
    QProcess left;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(BoundChildProcess::kTokenVariable), token);
    left.setProcessEnvironment(environment);
    left.setProgram(QStringLiteral("/usr/bin/setsid"));
    left.setArguments({ QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                        QStringLiteral("sleep 600 & a=$!; env -u %1 sleep 600 & echo \"$$ $a $!\" > '%2'; wait")
                            .arg(QLatin1String(BoundChildProcess::kTokenVariable), pidFile) });
    qint64 ignored = 0;
    QVERIFY(left.startDetached(&ignored));
    QProcess bystander;
    bystander.start(QStringLiteral("sleep"), { QStringLiteral("600") });
    QVERIFY(bystander.waitForStarted(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pidFile).size(), 3, WaitMs);
    const QList<qint64> pids = pidsIn(pidFile);

    QVERIFY(QDir().mkpath(BoundChildProcess::noteFolder()));
    const QString note = BoundChildProcess::noteFolder() + QStringLiteral("/left");
    const QString broken = BoundChildProcess::noteFolder() + QStringLiteral("/broken");
    QFile file(note);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pids.first()) + ' ' + token.toLatin1() + '\n');
    file.close();
    QFile other(broken);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("12 not-a-token\n");
    other.close();

    QCOMPARE(ChildReaper::reap(BoundChildProcess::noteFolder()), 2);
    for (qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), qPrintable(QString::number(pid)), WaitMs);
    QVERIFY(!QFile::exists(note));
    QVERIFY(!QFile::exists(broken));
    QCOMPARE(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished(WaitMs);
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], OwnerMode) == 0)
        return runOwner(argc, argv);
    QCoreApplication app(argc, argv);
    tst_BoundChildProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BoundChildProcess.moc"
