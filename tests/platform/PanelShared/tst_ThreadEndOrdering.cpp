#include <QThread>
#include <QThreadStorage>
#include <QtTest>

// What Qt does as it ends a thread (objects deleted after finished(), the
// thread's QThreadStorage cleaned up) comes before a successful wait(), even
// once isFinished() said true (it does so while Qt still ends the thread): an
// owner may then free what that clean-up touched, as the runtime server and
// the script threads do. Under scripts/tsan.sh the test
// also shows that ThreadSanitizer sees that order.
class tst_ThreadEndOrdering : public QObject
{
    Q_OBJECT

private slots:
    void cleanUpComesBeforeTheEnd_data();
    void cleanUpComesBeforeTheEnd();
};

namespace {

// Counts its own end into a value the test owns.
class EndMark : public QObject
{
public:
    explicit EndMark(int *ends) : m_ends(ends) {}
    ~EndMark() override { ++*m_ends; }

private:
    int *const m_ends;
};

} // namespace

void tst_ThreadEndOrdering::cleanUpComesBeforeTheEnd_data()
{
    QTest::addColumn<bool>("waitWhileRunning");
    QTest::newRow("wait() while it runs") << true;
    QTest::newRow("wait() once isFinished()") << false;
}

void tst_ThreadEndOrdering::cleanUpComesBeforeTheEnd()
{
    QFETCH(bool, waitWhileRunning);
    auto *ends = new int(0);
    QThreadStorage<EndMark *> storage;
    QThread thread;
    auto *worker = new EndMark(ends);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(&thread, &QThread::started, &thread, [&storage, ends, &thread] {
        storage.setLocalData(new EndMark(ends));
        thread.quit();
    }, Qt::DirectConnection);
    thread.start();
    if (!waitWhileRunning)
        QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 10000);
    QVERIFY(thread.wait(10000));
    QCOMPARE(*ends, 2);
    delete ends;
}

QTEST_MAIN(tst_ThreadEndOrdering)
#include "tst_ThreadEndOrdering.moc"
