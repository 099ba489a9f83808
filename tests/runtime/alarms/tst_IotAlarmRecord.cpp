/*
 * Checks the bytes that a system alarm leaves in IOTFunCode, for a raised and for a disabled
 * alarm. ThreadSystemAlarmHandler produces the report, a separate Python process unpacks it
 * without any Qt code, and the JSON it prints is compared field by field. Device type and
 * IOTFunCode instance are shared by the whole process, so init() and cleanup() set and reset them
 * around each data row.
 */
#include "HMIMetaInfo.h"
#include "IOTFunCode.h"
#include "ThreadSystemAlarmHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Python's struct reads the record: little-endian qint32, four QStrings
// (quint32 byte count, UTF-16LE), qint8.
QJsonObject decodedByPython(const QByteArray &record)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import json, struct, sys\n"
                                  "d = sys.stdin.buffer.read()\n"
                                  "(number,) = struct.unpack_from('<i', d, 0); at = 4; texts = []\n"
                                  "for _ in range(4):\n"
                                  "    (n,) = struct.unpack_from('<I', d, at); at += 4\n"
                                  "    texts.append(d[at:at + n].decode('utf-16-le')); at += n\n"
                                  "(state,) = struct.unpack_from('<b', d, at); at += 1\n"
                                  "print(json.dumps({'number': number, 'texts': texts, 'state': state,"
                                  " 'rest': len(d) - at}))\n") });
    python.write(record);
    // The script reads its input to the end, so it starts unpacking only once this channel is
    // closed.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    // A record too short to unpack ends the script before it prints, which gives an empty object
    // here and makes the caller's comparison of the number fail.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// The record of a system alarm that an IoT board reports to its module.
class tst_IotAlarmRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void records_data();
    void records();
};

void tst_IotAlarmRecord::init()
{
    HMIMetaInfo::setDeviceType(120);   // an A40i IoT board
}

void tst_IotAlarmRecord::cleanup()
{
    // Each row expects exactly one report, so the instance that holds the last row's report must
    // not live on into the next.
    IOTFunCode::releaseInstance();
    HMIMetaInfo::setDeviceType(0);
}

void tst_IotAlarmRecord::records_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("state");
    QTest::newRow("raised") << false << 1;
    QTest::newRow("disabled") << true << 9;
}

void tst_IotAlarmRecord::records()
{
    QFETCH(bool, disabled);
    QFETCH(int, state);
    ThreadSystemAlarmHandler handler;
    // The check mark is three bytes in UTF-8 but one UTF-16 unit, so these 11 characters must be
    // announced as 22 bytes; any other count would shift the fields behind them.
    const QString content = QString::fromUtf8("Station 2 \xe2\x9c\x93");
    if (disabled)
        handler.reportDisabledSystemAlarm(100003, QStringLiteral("PLC 1"), content);
    else
        handler.addAlarm(100003, QStringLiteral("PLC 1"), content);
    const QList<QByteArray> reports = IOTFunCode::instance()->sentAlarmReports();
    QCOMPARE(reports.size(), 1);
    const QJsonObject record = decodedByPython(reports.first());
    QCOMPARE(record.value("number").toInt(), 100003);
    QCOMPARE(record.value("state").toInt(), state);
    QCOMPARE(record.value("rest").toInt(), 0);
    const QJsonArray texts = record.value("texts").toArray();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.at(0).toString(), QStringLiteral("PLC 1"));
    if (disabled)
        QCOMPARE(texts.at(1).toString(), content);
    // Date and time depend on when the test runs, so only their format is checked.
    QVERIFY(QDate::fromString(texts.at(2).toString(), QStringLiteral("yyyy-MM-dd")).isValid());
    QVERIFY(QTime::fromString(texts.at(3).toString(), QStringLiteral("hh:mm:ss")).isValid());
}

QTEST_GUILESS_MAIN(tst_IotAlarmRecord)
#include "tst_IotAlarmRecord.moc"
