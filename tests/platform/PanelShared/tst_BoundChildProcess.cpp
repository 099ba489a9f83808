// Programs that never outlive their owner: the group ended by stop(), the
// program ended when its owner is killed (this program run as an owner of
// its own), a program that changed its user included, and the supervisor's
// sweep of what a dead owner left, which ends the noted processes and their
// groups and nothing else, and touches no folder but its own.
#include "BoundChildNotes.h"
#include "BoundChildProcess.h"
#include "ChildReaper.h"
#include "PanelRootDir.h"
#include "TestTimeScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <unistd.h>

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

// The process group of a process (the fifth field of its stat line).
qint64 groupOf(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields.at(2).toLongLong() : -1;
}

// A shell that starts a child, writes both ids into `file`, and waits.
QStringList shellWithChild(const QString &file)
{
    return { QStringLiteral("-c"), QStringLiteral("sleep 600 & echo \"$$ $!\" > '%1'; wait").arg(file) };
}

// The owner mode of this program: one bound child, then it waits to be
// killed. With "nobody" the child changes its user before the shell runs.
int runOwner(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BoundChildProcess child(QStringLiteral("owner-test"));
    const QStringList shell = shellWithChild(QString::fromLocal8Bit(argv[2]));
    if (argc > 3 && qstrcmp(argv[3], "nobody") == 0)
        child.startBound(QStringLiteral("setpriv"), QStringList{ "--reuid=65534", "--regid=65534", "--clear-groups",
                                                                 "/bin/sh" } + shell);
    else
        child.startBound(QStringLiteral("/bin/sh"), shell);
    return app.exec();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), qPrintable(path));
}

} // namespace

class tst_BoundChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopEndsTheGroup();
    void escapedChildLeftForTheSweep();
    void killedOwnerTakesItsChild_data();
    void killedOwnerTakesItsChild();
    void reaperEndsNotedProcessesOnly();
    void foreignNoteFolderRefused_data();
    void foreignNoteFolderRefused();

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
    QCOMPARE(groupOf(pids.first()), child.processId());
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

