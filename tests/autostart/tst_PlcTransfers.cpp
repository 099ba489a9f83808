/*
 * Runs program, firmware and file transfers end to end against two controller doubles, separate
 * python3 processes on loopback, with a removable disk under a private panel root. QtTest calls
 * init() and cleanup() around every data row, so files and double state do not carry over from one
 * row to the next. A test sets up a double with text commands, puts its files on the disk and
 * starts the transfer while scripted answers close the message boxes. It then checks the result
 * against the bytes on the disk and the double's own account of what reached it.
 */
#include "Bx300DownLoad.h"
#include "Bx300FileFrame.h"
#include "FileTransferConfigDlg.h"
#include "FileTreeView.h"
#include "G5MFileTransfer.h"
#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "PLC_HMI_DownloadPage.h"
#include "ModalScript.h"
#include "MyMessageDlg.h"
#include "PlcFileUploadDlg.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PlcWaits.h"
#include "RemovableDisk.h"
#include "UserMessageDlg.h"

#include <QFileSystemModel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Test bytes that differ from block to block. i * 7 alone repeats every 256 bytes, so each
// 512-byte block would look alike; i / 251 shifts them. Byte 0 is 0, byte 512 is 3584 + 2, which
// is 2 after the mask, so a swapped or repeated block shows up in a compare.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Makes the parent folders first and replaces an existing file. False when the file does not open
// or takes fewer bytes than given; the file is closed on return, so a transfer started next finds
// it whole.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that does not open gives "<missing>" and not an empty array, so a lost file cannot pass
// for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Turns "yes,no" into scripted answers in that order. An empty string gives an empty list, since
// empty parts are skipped; a word other than exactly "yes" counts as no.
QList<ModalScript::Answer> answersOf(const QString &script)
{
    QList<ModalScript::Answer> answers;
    for (const QString &word : script.split(QLatin1Char(','), Qt::SkipEmptyParts))
        answers << (word == QLatin1String("yes") ? ModalScript::yes() : ModalScript::no());
    return answers;
}

} // namespace

// The network program transfers against the controller doubles on
// loopback, from and to a folder-backed USB disk under a private panel root.
class tst_PlcTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void g5mDownload_data();
    void g5mDownload();
    void g5mUpload_data();
    void g5mUpload();
    void g5mSourceLinkingOutIsRefused();
    void g5mFirmwareUpgrade_data();
    void g5mFirmwareUpgrade();
    void bx300Download_data();
    void bx300Download();
    void bx300Upload_data();
    void bx300Upload();
    void bx300UploadDialog_data();
    void bx300UploadDialog();
    void builtInControllerPage();

private:
    QString control(const QString &line);
    int run(G5MFileTransfer &transfer, const QString &answers, QStringList *texts = nullptr);

    // Declared in the order init() builds them: the disk is constructed on the root, so the root
    // has to be there first and go last.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<RemovableDisk> m_disk;
    // Takes the G5MFileTransfer runs and the built-in controller page; control() talks to it.
    std::unique_ptr<PeerProcess> m_double;
    // Takes the Bx300DownLoad runs and the upload dialog; tests talk to it directly.
    std::unique_ptr<PeerProcess> m_bx300;
};

void tst_PlcTransfers::initTestCase()
{
    // The panel's waits (polls, bar) at a tenth: the read time-out stays.
    PlcWaits::scaleForTest(10);
}

// Builds the root before the disk, then starts both doubles and publishes their ports in the
// environment before a test makes its transfer object.
void tst_PlcTransfers::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_disk = std::make_unique<RemovableDisk>(*m_root);
    QVERIFY(m_disk->insert());
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList { QStringLiteral(PANEL_PLC_DOUBLE), QStringLiteral("0") });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    // The port is the second word of the ready line. A line with fewer words gives an empty
    // string, which the next check turns into a failure here and not in a later transfer.
    const QString port = m_double->readyLine().section(QLatin1Char(' '), 1, 1);
    QVERIFY(!port.isEmpty());
    qputenv("PANEL_PLC_TRANSFER_PORT", port.toLatin1());
    m_bx300 = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                            QStringList { QStringLiteral(PANEL_BX300_DOUBLE), QStringLiteral("0") });
    QVERIFY2(m_bx300->start(), qPrintable(m_bx300->errorString()));
    qputenv("PANEL_BX300_FILE_PORT", m_bx300->readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
}

