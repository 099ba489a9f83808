#include "LogRepeatFilter.h"

#include <QtTest>

using namespace std::chrono_literals;

class tst_LogRepeatFilter : public QObject
{
    Q_OBJECT

private slots:
    void downServerSaidOnceAMinute();
    void linesAreHeldEachOnItsOwn();
    void aFullTableForgetsTheOldest();
};

namespace {

const LogRepeatFilter::Clock::time_point kStart{ 1h };

} // namespace

// A server down for three minutes, tried twice a second with the same line:
// four entries, the later ones counting what came between.
void tst_LogRepeatFilter::downServerSaidOnceAMinute()
{
    LogRepeatFilter filter;
    const std::string line = "connect opc.tcp://127.0.0.1:4840 failed: BadConnectionRejected";
    QStringList entries;
    for (auto at = 0ms; at <= 180s; at += 500ms) {
        const std::string text = filter.pass(line, kStart + at);
        if (!text.empty())
            entries << QString::fromStdString(text);
    }
    const QString again = QString::fromStdString(line) + QStringLiteral(" (119 more times since its last entry)");
    QCOMPARE(entries, (QStringList{ QString::fromStdString(line), again, again, again }));
    // Back after a quiet minute: the line alone, nothing held.
    QCOMPARE(filter.pass(line, kStart + 181s), std::string());
    QCOMPARE(filter.pass(line, kStart + 300s), std::string(line + " (1 more time since its last entry)"));
    QCOMPARE(filter.pass(line, kStart + 400s), line);
}

// Two lines of one try, alternating: each passes once in its window.
void tst_LogRepeatFilter::linesAreHeldEachOnItsOwn()
{
    LogRepeatFilter filter(10s);
    int passed = 0;
    for (auto at = 0ms; at < 10s; at += 500ms) {
        passed += !filter.pass("secure channel failed", kStart + at).empty();
        passed += !filter.pass("connect failed", kStart + at + 1ms).empty();
    }
    QCOMPARE(passed, 2);
    QCOMPARE(filter.pass("a new line", kStart + 5s), std::string("a new line"));
}

// The table is bounded: a line pushed out by others is new again.
void tst_LogRepeatFilter::aFullTableForgetsTheOldest()
{
    LogRepeatFilter filter(1min, 2);
    QCOMPARE(filter.pass("a", kStart), std::string("a"));
    QCOMPARE(filter.pass("b", kStart + 1s), std::string("b"));
    QCOMPARE(filter.pass("a", kStart + 2s), std::string());
    QCOMPARE(filter.pass("c", kStart + 3s), std::string("c"));   // "a" was passed first: it goes
    QCOMPARE(filter.pass("b", kStart + 4s), std::string());
    QCOMPARE(filter.pass("a", kStart + 5s), std::string("a"));
}

QTEST_APPLESS_MAIN(tst_LogRepeatFilter)
#include "tst_LogRepeatFilter.moc"
