// A power cut at any moment of a save: a child process saves the retained
// area in a loop and is killed with SIGKILL at random moments; after each
// kill the next load must give one whole save (the old or a newer one),
// never an empty or mixed area.
#include "PeerProcess.h"
#include "RetainedDataFile.h"
#include "RetainedImages.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <signal.h>

namespace {

QByteArray readLineWithin(QProcess &child, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!child.canReadLine() && !deadline.hasExpired()) {
        if (!child.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return child.readLine();
}

} // namespace

class RetainedPowerCutTest : public QObject
{
    Q_OBJECT
private slots:
    void killedSaverLeavesWholeSave();
};

void RetainedPowerCutTest::killedSaverLeavesWholeSave()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RetainedDataFile file(dir.path());
    QVERIFY(file.save(generationArea(1)));

    const QString saver = PeerProcess::testProgram(QStringLiteral("retained_saver"));
    QVERIFY2(QFileInfo::exists(saver), qPrintable(saver));
    QRandomGenerator random(20261214);
    quint32 seen = 1;
    constexpr int Kills = 12; // each start costs most of a second under the sanitizers
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess child;
        child.start(saver, { dir.path() });
        QVERIFY(child.waitForStarted(5000));
        // Wait until it loaded and finished its first save (a slow machine or
        // a sanitizer can make one save outlast the random delay), then cut
        // it at a random moment of the saves that follow.
        QVERIFY(readLineWithin(child, 10000).startsWith("ready"));
        QVERIFY(readLineWithin(child, 20000).startsWith("saved"));
        QThread::usleep(random.bounded(1000u, 150000u));
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const quint32 generation = areaGeneration(file.load());
        QVERIFY2(generation >= seen, qPrintable(QStringLiteral("kill %1: generation %2 after %3")
                                                    .arg(kill).arg(generation).arg(seen)));
        seen = generation;
    }
    // Most kills must have landed while saves were running.
    QVERIFY2(seen > 1 + Kills / 4, "the saver hardly saved: the kills did not hit running saves");
}

QTEST_GUILESS_MAIN(RetainedPowerCutTest)
#include "RetainedPowerCutTest.moc"
