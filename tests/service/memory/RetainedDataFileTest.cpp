// The retained-data file: image format, the fall-back to the backup for any
// damaged "rw.dat", what a load reports, and saves that replace the file
// atomically.
#include "MessageLog.h"
#include "RetainedDataFile.h"
#include "RetainedImages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

namespace {

// Builds the 8-byte image header, element count then byte length, both big-endian. Taking them
// separately lets rows make headers that contradict each other or the body.
QByteArray header(qint32 count, quint32 length)
{
    QByteArray h(8, '\0');
    qToBigEndian(count, reinterpret_cast<uchar *>(h.data()));
    qToBigEndian(length, reinterpret_cast<uchar *>(h.data()) + 4);
    return h;
}

// A complete, valid image whose content is marked with `generation`, so that a test can tell which
// save it got back.
QByteArray goodImage(quint32 generation)
{
    return RetainedDataFile::encodeImage(generationArea(generation));
}

// True only if the file opened and took every byte. The QFile destructor closes it, so the content
// is on disk for the next reader.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// An absent file and an empty one both give an empty array; tests that must tell them apart ask
// QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Marks a file that must not be created. An empty array cannot serve for this, because it stands
// for an existing file of zero length.
const QByteArray Missing = QByteArrayLiteral("<missing>");

} // namespace

class RetainedDataFileTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this before each test function and each data row, so no files carry over between
    // them.
    void init();
    void imageFormat();
    void decodeRefusesDamage_data();
    void decodeRefusesDamage();
    void loadFallsBack_data();
    void loadFallsBack();
    void saveRoundTripKeepsPreviousAsBackup();
    void damagedCurrentDoesNotPushOutGoodBackup();
    void refusedSizes_data();
    void refusedSizes();
    void unwritableDirectoryReported();
    void concurrentSavesNeverMix();

private:
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which deletes its
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void RetainedDataFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void RetainedDataFileTest::imageFormat()
{
    const QByteArray area = generationArea(0x01020304);
    const QByteArray image = RetainedDataFile::encodeImage(area);
    // 8 header bytes plus the area of 0x40000 = 262144 bytes.
    QCOMPARE(image.size(), 262152);
    QCOMPARE(image.left(8), QByteArray::fromHex("0004000000040000"));
    // The generation 0x01020304 appears lowest byte first, while the header fields are big-endian.
    QCOMPARE(image.mid(8, 4), QByteArray::fromHex("04030201"));
    QByteArray decoded;
    QVERIFY(RetainedDataFile::decodeImage(image, &decoded));
    QCOMPARE(decoded, area);
}

void RetainedDataFileTest::decodeRefusesDamage_data()
{
    QTest::addColumn<QByteArray>("image");
    const QByteArray body = generationArea(7);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut") << goodImage(7).left(6);
    QTest::newRow("array cut") << goodImage(7).left(262152 - 100);
    QTest::newRow("count 0") << header(0, 0);
    QTest::newRow("negative count") << header(-4, 4) + QByteArray(4, 'x');
    // The body has exactly the 262140 bytes that the length promises, so the differing count is
    // the only reason to refuse.
    QTest::newRow("length differs from count") << header(262144, 262140) + body.left(262140);
    // 0xFFFFFFFF is the length QDataStream writes for a null QByteArray; it must not be taken as a
    // size.
    QTest::newRow("null array") << header(262144, 0xFFFFFFFF);
    QTest::newRow("trailing bytes") << goodImage(7) + "x";
    // Count, length and body agree on 262144 + 4 bytes, so only the upper size limit can refuse
    // this one.
    QTest::newRow("larger than the area") << header(262148, 262148) + body + "abcd";
    QTest::newRow("text") << QByteArray("this is not retained data");
}

void RetainedDataFileTest::decodeRefusesDamage()
{
    QFETCH(QByteArray, image);
    // The output must be assigned only after all checks pass, so a caller keeps its old content
    // when decoding fails.
    QByteArray out("untouched");
    QVERIFY(!RetainedDataFile::decodeImage(image, &out));
    QCOMPARE(out, QByteArray("untouched"));
}