// Ends the doubles, then takes the disk away before the root it lies on. The variables are removed
// so that nothing later picks up the port of an ended process.
void tst_PlcTransfers::cleanup()
{
    m_double.reset();
    m_bx300.reset();
    m_disk.reset();
    m_root.reset();
    qunsetenv("PANEL_PLC_TRANSFER_PORT");
    qunsetenv("PANEL_BX300_FILE_PORT");
}

// Sends one command line to the G5M double and returns its reply. A setting answers "ok", a query
// "ok " with the data behind it, which is why callers cut three characters with mid(3).
QString tst_PlcTransfers::control(const QString &line)
{
    return m_double->request(line);
}

// Runs one transfer to loopback and returns its result code. The script must exist before
// execute(), because the message boxes come up during that call. With texts given, it receives the
// box texts in the order shown, so the last one is the result message.
int tst_PlcTransfers::run(G5MFileTransfer &transfer, const QString &answers, QStringList *texts)
{
    transfer.ipAddress = QStringLiteral("127.0.0.1");
    ModalScript script(answersOf(answers));
    const int result = transfer.execute();
    if (texts)
        *texts = script.texts();
    return result;
}

void tst_PlcTransfers::g5mDownload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("expected");
    // Path under which the double should hold the file; empty means no file content is checked.
    QTest::addColumn<QString>("remote");
    // Blocks as number:bytes in order of arrival: 1025 bytes make 0:512 1:512 2:1.
    QTest::addColumn<QString>("blocks");
    // Double's run state, update writes, firmware writes afterwards.
    QTest::addColumn<QString>("state");

    // Starts the double stopped, so no stop question comes up and the rows using it need no
    // answers. Rows without it start with a running controller.
    const QStringList stopped { QStringLiteral("run 0") };
    QTest::newRow("two whole blocks, own name") << "x.bin" << 1024 << stopped << "" << 0 << "x.bin"
                                                << "0:512 1:512" << "0 1 0";
    // A .down file arrives as project/PLCProgram.down whatever its name on the disk, while x.bin
    // above keeps its own.
    QTest::newRow("a one-byte third block, program name")
        << "a.down" << 1025 << stopped << "" << 0 << "project/PLCProgram.down" << "0:512 1:512 2:1" << "0 1 0";
    // 10485761 is 10 * 1024 * 1024 + 1, one byte over the largest size accepted.
    QTest::newRow("too large: no file request") << "big.down" << 10485761 << stopped << "" << 504 << "" << ""
                                                << "0 0 0";
    QTest::newRow("stop declined: still running") << "a.down" << 100 << QStringList() << "no" << 516 << ""
                                                  << "" << "1 0 0";
    QTest::newRow("stopped, sent, started again")
        << "a.down" << 100 << QStringList() << "yes,yes,yes" << 0 << "project/PLCProgram.down" << "0:100"
        << "1 1 0";
    // This row and the next mark the poll limit: an end reported on the hundredth poll still
    // succeeds, while progress without an end gives 510. The update write has been made in both.
    QTest::newRow("done on the hundredth poll") << "a.down" << 10 << QStringList { "run 0", "polls 100" } << ""
                                                << 0 << "project/PLCProgram.down" << "0:10" << "0 1 0";
    QTest::newRow("progress for 100 polls") << "a.down" << 10 << QStringList { "run 0", "polls 0" } << "" << 510
                                            << "project/PLCProgram.down" << "0:10" << "0 1 0";
    // The file has arrived and the update was written before the error, so the block list and the
    // state look like those of a success; only the result, 206, tells them apart.
    QTest::newRow("update error 6: password check")
        << "a.down" << 10 << QStringList { "run 0", "updateerror 6" } << "" << 206 << "project/PLCProgram.down"
        << "0:10" << "0 1 0";
    // The double is left running on purpose: the transfer has to fail on the device information
    // before it asks to stop anything, so the run state stays 1.
    QTest::newRow("device information of another sequence")
        << "a.down" << 10 << QStringList { "fault seq" } << "" << 506 << "" << "" << "1 0 0";
    QTest::newRow("replies in three pieces") << "a.down" << 600 << QStringList { "run 0", "fault split 1000" }
                                             << "" << 0 << "project/PLCProgram.down" << "0:512 1:88" << "0 1 0";
    // 3000 bytes would need six blocks, five of 512 and one of 440. Only three are recorded, and
    // the update count of 0 shows that a partly sent program is not put into use.
    QTest::newRow("silence after block 3: no update")
        << "a.down" << 3000 << QStringList { "run 0", "fault silence 3" } << "" << 508 << "" << "0:512 1:512 2:512"
        << "0 0 0";
    QTest::newRow("another model") << "a.down" << 10 << QStringList { "model G6M" } << "" << 506 << "" << ""
                                   << "1 0 0";
}

