#include "ScriptCall.h"
#include "ScriptLibrary.h"
#include "ScriptThread.h"
#include "ScriptUtilities.h"
#include "UtilsHelper.h"
#include "VelScriptEngine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <thread>

// The script engine's parts without the main window: the request queue,
// the engine's timers and error reports, the call built for an event, the
// library's sections.
class tst_ScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void queueRules();
    void callLiterals_data();
    void callLiterals();
    void librarySections();
    void errorReports_data();
    void errorReports();
    void timers();
    void timerIdsEnd();
    void stopEndsAWait();
    void byteArrays_data();
    void byteArrays();
    void swapsAndSplits();
    void keptThreadTakesItsEngine_data();
    void keptThreadTakesItsEngine();
};

namespace {

// Runs `program` on a started thread's engine and waits until it ran.
void runOn(ScriptThread &thread, const QString &program, const QString &name = QStringLiteral("t"))
{
    thread.addRequest(program, name, 1);
    QTRY_VERIFY(thread.pendingRequests().isEmpty());
}

} // namespace

// Answers a test's questions about a script thread's engine: the question
// runs there as a script, which hands its answer back here under the probe's
// own lock (a queued call into a thread without an event loop would hand
// it over inside Qt, out of ThreadSanitizer's sight).
class ThreadProbe : public QObject
{
    Q_OBJECT

public:
    explicit ThreadProbe(VelScriptEngine *engine) : m_engine(engine) {}

    // The value of `expr` on the thread's engine; invalid when no answer came.
    QVariant ask(ScriptThread &thread, const QString &expr)
    {
        int question = 0;
        {
            const QMutexLocker guard(&m_lock);
            question = ++m_asked;
        }
        thread.addRequest(QStringLiteral("probe.answer(%1, (%2));").arg(question).arg(expr), QStringLiteral("probe"), 1);
        QDeadlineTimer deadline(10000);
        const QMutexLocker guard(&m_lock);
        while (!m_answers.contains(question) && !deadline.hasExpired())
            m_answered.wait(&m_lock, deadline);
        return m_answers.take(question);
    }

public slots:
    void answer(int question, const QVariant &value)
    {
        const QMutexLocker guard(&m_lock);
        m_answers.insert(question, value);
        m_answered.wakeAll();
    }
    // 0 no such timer, 1 kept inactive, 2 active; called in the engine's thread.
    int timerState(int id) const { return m_engine->hasTimer(id) ? (m_engine->isTimerActive(id) ? 2 : 1) : 0; }

private:
    VelScriptEngine *const m_engine;
    QMutex m_lock;
    QWaitCondition m_answered;
    QHash<int, QVariant> m_answers;
    int m_asked = 0;
};

void tst_ScriptEngine::cleanup()
{
    UtilsHelper::setTestClockOffset(0);
}

void tst_ScriptEngine::queueRules()
{
    VelScriptEngine engine;
    ScriptThread thread(&engine, 0);   // never started: requests stay queued
    QVERIFY(thread.addRequest("a", "a", 1));
    QVERIFY(thread.addRequest("b", "b", 1));
    QVERIFY(thread.addRequest("c", "c", 0));
    QVERIFY(thread.addRequest("d", "d", 1));
    QStringList order;
    for (const ScriptRequest &r : thread.pendingRequests())
        order << r.name;
    QCOMPARE(order, QStringList({ "a", "b", "d", "c" }));

    // A like request is still taken while 48 or fewer wait.
    for (int i = 4; i < 48; ++i)
        QVERIFY(thread.addRequest(QString::number(i), "n", 0));
    QVERIFY(thread.addRequest("a", "a", 1));
    QCOMPARE(thread.pendingRequests().size(), 49);
    QVERIFY(!thread.addRequest("a", "a", 1));   // more than 48 wait: a duplicate is dropped
    while (thread.pendingRequests().size() < ScriptThread::kMaxRequests)
        QVERIFY(thread.addRequest(QString::number(thread.pendingRequests().size()), "m", 0));
    QVERIFY(!thread.addRequest("new", "new", 1));
    QCOMPARE(thread.pendingRequests().size(), 64);
}

void tst_ScriptEngine::callLiterals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("call");

    QTest::newRow("number") << "pump,1,12%1" << QVariant(17) << "pump(1,17);";
    QTest::newRow("double") << "pump,12%1" << QVariant(2.5) << "pump(2.5);";
    QTest::newRow("no arguments") << "pump" << QVariant() << "pump();";
    QTest::newRow("text quoted") << "pump,12%1" << QVariant("on") << "pump(\"on\");";
    QTest::newRow("code in a text stays a text")
        << "pump,12%1" << QVariant("1);Panelruntime.JS_SetBit(9);//") << "pump(\"1);Panelruntime.JS_SetBit(9);//\");";
    QTest::newRow("quotes and backslashes") << "p,12%1" << QVariant("a\"b\\c") << "p(\"a\\\"b\\\\c\");";
    QTest::newRow("line breaks") << "p,12%1" << QVariant(QString("a\nb") + QChar(0x2028)) << "p(\"a\\u000ab\\u2028\");";
    QTest::newRow("disconnected") << "p,12%1" << QVariant("#####") << "p(\"#####\");";
    QTest::newRow("constant stays as written") << "p,'x',3" << QVariant() << "p('x',3);";
}