// The generation shows which file was used: where both are good, the current file holds 2 and the
// backup 1.
void RetainedDataFileTest::loadFallsBack_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<quint32>("generation"); // 0: empty result
    // Files that exist and cannot be read are warned about; absent ones are not.
    QTest::addColumn<QStringList>("warnings");
    const QByteArray cut = goodImage(2).left(100000);
    const QString badCurrent = QStringLiteral("rw dat is bad,get rw bak");
    const QString bothFailed = QStringLiteral("get rw.dat and rw.dat bak failed");
    QTest::newRow("both good: current") << goodImage(2) << goodImage(1) << 2u << QStringList();
    // A save moves the current file to the backup name before the new one takes its place.
    // Stopping between these steps leaves only the backup, which is a normal state and gives no
    // warning.
    QTest::newRow("cut between the renames") << Missing << goodImage(1) << 1u << QStringList();
    QTest::newRow("truncated current") << cut << goodImage(1) << 1u << QStringList{ badCurrent };
    QTest::newRow("zero count current") << header(0, 0) << goodImage(1) << 1u << QStringList{ badCurrent };
    QTest::newRow("length mismatch current") << header(262144, 262140) + generationArea(2, 262140) << goodImage(1)
                                             << 1u << QStringList{ badCurrent };
    QTest::newRow("empty current") << QByteArray() << goodImage(1) << 1u << QStringList{ badCurrent };
    // Both messages are expected in this order: the first when the current file fails, the second
    // when the backup fails too.
    QTest::newRow("both damaged") << cut << header(0, 0) << 0u << QStringList{ badCurrent, bothFailed };
    // With no current file there is nothing bad to report about it, so only the final failure is
    // logged.
    QTest::newRow("damaged backup only") << Missing << cut << 0u << QStringList{ bothFailed };
    QTest::newRow("nothing saved yet") << Missing << Missing << 0u << QStringList();
    QTest::newRow("current only") << goodImage(3) << Missing << 3u << QStringList();
}

void RetainedDataFileTest::loadFallsBack()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, backup);
    QFETCH(quint32, generation);
    QFETCH(QStringList, warnings);
    RetainedDataFile file(m_dir->path());
    if (current != Missing)
        QVERIFY(writeFile(file.filePath(), current));
    if (backup != Missing)
        QVERIFY(writeFile(file.backupPath(), backup));
    // A temporary file left by a cut save, even a complete one, is never
    // taken for data; the start removes it.
    QVERIFY(writeFile(m_dir->filePath("rw.dat.tmp"), goodImage(99)));
    // The log must exist before load() runs in order to catch its messages.
    MessageLog log;
    const QByteArray loaded = file.load();
    if (generation == 0)
        QVERIFY(loaded.isEmpty());
    else
        QCOMPARE(areaGeneration(loaded), generation);
    QVERIFY(!QFile::exists(m_dir->filePath("rw.dat.tmp")));

    QStringList warned = log.messages(QtWarningMsg);
    // Fields are numbered from 0, so section 3 onwards drops the first three space-separated words
    // and keepsthe message text with its own spaces.
    for (QString &line : warned)
        line = line.section(QLatin1Char(' '), 3);   // after file, function and line
    QCOMPARE(warned, warnings);
    // Only a first start, with neither file, says that retained data starts empty.
    const bool bothMissing = current == Missing && backup == Missing;
    QCOMPARE(log.messages(QtInfoMsg, QStringLiteral("retained data starts empty")).size(), bothMissing ? 1 : 0);
}

void RetainedDataFileTest::saveRoundTripKeepsPreviousAsBackup()
{
    const QString dir = m_dir->filePath("new/data"); // created on the first save
    RetainedDataFile file(dir);
    QVERIFY(file.save(generationArea(1)));
    QCOMPARE(readFile(file.filePath()), goodImage(1));
    // The first save has no earlier file to keep, so no backup may appear.
    QVERIFY(!QFile::exists(file.backupPath()));
    QVERIFY(file.save(generationArea(2)));
    QCOMPARE(areaGeneration(file.load()), 2u);
    QCOMPARE(readFile(file.backupPath()), goodImage(1));
    // The exact listing also proves that no temporary file stays behind after a save.
    QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{ "rw.dat", "rw.dat_bak" }));
    // A short area (an older, smaller memory) is kept as it is.
    QVERIFY(file.save(QByteArray("\x01\x02\x03\x04", 4)));
    QCOMPARE(file.load(), QByteArray("\x01\x02\x03\x04", 4));
}