// Configures the double, puts the file on the disk, runs the download, then compares the result,
// the last message, the stored file, the block list and the controller state.
void tst_PlcTransfers::g5mDownload()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QStringList, setup);
    QFETCH(QString, answers);
    QFETCH(int, expected);
    QFETCH(QString, remote);
    QFETCH(QString, blocks);
    QFETCH(QString, state);

    for (const QString &line : setup)
        QCOMPARE(control(line), QStringLiteral("ok"));
    const QString path = m_disk->filePath(name);
    // At most 1 MiB of pattern is built. The one larger row is refused by size, so its file is
    // just stretched to length and its content is not compared.
    const QByteArray program = pattern(qMin(size, 1 << 20));
    if (size > program.size()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    } else {
        QVERIFY(writeFile(path, program));
    }

    G5MFileTransfer transfer;
    transfer.setOperation(G5MFileTransfer::G5mDownload);
    transfer.setFilePath(path);
    QStringList texts;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run(transfer, answers, &texts), expected);
    QVERIFY(!texts.isEmpty());
    // The operator must see the text that belongs to the returned code, not just some message.
    QCOMPARE(texts.last(), UserMessageDlg::resultText(expected));
    // The limit holds for every row but matters for the silent double and the hundred polls, the
    // rows that wait longest.
    QVERIFY2(clock.elapsed() < 8000, "a silent controller is given up within the read time-out");

    if (!remote.isEmpty())
        QCOMPARE(control(QStringLiteral("file ") + remote), QStringLiteral("ok ") + program.left(size).toHex());
    // 4.2 is how the double lists a file request; a file over the limit must be refused before one
    // is made.
    if (size > 10485760)
        QVERIFY(!control(QStringLiteral("requests")).contains(QStringLiteral("4.2")));
    // With no blocks received, mid(3) gives an empty string, which equals the empty column.
    QCOMPARE(control(QStringLiteral("blocks")).mid(3), blocks);
    QCOMPARE(control(QStringLiteral("state")), QStringLiteral("ok ") + state);
}