void tst_ScriptEngine::callLiterals()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, call);
    QString name;
    QCOMPARE(ScriptCall::build(text, [&](int tagId) { return tagId == 12 ? value : QVariant(); }, &name), call);
    QCOMPARE(name, text.section(',', 0, 0));
    // What comes out is one call whatever the value holds.
    QCOMPARE(QScriptEngine::checkSyntax(call).state(), QScriptSyntaxCheckResult::Valid);
}

void tst_ScriptEngine::librarySections()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("UserScripts.js");
    ScriptLibrary library(path);
    QCOMPARE(library.program("pump"), QString());   // missing: read again next time
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("//##pump##:\nfunction pump(a){}\n//##pump2##:\nfunction pump2(){}\n");
    file.close();
    QCOMPARE(library.program("pump"), QStringLiteral("//##pump##:\nfunction pump(a){}\n"));
    QCOMPARE(library.program("pump2"), QStringLiteral("//##pump2##:\nfunction pump2(){}\n"));
    QVERIFY(library.program("other").contains("function pump2"));   // no section: the whole library
}

void tst_ScriptEngine::errorReports_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");

    QTest::newRow("throw in a section") << "//##pump##:\n\n\n\n\n\nthrow 1;\n" << "script pump error:Ln3 ";
    QTest::newRow("throw in a plain program") << "\nthrow 1;" << "script pump error:Ln2 ";
    QTest::newRow("undefined slot names what was written")
        << "var Panelruntime = {};\nPanelruntime.JS_Nope();" << "script pump error:Ln2 Panelruntime.JS_Nope";
    QTest::newRow("fine") << "var x = 1;" << "";
}

void tst_ScriptEngine::errorReports()
{
    QFETCH(QString, program);
    QFETCH(QString, message);
    VelScriptEngine engine;
    QSignalSpy errors(&engine, &VelScriptEngine::handleErrorMessage);
    engine.slot_evaluate(program, "pump");
    if (message.isEmpty()) {
        QCOMPARE(errors.count(), 0);
        return;
    }
    QCOMPARE(errors.count(), 1);
    const QString reported = errors.first().first().toString();
    QVERIFY2(reported.startsWith(message.section(' ', 0, 2)), qPrintable(reported));
    if (message.contains("JS_Nope"))
        QVERIFY2(reported.contains("JS_Nope") && !reported.contains("Panelruntime."), qPrintable(reported));
}

void tst_ScriptEngine::timers()
{
    auto *engine = new VelScriptEngine;
    ScriptThread thread(engine, 0);
    ThreadProbe probe(engine);
    engine->globalObject().setProperty("engine", engine->newQObject(engine));
    engine->globalObject().setProperty("probe", engine->newQObject(&probe));
    engine->moveToThread(&thread);
    QSignalSpy errors(engine, &VelScriptEngine::handleErrorMessage);
    thread.start();
    runOn(thread,
          "var fired = 0; var ids = []; var firedAt = 0;\n"
          "function arm() { ids.push(engine.slot_setTimeout(function() { fired++; firedAt = Date.now(); }, 5)); }\n"
          "function single() { ids.push(engine.slot_setSingleTimer('fired += 100;', 10)); }\n"
          "function every() { ids.push(engine.slot_setInterval('fired += 1000;', 30)); }\n"
          "var armedAt = Date.now(); arm(); arm();");
    // The engine and its timer table belong to its thread: every look runs
    // there, as a script, and hands its answer back through the probe.
    const auto value = [&](const QString &expr) { return probe.ask(thread, expr); };
    const auto timerState = [&](int id) { return probe.ask(thread, QStringLiteral("probe.timerState(%1)").arg(id)).toInt(); };
    QTRY_COMPARE(value("fired").toInt(), 1);
    // 5 ms asked: no timer fires sooner than 10 ms.
    const int firstDelay = value("firedAt - armedAt").toInt();
    QVERIFY2(firstDelay >= 10, qPrintable(QString::number(firstDelay)));
    QCOMPARE(value("ids[0] == ids[1]").toBool(), true);   // the same origin and delay re-arm one timer
    QTest::qWait(60);
    QCOMPARE(value("fired").toInt(), 1);                   // a timeout fires once

    runOn(thread, "single(); single();");
    QCOMPARE(value("ids[2] != ids[3]").toBool(), true);
    QTRY_COMPARE(value("fired").toInt(), 201);
    const int singleId = value("ids[2]").toInt();
    QTRY_COMPARE(timerState(singleId), 0);                    // gone after firing

    runOn(thread, "every();");
    const int intervalId = value("ids[4]").toInt();
    QTRY_VERIFY(value("fired").toInt() >= 2201);
    runOn(thread, "engine.slot_clearInterval(ids[4]);");
    QCOMPARE(timerState(intervalId), 1);                      // kept, inactive
    runOn(thread, "every();");
    QCOMPARE(value("ids[5]").toInt(), intervalId);          // cleared then set: the old id

    // The clock set back an hour: the interval re-arms from the new time.
    const int before = value("fired").toInt();
    UtilsHelper::setTestClockOffset(-3600 * 1000);
    QTRY_VERIFY(value("fired").toInt() > before);
    QCOMPARE(value("engine.slot_setTimeout(42, 5)").toInt(), -1);   // neither text nor function
    thread.stop();
    QVERIFY(thread.wait(10000));
    QCOMPARE(errors.count(), 0);                                      // timer errors only log
    // The thread has ended: the engine, still its object, goes from here.
    delete engine;
}

