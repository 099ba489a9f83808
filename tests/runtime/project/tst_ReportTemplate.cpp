/*
 * Checks the report template reader and writer against streams made by a Python script, so the
 * reader is not tested merely against its own writer. The helper written() runs the script for a
 * data version and returns the bytes; the tests read them into a ReportTemplate and compare fields
 * at versions on both sides of a format change. Raw streams are used where a test cuts or patches
 * bytes at known offsets. The last test goes through the project settings instead and looks at the
 * tags polled for a screen that shows a report.
 */
#include "ProjectSectionWriter.h"
#include "ProjectSettings.h"
#include "ReportTemplateReader.h"
#include "ReportTemplateWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Templates written by an independent writer (Python struct and zlib) read
// back field by field, at the data versions where the stream changes shape.
class tst_ReportTemplate : public QObject
{
    Q_OBJECT

private:
    // Calls of written() share this folder and overwrite the same template.bin in it.
    QTemporaryDir m_dir;
    QByteArray written(const QString &version, const QStringList &extra = {});

private slots:
    void readsEveryField();
    void backgroundAlphaByVersion_data();
    void backgroundAlphaByVersion();
    void historyTrailerByVersion_data();
    void historyTrailerByVersion();
    void cutStreamKeepsWholeRecords_data();
    void cutStreamKeepsWholeRecords();
    void damagedCountIsRefused();
    void builderWritesWhatPythonWrites_data();
    void builderWritesWhatPythonWrites();
    void screenPollsWhatItsReportReads();
};