void tst_PlcTransfers::g5mUpload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("expected");
    // Whether the older file on the disk should end up with the new bytes; if not, it must be
    // untouched.
    QTest::addColumn<bool>("replaced");

    QTest::newRow("whole file over an older one") << "p.updown" << 1300 << QStringList() << 0 << true;
    // 1024 is a multiple of the 512-byte block, so no short last block marks the end of the file.
    QTest::newRow("exactly two blocks") << "p.updown" << 1024 << QStringList() << 0 << true;
    QTest::newRow("program suffix") << "p.down" << 100 << QStringList() << 512 << false;
    QTest::newRow("empty name") << "" << 100 << QStringList() << 502 << false;
    QTest::newRow("a path in the name") << "../p.updown" << 100 << QStringList() << 502 << false;
    // Fewer bytes come than were announced. The upload must fail with 517 and not replace the
    // older file with a cut one.
    QTest::newRow("2048 announced, 1000 sent") << "p.updown" << 1000 << QStringList { "announce 2048" } << 517
                                               << false;
    // One byte more than a block may hold.
    QTest::newRow("block data of 513 bytes") << "p.updown" << 1300 << QStringList { "fault bigblock" } << 508
                                             << false;
    QTest::newRow("wrong password") << "p.updown" << 100 << QStringList { "password secret" } << 67 << false;
}

// Uploads into a folder that already holds an older p.updown, then checks that the file was either
// replaced whole or left alone.
void tst_PlcTransfers::g5mUpload()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QStringList, setup);
    QFETCH(int, expected);
    QFETCH(bool, replaced);

    const QByteArray program = pattern(size);
    QCOMPARE(control(QStringLiteral("program ") + QString::fromLatin1(program.toHex())), QStringLiteral("ok"));
    for (const QString &line : setup)
        QCOMPARE(control(line), QStringLiteral("ok"));
    // A subfolder and not the disk's top, so that "../p.updown" would land in a place the last
    // check can look at.
    const QString folder = m_disk->filePath(QStringLiteral("back"));
    const QString older = folder + QStringLiteral("/p.updown");
    QVERIFY(writeFile(older, "older"));

    G5MFileTransfer transfer;
    transfer.setOperation(G5MFileTransfer::G5mUpload);
    transfer.setFilePath(folder);
    transfer.remoteFileName = name;
    // The overwrite question comes up only where the older file is the target.
    const QString answers = name == QLatin1String("p.updown") && expected != 67 ? QStringLiteral("yes") : QString();
    QStringList texts;
    QCOMPARE(run(transfer, answers, &texts), expected);
    QCOMPARE(texts.last(), UserMessageDlg::resultText(expected));
    QCOMPARE(readAll(older), replaced ? program : QByteArray("older"));
    // No temporary file may stay behind, after a success or after a failure.
    QVERIFY(!QFileInfo::exists(older + QStringLiteral(".part")));
    QVERIFY(!QFileInfo::exists(m_disk->filePath(QStringLiteral("p.updown"))));
}

// A link on the disk that points outside it must not be sent to the controller.
void tst_PlcTransfers::g5mSourceLinkingOutIsRefused()
{
    const QString link = m_disk->filePath(QStringLiteral("etc.down"));
    QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), link));
    G5MFileTransfer transfer;
    transfer.setOperation(G5MFileTransfer::G5mDownload);
    transfer.setFilePath(link);
    // The double is running here, so "yes" agrees to a stop question should one come. The 501
    // therefore cannot stem from a declined stop.
    QCOMPARE(run(transfer, QStringLiteral("yes")), 501);
    QCOMPARE(control(QStringLiteral("blocks")).mid(3), QString());
    QVERIFY(!control(QStringLiteral("requests")).contains(QStringLiteral("4.2")));
}

void tst_PlcTransfers::g5mFirmwareUpgrade_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("goodCrc");
    QTest::addColumn<int>("expected");
    QTest::newRow("combined edition: handed over") << QByteArray("KRU5x-KQ") << true << 523;
    // This row has the right model with a wrong sum, the next a right sum with the wrong model, so
    // each check is shown to refuse by itself.
    QTest::newRow("bad CRC: nothing sent") << QByteArray("KRU5x-KQ") << false << 66;
    QTest::newRow("another model: nothing sent") << QByteArray("G5M") << true << 66;
}