// A child that left the group outlives the stop's SIGKILL: the note stays,
// and the next sweep finds it by the token and ends it.
void tst_BoundChildProcess::escapedChildLeftForTheSweep()
{
    const QString pidFile = m_root.filePath(QStringLiteral("/escaped.pids"));
    BoundChildProcess child(QStringLiteral("escape-test"));
    child.startBound(QStringLiteral("/bin/sh"),
                     { QStringLiteral("-c"), QStringLiteral("setsid sleep 600 & echo \"$$ $!\" > '%1'; wait").arg(pidFile) });
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pidFile).size(), 2, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(child.notePath()), WaitMs);
    const QList<qint64> pids = pidsIn(pidFile);
    QTRY_VERIFY_WITH_TIMEOUT(groupOf(pids.last()) == pids.last(), WaitMs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("still run.*note is left for the sweep")));
    child.stop();
    QCOMPARE(child.state(), QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(!running(pids.first()), WaitMs);
    QVERIFY(running(pids.last()));
    QVERIFY(QFile::exists(child.notePath()));
    QCOMPARE(ChildReaper::reap(BoundChildProcess::noteFolder()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!running(pids.last()), WaitMs);
    QVERIFY(!QFile::exists(child.notePath()));
}

void tst_BoundChildProcess::killedOwnerTakesItsChild_data()
{
    QTest::addColumn<bool>("changesUser");
    QTest::newRow("keeps its user") << false;
    // The kernel drops its death signal for such a program.
    QTest::newRow("changes its user") << true;
}

// An owner killed by SIGKILL runs no code of its own: the program and what
// it started end with it, without the sweep; the note is left for the sweep.
void tst_BoundChildProcess::killedOwnerTakesItsChild()
{
    QFETCH(bool, changesUser);
    if (changesUser && ::geteuid() != 0)
        QSKIP("only root may run a program as another user (setpriv --reuid)");
    if (changesUser && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    // A folder the program may write in whatever its user.
    QTemporaryDir open;
    QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                   | QFileDevice::ExeOther));
    const QString pidFile = open.filePath(QStringLiteral("owner.pids"));
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{ QLatin1String(OwnerMode), pidFile };
    if (changesUser)
        arguments << QStringLiteral("nobody");
    owner.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(owner.waitForStarted(WaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pidFile).size(), 2, WaitMs);
    const QString note = BoundChildProcess::noteFolder() + QStringLiteral("/owner-test.note");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(note), WaitMs);
    const QList<qint64> pids = pidsIn(pidFile);
    if (changesUser)
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1").arg(pids.first())).ownerId(), 65534u);
    owner.kill();   // SIGKILL
    QVERIFY(owner.waitForFinished(WaitMs));
    for (qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), qPrintable(QString::number(pid)), scaledMs(1000));
    QVERIFY(QFile::exists(note));
    QCOMPARE(ChildReaper::reap(BoundChildProcess::noteFolder()), 0);
    QVERIFY(!QFile::exists(note));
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

    QVERIFY(BoundChildNotes(BoundChildProcess::noteFolder()).isOpen());
    const QString note = BoundChildProcess::noteFolder() + QStringLiteral("/left.note");
    const QString broken = BoundChildProcess::noteFolder() + QStringLiteral("/broken.note");
    const QString noNote = BoundChildProcess::noteFolder() + QStringLiteral("/left");
    const QByteArray noted = QByteArray::number(pids.first()) + ' ' + token.toLatin1() + '\n';
    writeFile(note, noted);
    writeFile(noNote, noted);
    writeFile(broken, "12 not-a-token\n");

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names no child.*broken\\.note")));
    QCOMPARE(ChildReaper::reap(BoundChildProcess::noteFolder()), 2);
    for (qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), qPrintable(QString::number(pid)), WaitMs);
    QVERIFY(!QFile::exists(note));
    // What is not a note, by name or by content, is not the sweep's.
    QCOMPARE(readFile(broken), QByteArray("12 not-a-token\n"));
    QCOMPARE(readFile(noNote), noted);
    QVERIFY(QFile::remove(broken) && QFile::remove(noNote));
    QCOMPARE(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished(WaitMs);
}

void tst_BoundChildProcess::foreignNoteFolderRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("a link") << "link";
    QTest::newRow("another user's folder") << "owner";
}

// A note folder that is not the panel's own is left alone, the files of the
// folder it stands for included, and the refusal is logged.
void tst_BoundChildProcess::foreignNoteFolderRefused()
{
    QFETCH(QString, folder);
    if (folder == QLatin1String("owner") && ::geteuid() != 0)
        QSKIP("only root may give a folder to another user");
    const QString notes = BoundChildProcess::noteFolder();
    QVERIFY(BoundChildNotes(notes).isOpen());
    QVERIFY(QDir(notes).removeRecursively());
    QTemporaryDir project;
    QString target = project.path();
    if (folder == QLatin1String("link")) {
        QVERIFY(QFile::link(project.path(), notes));
    } else {
        QVERIFY(QDir().mkpath(notes));
        QVERIFY(::chown(QFile::encodeName(notes).constData(), 65534, 65534) == 0);
        target = notes;
    }
    const QString kept = target + QStringLiteral("/runtime.db");
    const QString note = target + QStringLiteral("/planted.note");
    writeFile(kept, "rows");
    writeFile(note, "1 0123456789abcdef0123456789abcdef\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bound-children.*is refused")));
    QCOMPARE(ChildReaper::reap(notes), 0);
    QCOMPARE(readFile(kept), QByteArray("rows"));
    QVERIFY(QFile::exists(note));
    // A bound child writes no note there either.
    BoundChildProcess child(QStringLiteral("refused-test"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bound-children.*is refused")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written")));
    child.startBound(QStringLiteral("sleep"), { QStringLiteral("600") });
    QVERIFY(child.waitForStarted(WaitMs));
    QVERIFY(!QFile::exists(target + QStringLiteral("/refused-test.note")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bound-children.*is refused")));
    child.stop();
    QVERIFY(QFile::remove(notes) || QDir(notes).removeRecursively());
    QVERIFY(BoundChildNotes(notes).isOpen());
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