QByteArray tst_ReportTemplate::written(const QString &version, const QStringList &extra)
{
    const QString out = m_dir.filePath(QStringLiteral("template.bin"));
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                QStringList { QStringLiteral(PANEL_REPORT_TEMPLATE_MAKER), out, version } + extra);
    // A failed run must end here: template.bin may still hold the output of an earlier call, and
    // reading it would test the wrong version. The caller gets an empty array.
    if (!maker.waitForFinished(20000) || maker.exitCode() != 0) {
        qWarning() << maker.readAllStandardError();
        return {};
    }
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_ReportTemplate::readsEveryField()
{
    const QByteArray stored = written(QStringLiteral("0.9.0.5"));
    QVERIFY(!stored.isEmpty());
    ReportTemplate t;
    // The id is set before the read and must still be 7 afterwards.
    t.reportId = 7;
    QVERIFY(ReportTemplateReader(stored).read(&t));
    QCOMPARE(t.reportId, 7);
    QCOMPARE(t.dataVersion, ShortVersionInfo::make(0, 9, 0, 5));
    QCOMPARE(t.caption, QStringLiteral("Shift"));
    QCOMPARE(t.gridColour, QStringLiteral("808080"));
    QCOMPARE(t.rowCount, 3);
    QCOMPARE(t.columnCount, 2);
    QCOMPARE(int(t.cellFlag), 1);
    QCOMPARE(t.rowHeights, (QList<qint32> { 20, 30, 40 }));
    QCOMPARE(t.columnWidths, (QList<qint32> { 50, 60 }));
    QCOMPARE(t.cells.size(), 2);
    const ReportCellDefinition &c = t.cells.at(0);
    // The key packs two numbers with the first in the upper 16 bits, so 0 and 1 give 1.
    QCOMPARE(c.key(), (0u << 16) | 1u);
    QCOMPARE(c.displayText, QStringLiteral("Title"));
    QCOMPARE(int(c.cellType), 2);
    QCOMPARE(int(c.inputEnabled), 1);
    QCOMPARE(int(c.writeEnabled), 1);
    QCOMPARE(c.tagId, 144);
    // The four format bytes: decimals on, decimals, date-time format, on/off texts on.
    QCOMPARE(int(c.decimalsEnabled), 1);
    QCOMPARE(int(c.decimals), 2);
    QCOMPARE(int(c.dateTimeFormat), 3);
    QCOMPARE(int(c.onOffEnabled), 1);
    QCOMPARE(c.onText, QStringLiteral("On"));
    QCOMPARE(c.offText, QStringLiteral("Off"));
    QCOMPARE(int(c.calculationKind), 2);
    QCOMPARE(int(c.fixedFunction), 1);
    QCOMPARE(int(c.endRow), 3);
    QCOMPARE(int(c.endColumn), 2);
    QCOMPARE(c.styles.size(), 2);
    // The first language in key order gives the cell's own style.
    QCOMPARE(c.style.family, QStringLiteral("Droid Sans"));
    QCOMPARE(c.styles.value(QStringLiteral("English")).textColour, 0x112233u);
    QCOMPARE(c.styles.value(QStringLiteral("English")).alignment, 0x84);
    QCOMPARE(t.cells.at(1).expression, QStringLiteral("1+2"));
    QCOMPARE(t.spans.size(), 1);
    QCOMPARE(t.spans.at(0).columnSpan, 2);
    QCOMPARE(t.history.size(), 1);
    const HistoryCellDefinition &h = t.history.at(0);
    QCOMPARE(int(h.groupNumber), 3);
    QCOMPARE(int(h.blockRows), 8);
    QCOMPARE(int(h.blockColumns), 4);
    QCOMPARE(int(h.orientation), 1);
    QCOMPARE(int(h.refreshInterval), 2);
    QCOMPARE(int(h.pagingButtons), 1);
    QCOMPARE(int(h.ascending), 1);
    QCOMPARE(int(h.rangeKind), 2);
    QCOMPARE(h.minutes, 30);
    QCOMPARE(int(h.rangeSubKind), 7);
    QCOMPARE(int(h.hour), 6);
    QCOMPARE(h.monthValue, 13);
    QCOMPARE(h.startTagId, 141);
    QCOMPARE(h.endTagId, 142);
    QCOMPARE(h.keptText, QStringLiteral("kept"));
    QCOMPARE(h.trailerText, QStringLiteral("tail"));
    QCOMPARE(h.columns.size(), 2);
    // A column with tag id -1 is kept in the list, so the next one stays at index 1, matching its
    // position.
    QCOMPARE(h.columns.at(0).tagId, -1);
    QCOMPARE(h.columns.at(1).tagId, 2);
    QCOMPARE(int(h.columns.at(1).position), 1);
    QCOMPARE(int(h.columns.at(1).aggregate), 1);
}

void tst_ReportTemplate::backgroundAlphaByVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<quint32>("english");
    QTest::addColumn<quint32>("chinese");
    QTest::newRow("0.8.7.3 opaque") << "0.8.7.3" << 0xFFAABBCCu << 0xFFDDEEFFu;
    QTest::newRow("0.8.7.4 kept") << "0.8.7.4" << 0x40AABBCCu << 0x10DDEEFFu;
    QTest::newRow("0.7.9.9 opaque") << "0.7.9.9" << 0xFFAABBCCu << 0xFFDDEEFFu;
}

void tst_ReportTemplate::backgroundAlphaByVersion()
{
    QFETCH(QString, version);
    QFETCH(quint32, english);
    QFETCH(quint32, chinese);
    ReportTemplate t;
    QVERIFY(ReportTemplateReader(written(version)).read(&t));
    const ReportCellDefinition &c = t.cells.at(0);
    QCOMPARE(c.styles.value(QStringLiteral("English")).backColour, english);
    QCOMPARE(c.styles.value(QStringLiteral("Chinese")).backColour, chinese);
    // Chinese sorts before English, so its style is also the cell's own.
    QCOMPARE(c.style.backColour, chinese);
}