// A firmware file ends with the CRC-32 (zlib's) of what comes before it, the
// model named at offset 45; the board's update takes over after the send.
void tst_PlcTransfers::g5mFirmwareUpgrade()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, goodCrc);
    QFETCH(int, expected);
    QByteArray image = pattern(1200);
    // Overwrites in place, so the image stays 1200 bytes long. "KRU5x-KQ" fills offsets 45 to 52
    // and the zero at 53 ends it, keeping pattern bytes out of the name.
    image.replace(45, model.size() + 1, model + '\0');
    FileCrc32 crc;
    crc.add(image.constData(), image.size());
    // The bad case flips the lowest bit only, the smallest possible difference.
    const quint32 sum = crc.value() ^ (goodCrc ? 0u : 1u);
    // Appends the sum lowest byte first, which makes the file 1204 bytes.
    for (int i = 0; i < 4; ++i)
        image.append(char((sum >> (8 * i)) & 0xFF));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("PLCSoft.upgrade")), image));
    QCOMPARE(control(QStringLiteral("run 0")), QStringLiteral("ok"));
    // The marker checked at the end is created in this folder of the private root.
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));

    G5MFileTransfer transfer;
    transfer.setOperation(G5MFileTransfer::G5mDownload);
    transfer.setFilePath(m_disk->filePath(QStringLiteral("PLCSoft.upgrade")));
    QCOMPARE(run(transfer, QString()), expected);
    const bool sent = expected == 523;
    // "-" is the double's answer for a file it does not hold.
    QCOMPARE(control(QStringLiteral("file tmp/PLCSoft.upgrade")),
             QStringLiteral("ok ") + (sent ? QString::fromLatin1(image.toHex()) : QStringLiteral("-")));
    // Only the firmware count rises; the program update count stays 0, as this file takes another
    // way into use than a program does.
    QCOMPARE(control(QStringLiteral("state")), QString::fromLatin1(sent ? "ok 0 0 1" : "ok 0 0 0"));
    if (!sent)
        QCOMPARE(control(QStringLiteral("requests")).mid(3), QString());
    // The marker the board's update starts on, made by a file call.
    QCOMPARE(QFileInfo::exists(m_root->filePath(QStringLiteral("/tmp/upgrade_g5m"))), sent);
}

void tst_PlcTransfers::bx300Download_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("frames");
    // Frames as type:length. A 5.6 frame carries two bytes besides its data, so 512 data bytes
    // show as 514 and the single last byte of the next row as 3.
    QTest::newRow("two data frames") << 1024 << true << "" << "5.5:10 5.6:514 5.6:514 5.7:4 5.8:4";
    QTest::newRow("a one-byte third frame") << 1025 << true << "" << "5.5:10 5.6:514 5.6:514 5.6:3 5.7:4 5.8:4";
    // 5242881 is 5 * 1024 * 1024 + 1, one byte over the limit.
    QTest::newRow("too big: nothing sent") << 5242881 << false << "The downLoad file is too big" << "";
    // Size -1: the disk's file links to "/etc/hostname".
    QTest::newRow("a link out of the disk: nothing sent") << -1 << false << "DownLoad file does not exis" << "";
}

void tst_PlcTransfers::bx300Download()
{
    QFETCH(int, size);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, frames);
    // The link row has size -1, which must not reach pattern(); it gets an empty array.
    const QByteArray bytes = pattern(qMax(size, 0));
    const QString path = m_disk->filePath(QStringLiteral("a.bin"));
    if (size < 0)
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), path));
    else
        QVERIFY(writeFile(path, bytes));
    QString text;
    {
        // The loader lives only inside these braces, so it is gone before the double is asked what
        // it received.
        Bx300DownLoad loader(nullptr, QStringLiteral("127.0.0.1"));
        QCOMPARE(loader.downloadFile(path, text), ok);
    }
    QCOMPARE(text, error);
    QCOMPARE(m_bx300->request(QStringLiteral("frames")).mid(3), frames);
    // The double keeps the file only when its CRC-32 (zlib's) and the finish came right.
    QCOMPARE(m_bx300->request(QStringLiteral("file a.bin")),
             QStringLiteral("ok ") + (ok ? QString::fromLatin1(bytes.toHex()) : QStringLiteral("-")));
}

