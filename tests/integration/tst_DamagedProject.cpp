#include "DamagedProject.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "PanelChannel.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "RuntimeSettings.h"
#include "TcpServer.h"
#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The runtime must have decided by then: refused projects end after the
// self-closing notice, sound ones are up (the margin grows with the run's
// time scale: an instrumented build starts slower).
const int kBoundMs = DamagedProject::kNoticeMs + scaledMs(25000);
constexpr int kNodeBytes = 22;
constexpr int kAnyOutcome = -1;

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// Offsets of the fields the table damages, read from the builder's file.
struct Layout
{
    int tree = 0;
    int payloads = 0;
    int names = 0;
    int firstChild = 0;      // file offset of the root's first child node
    int fileNode = 0;        // file offset of the first plain file node
};

Layout layoutOf(const QByteArray &bin)
{
    Layout layout;
    layout.tree = int(be32(bin, 8));
    layout.payloads = int(be32(bin, 12));
    layout.names = int(be32(bin, 16));
    layout.firstChild = layout.tree + int(be32(bin, layout.tree + 10)) * kNodeBytes;
    for (int node = layout.firstChild; node + kNodeBytes <= bin.size(); node += kNodeBytes) {
        if (!(qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bin.constData()) + node + 4) & 0x02)) {
            layout.fileNode = node;
            break;
        }
    }
    return layout;
}

constexpr int kQmMagicBytes = 16;
constexpr int kQmSectionHeadBytes = 5;
constexpr int kQmHashEntryBytes = 8;
const QByteArray kQmMagic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");

// The hash a catalogue files a source text under (ELF hash, never 0).
quint32 qmHash(const char *text)
{
    quint32 h = 0;
    for (const char *c = text; *c; ++c) {
        h = (h << 4) + uchar(*c);
        const quint32 g = h & 0xf0000000;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h ? h : 1;
}

QByteArray demoResourceFile()
{
    QFile bin(PanelInstall::demoProject() + QStringLiteral("/runtime.bin"));
    return bin.open(QIODevice::ReadOnly) ? bin.readAll() : QByteArray();
}

} // namespace

// A builder-made runtime.bin with single bytes flipped across its header, tree,
// names and data entries, and cut at several lengths: the runtime (offscreen)
// and the supervisor's project read refuse it or run, never end by a signal,
// and are done within their bound.
class tst_DamagedProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void damagedResourceFile_data();
    void damagedResourceFile();
    void damagedCatalogue_data();
    void damagedCatalogue();

private:
    // Starts the runtime on the installed project as the supervisor would;
    // fails when it ends by a signal, or neither comes up nor ends in time.
    void runOnce(int exitCode, int settleMs = 1000);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    QByteArray m_sound;
};

void tst_DamagedProject::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    const QJsonObject description{
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonArray{ "NewVersion", "1.4.0.76" },
                                                            QJsonArray{ "DeviceType", 1 },
                                                            QJsonArray{ "IsRotate", 1 } } },
                                  { "screens", QJsonArray{ 1 } } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, m_install->projectFolder(), &error), qPrintable(error));
    QFile bin(m_install->projectFolder() + QStringLiteral("/runtime.bin"));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    m_sound = bin.readAll();
    QVERIFY(m_sound.startsWith("qres"));
    QVERIFY(layoutOf(m_sound).fileNode > 0);
}

void tst_DamagedProject::cleanupTestCase()
{
    RuntimeSettings::releaseSystemSettings();
    m_install.reset();
    m_root.reset();
}