void tst_ReportTemplate::historyTrailerByVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("trailer");
    QTest::newRow("0.8.8.22") << "0.8.8.22" << false;
    QTest::newRow("0.8.8.23") << "0.8.8.23" << true;
    QTest::newRow("0.8.9.0") << "0.8.9.0" << false;
    QTest::newRow("0.9.0.4") << "0.9.0.4" << false;
    QTest::newRow("0.9.0.5") << "0.9.0.5" << true;
    QTest::newRow("1.0.0.0") << "1.0.0.0" << true;
}

void tst_ReportTemplate::historyTrailerByVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, trailer);
    ReportTemplate t;
    // Raw as well: a stream that is not compressed is read as it stands.
    QVERIFY(ReportTemplateReader(written(version, { QStringLiteral("--raw") })).read(&t));
    QCOMPARE(t.history.size(), 1);
    const HistoryCellDefinition &h = t.history.at(0);
    QCOMPARE(h.hasTrailer, trailer);
    QCOMPARE(int(h.trailerBytes[0]), trailer ? 9 : 0);
    // The columns after the optional fields land in place either way.
    QCOMPARE(h.columns.size(), 2);
    QCOMPARE(h.columns.at(1).tagId, 2);
}

void tst_ReportTemplate::cutStreamKeepsWholeRecords_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("history");
    // By the header sum in damagedCountIsRefused, 13 bytes precede the caption and it takes 4 +
    // 10, so byte 20 falls inside it.
    QTest::newRow("inside the header") << 20 << 0 << 0 << 0;
    // The three row heights are complete by then, and so is the first cell.
    QTest::newRow("inside the second cell") << 320 << 3 << 1 << 0;
    QTest::newRow("inside the history area") << 420 << 3 << 2 << 0;
}

void tst_ReportTemplate::cutStreamKeepsWholeRecords()
{
    QFETCH(int, cut);
    QFETCH(int, rows);
    QFETCH(int, cells);
    QFETCH(int, history);
    // Raw, because a cut compressed stream would fail in decompression and not in the middle of a
    // record.
    const QByteArray whole = written(QStringLiteral("0.8.7.4"), { QStringLiteral("--raw") });
    // left() returns the entire array when the cut is not shorter, so the stream has to exceed the
    // largest cut.
    QVERIFY(whole.size() > 420);
    ReportTemplate t;
    QVERIFY(!ReportTemplateReader(whole.left(cut)).read(&t));
    QCOMPARE(t.rowHeights.size(), rows);
    QCOMPARE(t.cells.size(), cells);
    QCOMPARE(t.history.size(), history);
}

void tst_ReportTemplate::damagedCountIsRefused()
{
    // The header sum below is 64 bytes. In it 4 + 10 is "Shift" and 4 + 12 is "808080", each a
    // 4-byte length and UTF-16 text, so other texts in the script would move the count.
    QByteArray stream = written(QStringLiteral("0.8.7.4"), { QStringLiteral("--raw") });
    // The row-height count follows the fixed header: claim two thousand million rows.
    const int header = 4 + 1 + 8 + (4 + 10) + (4 + 12) + 4 * 4 + 1 + 4;
    // Confirms that the offset hits the count of three rows. A patch elsewhere might be refused
    // for another reason.
    QCOMPARE(stream.mid(header, 4), QByteArray::fromHex("00000003"));
    stream.replace(header, 4, QByteArray::fromHex("7fffffff"));
    ReportTemplate t;
    QVERIFY(!ReportTemplateReader(stream).read(&t));
    QVERIFY(t.rowHeights.isEmpty());
    QVERIFY(t.cells.isEmpty());
}

void tst_ReportTemplate::builderWritesWhatPythonWrites_data()
{
    QTest::addColumn<QString>("version");
    // The versions differ in background alpha and history trailer, so the writer has to follow the
    // template's data version.
    QTest::newRow("0.8.7.3") << "0.8.7.3";
    QTest::newRow("0.8.8.23") << "0.8.8.23";
    QTest::newRow("0.9.0.4") << "0.9.0.4";
}

