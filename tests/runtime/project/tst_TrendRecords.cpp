// ":/trends.dat": the builder's records against an independent Python writer,
// and what the reader keeps of damaged data.
#include "HMIMetaInfo.h"
#include "ResourceBundle.h"
#include "StreamVersion.h"
#include "TrendFileWriter.h"
#include "TrendRecord.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// One entry for each of four record types, handed as the same bytes to the builder and to the
// Python writer. The negative key half and the "é" cover sign handling and text encoding.
const char *const kEntries = R"([
  {"type": "buffer", "key": [-5, 2], "style": 0, "axis": 1.5, "max": 250, "lineType": 1, "width": 40,
   "samples": 20, "colour": "#ff0000", "tag": 12, "runTag": 13, "controlTag": 14, "tagB": 15,
   "controlTagB": 16, "bit": 3, "batch": 5, "name": "batch"},
  {"type": "bit", "key": [1, 0], "colour": "#00ff00", "tag": 21, "runTag": 22, "controlTag": 23, "bit": 18},
  {"type": "cycle", "key": [1, 0], "style": 4, "max": 10, "tag": 31, "cycle": 5, "name": "Ramp é"},
  {"type": "log", "key": [3, 1], "tag": 41, "log": 2, "samples": 300}
])";

QByteArray builderRecords(const QString &version)
{
    QJsonObject description;
    description.insert(QStringLiteral("trends"), QJsonDocument::fromJson(kEntries).array());
    QJsonObject project;
    // Settings are a list of name and value pairs. The QJsonValue keeps the pair as one nested
    // element; a bare inner array could be taken as the array to copy, which would flatten the
    // list.
    project.insert(QStringLiteral("settings"),
                   QJsonArray { QJsonValue(QJsonArray { QStringLiteral("NewVersion"), version }) });
    description.insert(QStringLiteral("project"), project);
    ResourceBundle bundle;
    QString error;
    if (!TrendFileWriter().write(description, QString(), bundle, &error))
        qWarning() << error;
    return bundle.file(QStringLiteral("trends.dat"));
}

// Runs the script named by the build's PANEL_TREND_RECORD_MAKER with the entries on its standard
// input. Closing the write channel gives the script its end of input. If Python does not start the
// result is empty, which fails the comparison because the caller has checked that its own bytes
// are not.
QByteArray pythonRecords(const QString &version)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral(PANEL_TREND_RECORD_MAKER), version });
    if (!python.waitForStarted(10000))
        return QByteArray();
    python.write(kEntries);
    python.closeWriteChannel();
    python.waitForFinished(20000);
    if (python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return python.readAllStandardOutput();
}

QByteArray recordBytes(const TrendRecord &record)
{
    return TrendRecord::writeAll({ record }, VERSION_1_4_0_76);
}

} // namespace

// Covers both directions: the builder's bytes must equal Python's and survive reading and writing
// back, and the reader must stop at damage without losing the whole records before it.
class TestTrendRecords : public QObject
{
    Q_OBJECT

private slots:
    void builderMatchesPython_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("size");
        QTest::newRow("before 1.4.0.1") << QStringLiteral("1.4.0.0") << 0;
        QTest::newRow("1.4.0.1") << QStringLiteral("1.4.0.1") << 8;
        QTest::newRow("1.4.0.76") << QStringLiteral("1.4.0.76") << 8;
    }

    void builderMatchesPython()
    {
        QFETCH(QString, version);
        QFETCH(int, size);
        const QByteArray built = builderRecords(version);
        QVERIFY(!built.isEmpty());
        // Compared as hex so that a mismatch prints readably.
        QCOMPARE(built.toHex(), pythonRecords(version).toHex());
        // Two of the four records carry the trailing int only from 1.4.0.1 on.
        QCOMPARE(built.size() - builderRecords(QStringLiteral("1.4.0.0")).size(), size);

        const QStringList parts = version.split(QLatin1Char('.'));
        const ShortVersionInfo v = ShortVersionInfo::make(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(),
                                                          parts[3].toInt());
        bool complete = false;
        const QList<TrendRecord> records = TrendRecord::readAll(built, v, &complete);
        QVERIFY(complete);
        QCOMPARE(records.size(), 4);
        // The key takes the low half without its sign: 2 * 65536 + 5 = 131077.
        QCOMPARE(records[0].key(), 131077);   // key low -5, high 2
        QCOMPARE(records[0].batchLength(), 5);
        QCOMPARE(records[0].secondPairFlag(), 1);
        QCOMPARE(records[1].bitNumber(), 18);
        QCOMPARE(records[2].ownText, QStringLiteral("Ramp é"));
        QCOMPARE(records[2].cycleTicks(), 5);
        QCOMPARE(records[3].dataLogNumber(), 2);
        QCOMPARE(records[3].key(), (1 << 16) | 3);
        // Writing the parsed records again must give the same bytes, which also covers fields not
        // compared above.
        QCOMPARE(TrendRecord::writeAll(records, v), built);
    }

    // A project that states no version is read as the runtime reads one
    // without it: every record comes back whole.
    void unstatedVersionReadsBack()
    {
        QJsonObject description;
        description.insert(QStringLiteral("trends"), QJsonDocument::fromJson(kEntries).array());
        ResourceBundle bundle;
        QString error;
        QVERIFY2(TrendFileWriter().write(description, QString(), bundle, &error), qPrintable(error));
        bool complete = false;
        const QList<TrendRecord> records =
            TrendRecord::readAll(bundle.file(QStringLiteral("trends.dat")), HMIMetaInfo::projectVersion(), &complete);
        QVERIFY(complete);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[2].ownText, QStringLiteral("Ramp é"));
    }

    // A bad type number or a cut record ends the reading; the whole records
    // before it stay.
    void damagedDataKeepsWholeRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kept");
        TrendRecord cycle;
        cycle.own[0] = 7;
        const QByteArray two = recordBytes(cycle) + recordBytes(cycle);
        QByteArray type7;
        // Each record opens with a big-endian 32-bit type number, so these four bytes alone look
        // like the start of a further record.
        QDataStream(&type7, QIODevice::WriteOnly) << qint32(7);
        QByteArray negative;
        QDataStream(&negative, QIODevice::WriteOnly) << qint32(-1);
        QByteArray hugeText = recordBytes(cycle);
        // The colour's length claims far more than is there.
        hugeText.replace(4 + 3 * 4 + 2 * 8 + 3 * 4, 4, QByteArray::fromHex("7ffffff0"));
        // A sound record follows the bad type, and still 2 are kept: the reader must not pick up
        // again after damage.
        QTest::newRow("type 7 after two") << two + type7 + recordBytes(cycle) << 2;
        QTest::newRow("negative type") << recordBytes(cycle) + negative << 1;
        // 30 bytes end before the colour at 44, so the cut falls among the fixed-size fields.
        QTest::newRow("cut record") << two + recordBytes(cycle).left(30) << 2;
        QTest::newRow("cut type") << two + QByteArray("\0\0", 2) << 2;
        QTest::newRow("text length past the end") << recordBytes(cycle) + hugeText << 1;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void damagedDataKeepsWholeRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kept);
        // Starts as true, so a reader that forgets to report damage fails the test.
        bool complete = true;
        QCOMPARE(TrendRecord::readAll(bytes, VERSION_1_4_0_76, &complete).size(), kept);
        // The empty input is the one undamaged row: no records, yet complete.
        QCOMPARE(complete, bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTrendRecords)
#include "tst_TrendRecords.moc"