void tst_DamagedProject::damagedResourceFile_data()
{
    QTest::addColumn<int>("at");          // byte to flip; -1: none
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("length");      // bytes kept; -1: all
    QTest::addColumn<int>("exitCode");    // kAnyOutcome: refused or running

    const QByteArray &bin = m_sound;
    const Layout l = layoutOf(bin);
    const int refused = DamagedProject::kExitCode;
    const int nameOfChild = l.names + int(be32(bin, l.firstChild));
    const int dataOfFile = l.payloads + int(be32(bin, l.fileNode + 10));

    QTest::newRow("sound") << -1 << 0 << -1 << kAnyOutcome;
    QTest::newRow("magic") << 0 << 0x01 << -1 << refused;
    QTest::newRow("version") << 7 << 0x04 << -1 << refused;
    QTest::newRow("tree offset") << 8 << 0x80 << -1 << refused;
    QTest::newRow("data offset negative") << 12 << 0x80 << -1 << refused;
    QTest::newRow("name offset low byte") << 19 << 0x40 << -1 << kAnyOutcome;
    QTest::newRow("root child count") << l.tree + 6 << 0x7f << -1 << refused;
    QTest::newRow("root first child") << l.tree + 10 << 0x10 << -1 << refused;
    QTest::newRow("root no directory") << l.tree + 5 << 0x02 << -1 << refused;
    QTest::newRow("child name offset") << l.firstChild << 0x20 << -1 << refused;
    QTest::newRow("child name hash") << nameOfChild + 3 << 0xff << -1 << kAnyOutcome;
    QTest::newRow("name length") << nameOfChild << 0x7f << -1 << refused;
    QTest::newRow("file data offset") << l.fileNode + 10 << 0x40 << -1 << refused;
    QTest::newRow("file data length") << dataOfFile << 0x10 << -1 << refused;
    QTest::newRow("file flags compressed") << l.fileNode + 5 << 0x01 << -1 << kAnyOutcome;
    QTest::newRow("file payload") << dataOfFile + 5 << 0xff << -1 << kAnyOutcome;
    QTest::newRow("empty") << -1 << 0 << 0 << refused;
    QTest::newRow("inside the header") << -1 << 0 << 12 << refused;
    QTest::newRow("after the header") << -1 << 0 << 24 << refused;
    QTest::newRow("half") << -1 << 0 << bin.size() / 2 << refused;
    QTest::newRow("last byte cut") << -1 << 0 << bin.size() - 1 << refused;
}