void tst_ScriptEngine::timerIdsEnd()
{
    VelScriptEngine engine;
    engine.globalObject().setProperty("engine", engine.newQObject(&engine));
    engine.setLastTimerId(INT_MAX - 1);
    QCOMPARE(engine.evaluate("function a(){ return engine.slot_setSingleTimer('1', 10); } a();").toInt32(), INT_MAX);
    QCOMPARE(engine.evaluate("function b(){ return engine.slot_setSingleTimer('1', 10); } b();").toInt32(), -1);
    QCOMPARE(engine.lastTimerId(), INT_MAX);
}

void tst_ScriptEngine::stopEndsAWait()
{
    VelScriptEngine engine;
    ScriptThread thread(&engine, 0);
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(50, &thread, [&thread] { thread.stop(); });
    QTest::qWait(0);
    std::thread waiter([&] { thread.waitForStop(180000); });
    while (!thread.isStopping())
        QTest::qWait(10);
    waiter.join();
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!thread.waitForStop(1000));   // once stopping, no wait at all
}

void tst_ScriptEngine::byteArrays_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<bool>("crc");
    QTest::addColumn<QString>("result");

    QTest::newRow("crc of a read frame") << "[1, 3, 0, 0, 0, 1]" << true << "1,3,0,0,0,1,132,10";
    QTest::newRow("crc stops at a text") << "[1, 3, 'x', 7]" << true << "1,3,64,33";
    QTest::newRow("sum") << "[1, 2, 3]" << false << "1,2,3,6";
    QTest::newRow("low byte of 300") << "[300]" << false << "300,44";
    QTest::newRow("crc of nothing") << "['x']" << true << "255,255";
}

void tst_ScriptEngine::byteArrays()
{
    QFETCH(QString, array);
    QFETCH(bool, crc);
    QFETCH(QString, result);
    QScriptEngine engine;
    QScriptValue value = engine.evaluate(array);
    if (crc)
        ScriptUtilities::addCrc16(value);
    else
        ScriptUtilities::addCheckSum(value);
    QCOMPARE(value.toString(), result);
    QScriptValue text("abc");
    ScriptUtilities::addCrc16(text);   // not an array: untouched
    QCOMPARE(text.toString(), QStringLiteral("abc"));
}

void tst_ScriptEngine::swapsAndSplits()
{
    QCOMPARE(ScriptUtilities::swapByte(0x1234), 0x3412u);
    QCOMPARE(ScriptUtilities::swapByte(0x0A0B0C0D), 0x0D0Cu);
    QCOMPARE(ScriptUtilities::swapWord(0x0A0B0C0D), 0x0C0D0A0Bu);
    QCOMPARE(ScriptUtilities::highWord(-1), 65535u);
    QCOMPARE(ScriptUtilities::highByte(QScriptValue("4660").toInt32()), 18u);
    QCOMPARE(ScriptUtilities::lowWord(0x12345678), 0x5678u);
    QCOMPARE(ScriptUtilities::lowByte(0x1234), 0x34u);
}

void tst_ScriptEngine::keptThreadTakesItsEngine_data()
{
    QTest::addColumn<bool>("endedFirst");
    QTest::newRow("handed over while running") << false;
    QTest::newRow("handed over after the end") << true;
}

// A thread kept past its stop deletes its engine itself as it ends; once it
// has ended the engine stays the caller's (never deleted twice, never lost).
void tst_ScriptEngine::keptThreadTakesItsEngine()
{
    QFETCH(bool, endedFirst);
    auto *engine = new VelScriptEngine;
    const QPointer<VelScriptEngine> alive(engine);
    ScriptThread thread(engine, 0);
    engine->moveToThread(&thread);
    thread.start();
    if (endedFirst) {
        thread.stop();
        QVERIFY(thread.wait(10000));
    }
    QCOMPARE(thread.deleteEngineAtEnd(), !endedFirst);
    thread.stop();
    QVERIFY(thread.wait(10000));
    QCOMPARE(alive.isNull(), !endedFirst);
    delete alive.data();
}

QTEST_MAIN(tst_ScriptEngine)
#include "tst_ScriptEngine.moc"