void tst_PlcTransfers::bx300Upload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("ok");
    // Byte ranges asked for, both ends included. A read covers at most 600 bytes, so 700 bytes
    // take 0-599 and 600-699.
    QTest::addColumn<QString>("reads");
    QTest::newRow("100 bytes in one read") << "u.dat" << 100 << "" << true << "0-99";
    QTest::newRow("two reads") << "u.dat" << 700 << "" << true << "0-599 600-699";
    QTest::newRow("a reply with a bad CRC") << "u.dat" << 100 << "fault badcrc" << false << "";
    QTest::newRow("a path for a name: nothing asked") << "../u.dat" << 100 << "" << false << "";
}

// Calls the loader without the dialog, so no overwrite question is involved: a good upload
// replaces the older file, a failed one leaves it.
void tst_PlcTransfers::bx300Upload()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QString, fault);
    QFETCH(bool, ok);
    QFETCH(QString, reads);
    const QByteArray bytes = pattern(size);
    // The file is stored as u.dat in every row, including the one that asks for "../u.dat".
    QCOMPARE(m_bx300->request(QStringLiteral("put u.dat ") + QString::fromLatin1(bytes.toHex())), QStringLiteral("ok"));
    if (!fault.isEmpty())
        QCOMPARE(m_bx300->request(fault), QStringLiteral("ok"));
    const QString target = m_disk->filePath(QStringLiteral("u.dat"));
    QVERIFY(writeFile(target, "older"));
    {
        Bx300DownLoad loader(nullptr, QStringLiteral("127.0.0.1"));
        QCOMPARE(loader.uploadFile(name, target), ok);
    }
    QCOMPARE(m_bx300->request(QStringLiteral("reads")).mid(3), reads);
    QCOMPARE(readAll(target), ok ? bytes : QByteArray("older"));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
    // The name has to be refused before a single frame goes out.
    if (name.startsWith(QLatin1String("..")))
        QCOMPARE(m_bx300->request(QStringLiteral("frames")).mid(3), QString());
}

void tst_PlcTransfers::bx300UploadDialog_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite: Yes") << true;
    QTest::newRow("overwrite: No, nothing asked") << false;
}

// The upload dialog as the operator meets it: a name typed, OK, the
// overwrite question answered, the result.
void tst_PlcTransfers::bx300UploadDialog()
{
    QFETCH(bool, overwrite);
    const QByteArray bytes = pattern(1500);
    QCOMPARE(m_bx300->request(QStringLiteral("put u.dat ") + QString::fromLatin1(bytes.toHex())), QStringLiteral("ok"));
    const QString target = m_disk->filePath(QStringLiteral("u.dat"));
    QVERIFY(writeFile(target, "older"));
    PlcFileUploadDlg dialog(m_disk->mountPoint(), QStringLiteral("127.0.0.1"));
    MyMessageDlg *box = dialog.messageBox();
    QStringList texts;
    QTimer answers;
    // The lambda refers to locals of this test. The timer is declared after them, so it is
    // destroyed first and cannot fire on dead ones.
    connect(&answers, &QTimer::timeout, [&] {
        // The same box serves for the question and the result, so a changed text marks a new
        // message. Without the text check, one message would be recorded and clicked again on each
        // 20 ms tick.
        if (!box->isVisible() || (!texts.isEmpty() && texts.last() == box->text()))
            return;
        texts << box->text();
        // A visible OK button means a plain message; otherwise the box is asking, and the row
        // decides between Yes and No.
        QPushButton *button = box->okButton()->isVisible() ? box->okButton()
                                                            : overwrite ? box->yesButton() : box->noButton();
        // The click waits for the next turn of the event loop, so this handler has returned before
        // whatever the click sets off begins.
        QTimer::singleShot(0, button, &QPushButton::click);
    });
    answers.start(20);
    dialog.show();
    QCOMPARE(dialog.ipEdit()->text(), QStringLiteral("127.0.0.1"));
    QTest::keyClicks(dialog.fileNameEdit(), QStringLiteral("u.dat"));
    // Escape must not close the dialog while a name is being typed.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    const QStringList expected = overwrite ? QStringList { "The file exists. Do you want to overwrite it?",
                                                           "Upload file Success!" }
                                           : QStringList { "The file exists. Do you want to overwrite it?" };
    // The retrying compare keeps the event loop turning, which the answering timer needs in order
    // to fire.
    QTRY_COMPARE(texts, expected);
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(readAll(target), overwrite ? bytes : QByteArray("older"));
    // After No, the controller must not have been contacted at all.
    if (!overwrite)
        QCOMPARE(m_bx300->request(QStringLiteral("frames")).mid(3), QString());
}