void tst_DamagedProject::damagedResourceFile()
{
    QFETCH(int, at);
    QFETCH(int, mask);
    QFETCH(int, length);
    QFETCH(int, exitCode);
    QByteArray damaged = length < 0 ? m_sound : m_sound.left(length);
    if (at >= 0) {
        QVERIFY(at < damaged.size());
        damaged[at] = char(damaged.at(at) ^ mask);
    }
    QFile bin(m_install->projectFolder() + QStringLiteral("/runtime.bin"));
    QVERIFY(bin.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(bin.write(damaged), qint64(damaged.size()));
    bin.close();

    // The supervisor reads the rotation out of the project before each start.
    const int rotation = HMILoader::readRotation();
    QVERIFY(rotation == 0 || rotation == 1);
    if (damaged == m_sound)
        QCOMPARE(rotation, 1);
    if (exitCode == DamagedProject::kExitCode)
        QCOMPARE(rotation, 0);

    runOnce(exitCode);
}

void tst_DamagedProject::runOnce(int exitCode, int settleMs)
{
    // The test is the supervisor on the channel: a runtime that comes up says so.
    TcpServer supervisor;
    QVERIFY2(supervisor.listen(PanelChannel::socketPath()), qPrintable(supervisor.errorString()));
    bool up = false;
    connect(&supervisor, &TcpServer::received, this, [&up](const QString &name, const QByteArray &) {
        up = up || name == QLatin1String("hide_dlgLoader");
    });
    QProcess runtime;
    runtime.setProcessChannelMode(QProcess::ForwardedChannels);
    runtime.start(PeerProcess::testProgram("PanelRuntime"), { "-d1", "-l2", m_install->projectFolder(), "damaged" });
    QVERIFY2(runtime.waitForStarted(), qPrintable(runtime.errorString()));
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(up || runtime.state() == QProcess::NotRunning, kBoundMs);
    const bool ended = runtime.state() == QProcess::NotRunning
        || runtime.waitForFinished(exitCode == kAnyOutcome ? settleMs : kBoundMs);
    if (!ended) {
        QCOMPARE(exitCode, kAnyOutcome);
        runtime.terminate();
        QVERIFY2(runtime.waitForFinished(kBoundMs), "the runtime does not end on SIGTERM");
    }
    QCOMPARE(runtime.exitStatus(), QProcess::NormalExit);
    if (exitCode != kAnyOutcome)
        QCOMPARE(runtime.exitCode(), exitCode);
    else if (ended)
        QVERIFY2(runtime.exitCode() == 0 || runtime.exitCode() == DamagedProject::kExitCode,
                 qPrintable(QString::number(runtime.exitCode())));
    QVERIFY(elapsed.elapsed() < 2 * kBoundMs);
}

// The demo's translation catalogue damaged inside its resource file, which
// itself stays sound: Qt would follow the offsets and lengths inside the
// catalogue on the first text it translates. The runtime refuses the
// catalogue, logs it and runs with its texts untranslated.
namespace {

// Where the fields a damage row names lie inside the catalogue at `qm`, one
// entry per row; empty when the catalogue lacks the start screen's text.
QMap<QString, int> catalogueFields(const QByteArray &bin, int qm)
{
    QMap<QString, int> fields;
    const int hashes = kQmMagicBytes;
    const int hashEntries = hashes + kQmSectionHeadBytes;
    const int messages = hashEntries + int(be32(bin, qm + hashes + 1));
    // The entry of a text the start screen shows, so it is looked up at once.
    int entry = hashEntries;
    while (entry < messages && be32(bin, qm + entry) != qmHash("101_text"))
        entry += kQmHashEntryBytes;
    if (entry >= messages)
        return fields;
    const int message = messages + kQmSectionHeadBytes + int(be32(bin, qm + entry + 4));
    if (int(bin.at(qm + message)) != 3)   // its translation comes first
        return fields;
    // Translation, comment, then the source text Qt compares with the key.
    int field = message;
    for (int skipped = 0; skipped < 2; ++skipped)
        field += 1 + 4 + int(be32(bin, qm + field + 1));
    if (int(bin.at(qm + field)) != 6)
        return fields;
    fields.insert(QStringLiteral("source text length of a shown text"), field + 1);
    fields.insert(QStringLiteral("message offset of a shown text"), entry + 4);
    fields.insert(QStringLiteral("translation length of a shown text"), message + 1);
    fields.insert(QStringLiteral("hash table length"), hashes + 3);
    return fields;
}

QList<int> cataloguesIn(const QByteArray &bin)
{
    QList<int> found;
    for (int at = bin.indexOf(kQmMagic); at >= 0; at = bin.indexOf(kQmMagic, at + 1))
        found << at;
    return found;
}

} // namespace

// The demo's translation catalogues damaged inside their resource file, which
// itself stays sound: Qt would follow the offsets and lengths inside the
// catalogue on the first text it translates. The runtime refuses the
// catalogue, logs it and runs with its texts untranslated. Every catalogue
// takes the same damage, so the one the project starts in is among them.
void tst_DamagedProject::damagedCatalogue_data()
{
    QTest::addColumn<QString>("field");
    const QByteArray demo = demoResourceFile();
    const QList<int> catalogues = cataloguesIn(demo);
    QVERIFY(!catalogues.isEmpty());
    for (int qm : catalogues)
        QCOMPARE(catalogueFields(demo, qm).size(), 4);
    for (const QString &field : catalogueFields(demo, catalogues.first()).keys())
        QTest::newRow(qPrintable(field)) << field;
}

void tst_DamagedProject::damagedCatalogue()
{
    QFETCH(QString, field);
    const QByteArray sound = demoResourceFile();
    QByteArray damaged = sound;
    for (int qm : cataloguesIn(sound)) {
        QCOMPARE(sound.at(qm + kQmMagicBytes), char(0x42));
        const int at = qm + catalogueFields(sound, qm).value(field);
        damaged[at] = char(damaged.at(at) ^ 0x5A);
    }
    QVERIFY(m_install->installProject(PanelInstall::demoProject()));
    QFile bin(m_install->projectFolder() + QStringLiteral("/runtime.bin"));
    QVERIFY(bin.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(bin.write(damaged), qint64(damaged.size()));
    bin.close();
    QFile log(m_root->path() + QStringLiteral("/logs/PanelRuntime/PanelRuntime.txt"));
    log.remove();
    // The start screen's texts are translated once it is shown, after the
    // runtime reported itself up.
    runOnce(kAnyOutcome, scaledMs(6000));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("English.qm is damaged"));
}

QTEST_MAIN(tst_DamagedProject)
#include "tst_DamagedProject.moc"