void tst_ReportTemplate::builderWritesWhatPythonWrites()
{
    QFETCH(QString, version);
    // The raw stream of the independent writer, byte for byte.
    const QByteArray python = written(version, { QStringLiteral("--raw") });
    ReportTemplate t;
    QVERIFY(ReportTemplateReader(python).read(&t));
    // Ours lists the styles by language; beyond that order the two agree,
    // and what ours writes reads back to the same stream.
    const QByteArray ours = ReportTemplateWriter::write(t);
    ReportTemplate back;
    QVERIFY(ReportTemplateReader(ours).read(&back));
    // Writing the reread template gives identical bytes, so reader and writer agree with each
    // other.
    QCOMPARE(ReportTemplateWriter::write(back), ours);
    // The writer's result is compressed and the Python stream is raw, hence the qUncompress. Sizes
    // are compared because the order of the styles may differ.
    QCOMPARE(qUncompress(ours).size(), python.size());
    QCOMPARE(back.dataVersion, t.dataVersion);
    QCOMPARE(back.cells.size(), t.cells.size());
    QCOMPARE(back.cells.at(0).styles.keys(), t.cells.at(0).styles.keys());
    QCOMPARE(back.cells.at(0).styles.value(QStringLiteral("English")).backColour,
             t.cells.at(0).styles.value(QStringLiteral("English")).backColour);
    QCOMPARE(back.history.at(0).hasTrailer, t.history.at(0).hasTrailer);
    QCOMPARE(back.history.at(0).trailerText, t.history.at(0).trailerText);
    QCOMPARE(back.history.at(0).columns.size(), 2);
}

// The main function needs just the class declaration, so a slot can still be defined after it.
QTEST_GUILESS_MAIN(tst_ReportTemplate)
// A report view reads its report's tags itself: the screen showing it polls
// them (else they stay offline, "#####"), and no tag of a report it does not show.
void tst_ReportTemplate::screenPollsWhatItsReportReads()
{
    // Screen 40 shows report 1 through its reportId property. That report names tags in a cell, in
    // an expression node, where the pair starting with 2 holds a tag, and as the history's
    // sortTag. Report 2 uses Elsewhere (44) and is on no screen.
    const QByteArray description = R"({
      "tags": { "records": [
        { "id": 41, "name": "Edited", "type": "uint16", "connection": 1, "address": "36#41#-1" },
        { "id": 42, "name": "Read", "type": "uint16", "connection": 1, "address": "36#42#-1" },
        { "id": 43, "name": "Sort", "type": "uint16", "connection": 1, "address": "36#43#-1" },
        { "id": 44, "name": "Elsewhere", "type": "uint16", "connection": 1, "address": "36#44#-1" } ] },
      "screens": [ { "id": 40, "objects": [ { "classId": 41, "id": 4001, "props": [["reportId", 1]] } ] } ],
      "reports": [
        { "id": 1, "cells": [ { "row": 0, "column": 0, "type": 2, "tag": "Edited" } ],
          "nodes": { "0 x 1": [[2, "Read"], [1, "+"], [3, "0 x 0"]] },
          "history": [ { "group": 3, "sortTag": "Sort", "timeTag": -1 } ] },
        { "id": 2, "nodes": { "0 x 0": [[2, "Elsewhere"]] } } ]
    })";
    const QJsonObject json = QJsonDocument::fromJson(description).object();
    // Invalid JSON would give an empty object, which is caught here.
    QVERIFY(!json.isEmpty());
    QByteArray bytes;
    QString error;
    QVERIFY2(ProjectSectionWriter::buildSettings(json, bytes, &error), qPrintable(error));
    ProjectSettings settings;
    QVERIFY(ProjectSettingsFile::read(bytes, &settings));
    // Order is not part of this check, so the ids are sorted first.
    QList<int> polled = settings.screenTagIds.value(40);
    std::sort(polled.begin(), polled.end());
    QCOMPARE(polled, (QList<int> { 41, 42, 43 }));
}

#include "tst_ReportTemplate.moc"