// A save moves the current file to the backup only if it is intact. Here the current file is cut
// to 300 bytes, so generation 4 must survive as the backup; otherwise the damaged file would
// replace the only good older copy.
void RetainedDataFileTest::damagedCurrentDoesNotPushOutGoodBackup()
{
    RetainedDataFile file(m_dir->path());
    QVERIFY(writeFile(file.filePath(), goodImage(5).left(300)));
    QVERIFY(writeFile(file.backupPath(), goodImage(4)));
    QVERIFY(file.save(generationArea(6)));
    QCOMPARE(areaGeneration(file.load()), 6u);
    QCOMPARE(readFile(file.backupPath()), goodImage(4));
}

void RetainedDataFileTest::refusedSizes_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << 0;
    // 262146 bytes, just over the 262144 the area holds.
    QTest::newRow("larger than the area") << 0x40000 + 2;
}

void RetainedDataFileTest::refusedSizes()
{
    QFETCH(int, bytes);
    RetainedDataFile file(m_dir->path());
    QVERIFY(file.save(generationArea(1)));
    QVERIFY(!file.save(QByteArray(bytes, '\x05')));
    QVERIFY(!file.errorString().isEmpty());
    QCOMPARE(areaGeneration(file.load()), 1u);
    // A refused save must stop before any rename: generation 1 is still current and was not moved
    // to the backup.
    QVERIFY(!QFile::exists(file.backupPath()));
}

void RetainedDataFileTest::unwritableDirectoryReported()
{
    // A plain file occupies the directory's path, so the directory cannot be created and nothing
    // can be opened below it.
    const QString notADirectory = m_dir->filePath("plain");
    QVERIFY(writeFile(notADirectory, "x"));
    RetainedDataFile file(notADirectory);
    QVERIFY(!file.save(generationArea(1)));
    QVERIFY(!file.errorString().isEmpty());
    QVERIFY(file.load().isEmpty());
}

void RetainedDataFileTest::concurrentSavesNeverMix()
{
    // The timer, the file-system sync and the power-down handler may save
    // at the same moment, each through its own object: every file must
    // still be one whole save.
    RetainedDataFile file(m_dir->path());
    const QString dir = m_dir->path();
    constexpr int Threads = 4;
    constexpr int Saves = 15;
    std::vector<std::unique_ptr<QThread>> threads;
    // Workers only count failures; the check itself is made on the main thread, where a failing
    // QCOMPARE can end the test function.
    std::atomic<int> failures{ 0 };
    for (int t = 0; t < Threads; ++t) {
        // `t` and `dir` are captured by value because the loop goes on changing `t` while the
        // threads run.
        threads.emplace_back(QThread::create([dir, &failures, t] {
            RetainedDataFile own(dir);
            for (int i = 1; i <= Saves; ++i) {
                // Generations run from 1 to 15, 1001 to 1015 and so on up to 3015. None is 0, the
                // value the checks below treat as failure.
                if (!own.save(generationArea(quint32(t * 1000 + i))))
                    ++failures;
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(15000));
    QCOMPARE(failures.load(), 0);
    QVERIFY(areaGeneration(file.load()) != 0);
    QByteArray backup;
    // The backup is decoded directly, since load() would return the good current file and never
    // look at it.
    QVERIFY(RetainedDataFile::decodeImage(readFile(file.backupPath()), &backup));
    QVERIFY(areaGeneration(backup) != 0);
    QVERIFY(!QFile::exists(m_dir->filePath("rw.dat.tmp")));
}

QTEST_GUILESS_MAIN(RetainedDataFileTest)
#include "RetainedDataFileTest.moc"