// The page of a panel with a built-in controller (type 108): the update row
// alone until "More"; "PLC Pro." sends the chosen program to the panel's own
// controller with the dialog's address left as it is.
void tst_PlcTransfers::builtInControllerPage()
{
    // The device type is global to the process, so it is kept here and put back once the page is
    // gone.
    const int previousType = HMIMetaInfo::deviceType();
    HMIMetaInfo::setDeviceType(108);
    const QByteArray program = pattern(1500);
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("prog.down")), program));
    UtilsHelper::RemovableDev disk;
    disk.type = 2;
    disk.name = UtilsHelper::removableDevName(2);
    disk.mountPath = m_disk->mountPoint();
    {
        PLC_HMI_DownloadPage page(nullptr);
        // The page is given this one disk in place of the machine's own removable disks.
        page.setDiskSource([disk] { return QList<UtilsHelper::RemovableDev> { disk }; });
        page.resize(800, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.plcProgramButton()->isVisible() && page.projectButton()->isVisible());
        QVERIFY(!page.showsMore() && !page.recordButton()->isVisible());
        QTest::mouseClick(page.moreButton(), Qt::LeftButton);
        QVERIFY(page.showsMore() && page.recordButton()->isVisible() && page.logoButton()->isVisible());
        QTest::mouseClick(page.moreButton(), Qt::LeftButton);
        QVERIFY(!page.showsMore() && !page.logoButton()->isVisible());

        // The one disk roots the tree at once.
        auto *model = qobject_cast<QFileSystemModel *>(page.fileTree()->model());
        QVERIFY(model);
        QModelIndex index;
        // QFileSystemModel reads folders in the background, so the file may not be known at the
        // first try. The assignment inside the check leaves the valid index for the selection
        // below.
        QTRY_VERIFY((index = model->index(m_disk->filePath(QStringLiteral("prog.down")))).isValid());
        page.fileTree()->setCurrentIndex(index);
        QCOMPARE(page.transferDialog()->ipText(), QStringLiteral("127.0.0.1"));
        // Set up before the click, since the message boxes appear while the click is being
        // handled.
        ModalScript script({ ModalScript::yes() });
        QTest::mouseClick(page.plcProgramButton(), Qt::LeftButton);
        QVERIFY(!script.texts().isEmpty());
        QCOMPARE(script.texts().last(), QStringLiteral("File transfer success!"));
    }
    HMIMetaInfo::setDeviceType(previousType);
    QCOMPARE(control(QStringLiteral("file project/PLCProgram.down")), QStringLiteral("ok ") + program.toHex());
    // Stopped and started again without a question on this edition.
    QCOMPARE(control(QStringLiteral("state")), QStringLiteral("ok 1 1 0"));
}

// The widgets under test need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(tst_PlcTransfers)
#include "tst_PlcTransfers.moc"
