/*
 * Checks the log writer: level filter and names, whole lines from long texts and from several
 * threads, hex dumps, rotation by size, the factory's numbered loggers and the source prefix of
 * debug output. init() gives each test a fresh board root with a /logs folder. A test with its own
 * TLoger keeps it in an inner block, so that it is destroyed before readLines() looks at the file.
 * The factory test calls clear() before reading instead.
 */
#include "LogerFactory.h"
#include "PanelDebug.h"
#include "PanelRootDir.h"
#include "TLoger.h"

#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened reads as no lines, like an empty one.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A Qt message handler is a plain function without captures, so the texts go into a global.
QStringList g_messages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

} // namespace

class tst_TLoger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void levelsAndNames();
    void longLinesAreWhole();
    void dataDump();
    void rotatesAtSizeLimit();
    void threadsWriteWholeLines();
    void factoryLoggers();
    void debugLinesBeginWithTheSource();

private:
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_TLoger::init()
{
    // Building the new root first would let the old one's destructor put its saved PANEL_ROOT over
    // the new value.
    m_root.reset(); // the old root restores PANEL_ROOT first
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
}

void tst_TLoger::levelsAndNames()
{
    const QString file = m_root->filePath(QStringLiteral("/logs/a.txt"));
    {
        TLoger log(file);
        log.setLevelName(2, "debug");
        log.log(0, "broken %d", 7);
        log.log(2, "%s", "detail");
        // A message passes when its level is not above the set one: at 1, level 2 is dropped, and
        // at -1 even level 0.
        log.setLevel(1);
        log.log(2, "dropped");
        log.setLevel(-1);
        log.log(0, "dropped too");
        log.setLevelName(99, "ignored");
    }
    const QStringList lines = readLines(file);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("[ERROR] broken 7")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("[debug] detail")));
}

void tst_TLoger::longLinesAreWhole()
{
    const QString file = m_root->filePath(QStringLiteral("/logs/long.txt"));
    const QByteArray text(3000, 'x');
    {
        TLoger log(file);
        log.log(3, "<%s>", text.constData());
    }
    const QStringList lines = readLines(file);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("[log] <") + QString::fromLatin1(text) + QStringLiteral(">")));
}

void tst_TLoger::dataDump()
{
    const QString file = m_root->filePath(QStringLiteral("/logs/dump.txt"));
    QByteArray data;
    for (int i = 0; i < 18; ++i)
        data.append(char(i == 17 ? 0xFF : i));
    {
        TLoger log(file);
        log.logDataBuf("answer", data.data(), data.size());
        log.logDataBuf("none", nullptr, 5);
    }
    const QStringList lines = readLines(file);
    // The heading, sixteen bytes, the remaining two, and one line for the null buffer, whose size
    // of 5 must not lead to a read.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("answer (18 bytes)")));
    QCOMPARE(lines.at(1), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    QCOMPARE(lines.at(2), QStringLiteral("10 FF"));
}

void tst_TLoger::rotatesAtSizeLimit()
{
    const QString file = m_root->filePath(QStringLiteral("/logs/ring.txt"));
    {
        TLoger log(file);
        log.setMaxFileSize(1000);
        for (int i = 0; i < 100; ++i)
            log.log(0, "line %03d", i);
    }
    QVERIFY(QFile::exists(file + QStringLiteral(".1")));
    QVERIFY(QFileInfo(file).size() < 1100);
    QVERIFY(QFileInfo(file + QStringLiteral(".1")).size() < 1100);
    // A rotation right after the last line leaves nothing in the current file; the newest line is
    // then in the .1 file.
    const QStringList newest = readLines(file).isEmpty() ? readLines(file + QStringLiteral(".1")) : readLines(file);
    QVERIFY(!newest.isEmpty());
    QVERIFY(newest.last().endsWith(QStringLiteral("line 099")));
}

void tst_TLoger::threadsWriteWholeLines()
{
    const QString file = m_root->filePath(QStringLiteral("/logs/threads.txt"));
    {
        TLoger log(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 200; ++i)
                    log.log(1, "thread %d line %d end", t, i);
            });
        }
        // Joined inside the block, because the threads use log by reference.
        for (std::thread &th : threads)
            th.join();
    }
    const QStringList lines = readLines(file);
    QCOMPARE(lines.size(), 800);
    for (const QString &line : lines)
        QVERIFY2(line.endsWith(QStringLiteral(" end")), qPrintable(line));
}

void tst_TLoger::factoryLoggers()
{
    LogerFactory::initDefaultLevelName();
    const QString folder = LogerFactory::pathFromAppName(QStringLiteral("/opt/panel/PanelRuntime"));
    QCOMPARE(folder, m_root->filePath(QStringLiteral("/logs/PanelRuntime")));
    const QString file = folder + QStringLiteral("/PanelRuntime.txt");
    QVERIFY(LogerFactory::setLogerPath(3, file));
    // kMaxLogers is itself past the end: an index that high is refused.
    QVERIFY(!LogerFactory::setLogerPath(LogerFactory::kMaxLogers, file));
    LogerFactory::log(3, 1, "n=%d", 5);
    LogerFactory::log(3, 2, "%s", "act");
    LogerFactory::setLogerLevel(3, -1);
    LogerFactory::log(3, 0, "off");
    LogerFactory::log(9, 0, "no logger here");
    LogerFactory::clear();
    QCOMPARE(LogerFactory::loger(3), nullptr);

    const QStringList lines = readLines(file);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("[operation] n=5")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("[action] act")));
}

void tst_TLoger::debugLinesBeginWithTheSource()
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // Must stay directly above the PANEL_DEBUG line; even a comment between the two would shift
    // the expected number.
    const int line = __LINE__ + 1;
    PANEL_DEBUG << "hello";
    // Put back before the checks, since a failed check returns at once and would leave the
    // capturing handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(g_messages.size(), 1);
    QCOMPARE(g_messages.first(),
             QStringLiteral("tst_TLoger.cpp debugLinesBeginWithTheSource %1 hello").arg(line));
}

QTEST_GUILESS_MAIN(tst_TLoger)
#include "tst_TLoger.moc"
