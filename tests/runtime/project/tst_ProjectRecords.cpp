/*
 * Checks that what ProjectSectionWriter builds from a JSON description reads back as the runtime's
 * records: project settings, hot keys, the alarm configuration and the alarm views. A test parses
 * a description, has the builder turn it into bytes or a variant, hands that to the matching
 * reader and compares the fields, including list order. The damage tests shorten, overwrite or
 * hand-write bytes, then check the reported failure and how much was kept. The helpers in the
 * anonymous namespace give several tests one shared description and the offset where its screen
 * ids begin.
 */
#include "AlarmConfigRecord.h"
#include "AlarmViewConfig.h"
#include "HotKeyRecord.h"
#include "ProjectSectionWriter.h"
#include "ProjectSettings.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSize>
#include <QtTest>

namespace {

// A builder description with every part of the project settings.
QJsonObject description()
{
    // Tags are referred to by name in some places and by id in others, so both forms pass through
    // the builder. "NewVersion" must stay the first setting, because damagedSettings_data computes
    // an offset from its ten characters.
    return QJsonDocument::fromJson(R"JSON({
      "tags": { "records": [ { "id": 4, "name": "Speed", "type": "uint16", "connection": 0, "address": "1#4#-1" },
                             { "id": 9, "name": "Level", "type": "uint16", "connection": 0, "address": "1#9#-1" } ] },
      "project": {
        "settings": [["NewVersion", "1.4.0.76"], ["Version", "0.9.0.9"], ["DeviceType", 3], ["IsRotate", 1],
                     ["ScreenSize", [1024, 600]], ["StartStyle", "Blue"], ["Custom", "kept"]],
        "languageFonts": { "English": { "family": "Droid Sans Fallback", "pixelSize": 18 } },
        "languageCodes": { "English": "en_US", "Chinese": "zh_CN" },
        "screens": [7, 3], "popupScreens": [40000], "jobIds": [2],
        "alwaysActiveTags": ["Speed"], "screenTags": { "7": ["Level", 4] },
        "events": [ { "kind": -2, "object": 4, "signal": "valueChanged()", "slot": "script_Mix", "argument": "3" } ],
        "languageNumbers": { "1": "English" }, "styleNumbers": { "2": "Blue" },
        "systemAlarms": { "100010": false }, "boundScreens": [3],
        "scriptEngines": { "Mix": 2, "Pump": 0 },
        "hotKeys": [ { "id": 1, "screen": -1, "key": "F1" }, { "id": 1, "screen": 7, "authorization": 2, "key": "F2" } ]
      } })JSON")
        .object();
}

QByteArray settingsFile()
{
    QByteArray bytes;
    // QVERIFY cannot be used in a function that returns a value, so a failed build is logged and
    // the caller's own comparisons have to catch it.
    QString error;
    if (!ProjectSectionWriter::buildSettings(description(), bytes, &error))
        qWarning("%s", qPrintable(error));
    return bytes;
}

// The settings file with one 32-bit word at `offset` replaced.
QByteArray patched(QByteArray bytes, int offset, quint32 value)
{
    // A default QDataStream writes big-endian, and a quint32 takes four bytes in every stream
    // version, so no project version is set here. Four bytes replace four, which keeps the offsets
    // behind the patch valid.
    QByteArray word;
    QDataStream(&word, QIODevice::WriteOnly) << value;
    bytes.replace(offset, 4, word);
    return bytes;
}

// Where the screen id list starts: after the settings block, the fonts and the codes.
int screenIdsOffset(const QByteArray &file)
{
    // The leading parts are decoded and the device is asked for its position, because the encoded
    // size of a font depends on the stream version. That version must be set before the first
    // read.
    QDataStream in(file);
    setProjectStreamVersion(in);
    QByteArray block;
    QMap<QString, QFont> fonts;
    QMap<QString, QString> codes;
    in >> block >> fonts >> codes;
    return int(in.device()->pos());
}

} // namespace

// Qt Test calls the slot with the _data suffix first to fill the table for its namesake, so
// renaming a test means renaming both.
class tst_ProjectRecords : public QObject
{
    Q_OBJECT

private slots:
    void settingsAsWritten();
    void curveTagsPolledWithTheirScreen();
    void recipeViewTagsPolledWithTheirScreen();
    void alwaysActiveTagsFromWhatNeedsThem_data();
    void alwaysActiveTagsFromWhatNeedsThem();
    void damagedSettings_data();
    void damagedSettings();
    void hotKeys();
    void alarmConfiguration();
    void damagedAlarmRecords_data();
    void damagedAlarmRecords();
};

void tst_ProjectRecords::settingsAsWritten()
{
    ProjectSettings s;
    QVERIFY(ProjectSettingsFile::read(settingsFile(), &s));
    // Entries keep the order of the description, so the indexes below follow the JSON: 0 is
    // NewVersion, 1 Version, 4 ScreenSize and 6 Custom.
    QCOMPARE(s.settings.size(), 7);
    QCOMPARE(s.settings.at(0).first, QStringLiteral("NewVersion"));
    // The version text is stored as a number. Its variant type is checked separately, since
    // toULongLong would also convert other types.
    QCOMPARE(s.settings.at(0).second.userType(), int(QMetaType::ULongLong));
    QCOMPARE(s.settings.at(0).second.toULongLong(), quint64(0x010040004C05));
    QCOMPARE(ShortVersionInfo::fromVariant(s.settings.at(1).second), VERSION_0_9_0_9);
    QCOMPARE(s.settings.at(4).second.toSize(), QSize(1024, 600));
    QCOMPARE(s.settings.at(6).second.toString(), QStringLiteral("kept"));
    QCOMPARE(s.languageFonts.value("English").pixelSize(), 18);
    // The values come in key order, so Chinese precedes English although the JSON names English
    // first.
    QCOMPARE(s.languageCodes.values(), (QStringList{ "zh_CN", "en_US" }));
    QCOMPARE(s.screenIds, (QList<int>{ 7, 3 }));
    QCOMPARE(s.popupScreenIds, QList<int>{ 40000 });
    QCOMPARE(s.jobIds, QList<int>{ 2 });
    QCOMPARE(s.tagIds, (QList<int>{ 4, 9 }));   // every tag of the description
    // The name "Speed" resolves to id 4. The event refers to object 4 as well, yet the id appears
    // once.
    QCOMPARE(s.alwaysActiveTagIds, QList<int>{ 4 });
    // "Level" becomes 9, the number 4 passes as it is, and the order of the JSON list is kept.
    QCOMPARE(s.screenTagIds.value(7), (QList<int>{ 9, 4 }));
    QCOMPARE(s.events.size(), 1);
    QCOMPARE(s.events.first(), (EventConnectionRecord{ -2, 4, "valueChanged()", "script_Mix", "3" }));
    QCOMPARE(s.styleNumbers.value(2), QStringLiteral("Blue"));
    // The fallback is true, so a missing entry for 100010 fails here instead of passing for a
    // disabled alarm.
    QCOMPARE(s.alarmEnable.value(100010, true), false);
    QCOMPARE(s.boundScreenIds, QList<int>{ 3 });
    QCOMPARE(s.scriptEngines.value("Mix"), 2);
    // Pump has the value 0 and still counts as an entry.
    QCOMPARE(s.scriptEngines.size(), 2);
}

// A curve reads its channels' and lines' tags and its control tag itself:
// the screen polls them with the tags its properties bind.
void tst_ProjectRecords::curveTagsPolledWithTheirScreen()
{
    // The tags sit inside nested property values: xyChannels holds objects with named tag keys,
    // dynLines plain arrays of ids. Ids such as 30 or 41 have no tag record and are expected in
    // the result all the same.
    const QJsonObject description = QJsonDocument::fromJson(R"JSON({
      "tags": { "records": [ { "id": 4, "name": "Speed", "type": "uint16", "connection": 0, "address": "1#4#-1" },
                             { "id": 9, "name": "Level", "type": "uint16", "connection": 0, "address": "1#9#-1" } ] },
      "project": { "settings": [["NewVersion", "1.4.0.76"]] },
      "screens": [ { "id": 5, "objects": [
        { "classId": 53, "id": 1, "props": [["tagId", "Speed"], ["xyContorTagId", "Level"], ["logTimeTag", 30],
          ["xyChannelData", { "xyChannels": [ { "xTagId": 20, "yTagId": 21, "pointCountTagId": 22, "yMaxTagId": 23,
                                                "startTagId": 24 }, { "xTagId": 25, "interleaved": true } ] }]] },
        { "classId": 63, "id": 2, "props": [["dynCurveRotationTag", 40],
          ["dynCurveData", { "dynLines": [[41, 42, -1, -1, -1], [43, 20]] }]] } ] } ] })JSON")
                                         .object();
    QByteArray bytes;
    QString error;
    QVERIFY2(ProjectSectionWriter::buildSettings(description, bytes, &error), qPrintable(error));
    ProjectSettings s;
    QVERIFY(ProjectSettingsFile::read(bytes, &s));
    // The first object gives its own tags 4, 9 and 30, then its channels' 20 to 24 and 25. The
    // second gives 40 and its lines' 41, 42 and 43. The -1 entries are left out, and the 20 in the
    // second line adds nothing because a channel listed it already.
    QCOMPARE(s.screenTagIds.value(5), (QList<int>{ 4, 9, 30, 20, 21, 22, 23, 24, 25, 40, 41, 42, 43 }));
}

// A recipe view follows its recipe and data-record tags when the controller
// changes them: the screen polls them; a tag it only writes stays unpolled.
void tst_ProjectRecords::recipeViewTagsPolledWithTheirScreen()
{
    // Tag 7 is listed for screen 5 directly, beside what the view's properties add, so the test
    // also shows how the two sources merge.
    const QJsonObject description = QJsonDocument::fromJson(R"JSON({
      "tags": { "records": [ { "id": 4, "name": "Recipe", "type": "uint16", "connection": 0, "address": "1#4#-1" } ] },
      "project": { "settings": [["NewVersion", "1.4.0.76"]], "screenTags": { "5": [7] } },
      "screens": [ { "id": 5, "objects": [
        { "classId": 38, "id": 1, "props": [["recipeTagId", "Recipe"], ["dataRecordTagId", 12],
                                           ["dataRecordTagForNameId", 13], ["writeTagId", 14]] } ] } ] })JSON")
                                         .object();
    QByteArray bytes;
    QString error;
    QVERIFY2(ProjectSectionWriter::buildSettings(description, bytes, &error), qPrintable(error));
    ProjectSettings s;
    QVERIFY(ProjectSettingsFile::read(bytes, &s));
    // The listed 7 comes first, then "Recipe" as 4, then 12 and 13. The writeTagId 14 is absent.
    QCOMPARE(s.screenTagIds.value(5), (QList<int>{ 7, 4, 12, 13 }));
}

void tst_ProjectRecords::alwaysActiveTagsFromWhatNeedsThem_data()
{
    // Both columns hold JSON fragments. The parts are object members without the outer braces, and
    // further tag records must begin with a comma because they are pasted behind the last fixed
    // record.
    QTest::addColumn<QByteArray>("parts");        // description parts beside its tags
    QTest::addColumn<QByteArray>("loggedTags");   // further tag records
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("nothing needs one") << QByteArray(R"("screens": [])") << QByteArray() << QList<int>{};
    // "Level" is id 2 and is named twice, and the alarm needs tag 1 again. The result stays 2, 1:
    // the extras set the order and later needs add what is missing.
    QTest::newRow("extras first, each once")
        << QByteArray(R"("project": { "alwaysActiveTags": ["Level", 1, "Level"] },
                        "alarms": { "discrete": [ { "id": 1, "tag": 1, "bit": 0 } ] })")
        << QByteArray() << QList<int>{ 2, 1 };
    // The alarms give 3, the limit tag 2, and 7. Tag 3 then brings its own upperTag 4, lowerTag
    // "Low" (5) and indexTagId 6, which follow the tags the alarms name.
    QTest::newRow("alarm tags, the limit tag, and the tags' own limit and index tags")
        << QByteArray(R"("alarms": { "analog": [ { "id": 1, "tag": "Speed", "limitTag": "Level", "condition": ">" } ],
                                     "discrete": [ { "id": 1, "tag": 7, "bit": 3 } ] })")
        << QByteArray() << QList<int>{ 3, 2, 7, 4, 5, 6 };
    // Tag 8 has mode 0 and tag 11 has mode 2 with a cycle of 1000, so both count. Tag 12 has mode
    // 2 without a cycle and tag 13 has dataLogId -1, so neither does. The group's 7 and 1 come
    // after the tags that log by themselves.
    QTest::newRow("logged tags and group logs")
        << QByteArray(R"("logs": { "groups": [ { "groupId": 2, "recordId": 1, "tagIds": [7, 1] } ] })")
        << QByteArray(R"(, { "id": 8, "name": "Logged", "type": "uint16", "connection": 0, "address": "1#8#-1",
                           "dataLogId": 1, "logMode": 0 },
                         { "id": 11, "name": "Cyclic", "type": "uint16", "connection": 0, "address": "1#11#-1",
                           "dataLogId": 1, "logMode": 2, "logCycle": 1000 },
                         { "id": 12, "name": "No cycle", "type": "uint16", "connection": 0, "address": "1#12#-1",
                           "dataLogId": 1, "logMode": 2 },
                         { "id": 13, "name": "No log", "type": "uint16", "connection": 0, "address": "1#13#-1",
                           "dataLogId": -1, "logMode": 0 })")
        << QList<int>{ 8, 11, 7, 1 };
    // The bit trend brings its tag 1, runTag 7 and controlTag 9, while tag 10 of the log trend
    // stays out.
    QTest::newRow("real-time trends, not log trends")
        << QByteArray(R"("trends": [ { "type": "bit", "tag": 1, "runTag": 7, "controlTag": 9 },
                                     { "type": "log", "tag": 10, "log": 1 } ])")
        << QByteArray() << QList<int>{ 1, 7, 9 };
    // The tag is the last field of the parameters: 9 for the job of type 4, 10 for type 0. The "7"
    // of the type 1 job is not taken as a tag, or it would stand before 10; 7 comes from the event
    // of kind -2. The event of kind -1 adds nothing.
    QTest::newRow("date tags of jobs and tags of events")
        << QByteArray(R"J("jobs": [ { "type": 4, "id": 1, "parameters": "30:8:9" }, { "type": 1, "id": 2, "parameters": "7" },
                                    { "type": 0, "id": 3, "parameters": "0:0:0:1:1:2024:10" } ],
                         "project": { "events": [ { "kind": -2, "object": 7, "signal": "valueChanged()", "slot": "script_A" },
                                                  { "kind": -1, "object": 2, "signal": "triggered()", "slot": "Beep" } ] })J")
        << QByteArray() << QList<int>{ 9, 10, 7 };
}

// The tag service evaluates the limits and alarms of these tags on every
// screen: the builder lists what the project's alarms, logs, trends, jobs
// and events need, after the description's own extras.
void tst_ProjectRecords::alwaysActiveTagsFromWhatNeedsThem()
{
    QFETCH(QByteArray, parts);
    QFETCH(QByteArray, loggedTags);
    QFETCH(QList<int>, expected);
    // The record array stays open at the end of the literal so that a row's records fit in before
    // the closing bracket. Ids 1 to 7, 9 and 10 are taken, and Speed (3) carries the links to 4,
    // "Low" and 6 that the alarm row depends on.
    const QByteArray json = R"({ "tags": { "records": [
        { "id": 1, "name": "Counter", "type": "uint16", "connection": 0, "address": "1#1#-1" },
        { "id": 2, "name": "Level", "type": "uint16", "connection": 0, "address": "1#2#-1" },
        { "id": 3, "name": "Speed", "type": "uint16", "connection": 0, "address": "1#3#-1",
          "limits": { "upperTag": 4, "lowerTag": "Low" }, "indexTagId": 6 },
        { "id": 4, "name": "High", "type": "uint16", "connection": 0, "address": "1#4#-1" },
        { "id": 5, "name": "Low", "type": "uint16", "connection": 0, "address": "1#5#-1" },
        { "id": 6, "name": "Index", "type": "uint16", "connection": 0, "address": "1#6#-1" },
        { "id": 7, "name": "Mode", "type": "uint16", "connection": 0, "address": "1#7#-1" },
        { "id": 9, "name": "Run", "type": "uint16", "connection": 0, "address": "1#9#-1" },
        { "id": 10, "name": "When", "type": "datetime", "connection": 0, "address": "1#10#-1" } )"
        + loggedTags + " ] }, " + parts + " }";
    // Pasted fragments easily form invalid JSON, which would give an empty object and a misleading
    // list comparison later.
    QJsonParseError parse;
    const QJsonObject description = QJsonDocument::fromJson(json, &parse).object();
    QVERIFY2(parse.error == QJsonParseError::NoError, qPrintable(parse.errorString()));
    QByteArray bytes;
    QString error;
    QVERIFY2(ProjectSectionWriter::buildSettings(description, bytes, &error), qPrintable(error));
    ProjectSettings s;
    QVERIFY(ProjectSettingsFile::read(bytes, &s));
    QCOMPARE(s.alwaysActiveTagIds, expected);
}

void tst_ProjectRecords::damagedSettings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("settings");   // entries of the settings block kept
    QTest::addColumn<int>("screens");

    const QByteArray file = settingsFile();
    const int screens = screenIdsOffset(file);
    QTest::newRow("whole") << file << true << "" << 7 << 2;
    // A 4-byte count and two 4-byte ids make 12 bytes, so this file ends exactly behind the list.
    // That still counts as whole.
    QTest::newRow("older tool: ends after the screen ids")
        << file.left(screens + 12) << true << "" << 7 << 2;
    // The settings read before the false count survive, but no id of the broken list does.
    QTest::newRow("absurd screen count") << patched(file, screens, 0x40000000) << false << "screen ids" << 7 << 0;
    // Six bytes hold the count and half of the first id.
    QTest::newRow("cut inside the screen ids") << file.left(screens + 6) << false << "screen ids" << 7 << 0;
    QTest::newRow("absurd settings block length") << patched(file, 0, 0x7ffffff0) << false << "settings block" << 0
                                                  << 0;
    // The type sits at offset 28: 4 bytes of block length, 4 of string length and 2 * 10 for
    // "NewVersion" in UTF-16. As the first entry fails, no setting is kept.
    QByteArray badValue = file;
    // The first value's type becomes one that project files never hold.
    badValue.replace(4 + 4 + 2 * 10, 4, QByteArray::fromHex("00000040"));
    QTest::newRow("unknown value type in the block") << badValue << false << "settings block" << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << "settings block" << 0 << 0;
}

void tst_ProjectRecords::damagedSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QFETCH(QString, where);
    QFETCH(int, settings);
    QFETCH(int, screens);
    ProjectSettings s;
    QString failedAt;
    // The part name stays empty for a whole file. Otherwise it tells where reading stopped, and
    // the counts below show what had been read by then.
    QCOMPARE(ProjectSettingsFile::read(bytes, &s, &failedAt), whole);
    QCOMPARE(failedAt, where);
    QCOMPARE(s.settings.size(), settings);
    QCOMPARE(s.screenIds.size(), screens);
}

void tst_ProjectRecords::hotKeys()
{
    QByteArray bytes;
    QString error;
    QVERIFY(ProjectSectionWriter::buildHotKeys(description().value("project").toObject(), bytes, &error));
    // Starting from true makes the next check fail if the reader leaves the flag untouched.
    bool damaged = true;
    QList<HotKeyRecord> keys = HotKeyRecord::readFile(bytes, &damaged);
    QVERIFY(!damaged);
    QCOMPARE(keys.size(), 2);
    // Both keys have id 1 and differ by screen, so neither may replace the other.
    QCOMPARE(keys.at(1).keyId, 1);
    QCOMPARE(keys.at(1).screenId, 7);
    QCOMPARE(keys.at(1).authorizationId, 2);
    QCOMPARE(keys.at(1).keyText, QStringLiteral("F2"));
    // F1 has no authorization in the description and reads back as -1.
    QCOMPARE(keys.at(0).authorizationId, -1);

    // Three bytes less leave the second record incomplete, so the first alone is returned.
    keys = HotKeyRecord::readFile(bytes.left(bytes.size() - 3), &damaged);
    QVERIFY(damaged);
    QCOMPARE(keys.size(), 1);
    // Twelve bytes precede this length. Once it is false the first record cannot be completed, and
    // nothing behind it is tried.
    keys = HotKeyRecord::readFile(patched(bytes, 12, 0x7fff0000), &damaged);   // first key text length
    QVERIFY(damaged);
    QCOMPARE(keys.size(), 0);
}


// The builder's alarm keys become the hash the manager reads, and the view
// stream keeps each view's settings, with the defaults by item class.
void tst_ProjectRecords::alarmConfiguration()
{
    const QJsonObject project = QJsonDocument::fromJson(R"JSON({
        "alarmClasses": [ { "id": 1, "name": "Errors", "ack": true, "log": 1,
                            "colours": ["red", "yellow", "green", "gray"], "raised": "I", "gone": "O", "acked": "A" },
                          { "id": 3, "name": "System", "log": 2 } ],
        "alarmGroups": { "-1": "<Undefined>", "5": "Pumps" }, "alarmGrades": { "2": "High" } })JSON")
                                    .object();
    const QVariant hash = ProjectSectionWriter::alarmConfigOf(project).write();
    QCOMPARE(hash.toHash().keys().size(), 3);
    bool damaged = true;
    const AlarmConfigRecord read = AlarmConfigRecord::read(hash, &damaged);
    QVERIFY(!damaged);
    QCOMPARE(read.classes.size(), 2);
    QVERIFY(read.classes.at(0).beepUntilAcknowledged);
    QCOMPARE(read.classes.at(0).colours[3], QStringLiteral("gray"));
    QCOMPARE(read.classes.at(0).raisedText + read.classes.at(0).goneText + read.classes.at(0).acknowledgedText,
             QStringLiteral("IOA"));
    QCOMPARE(read.classes.at(1).alarmLogId, 2);
    // The group with the negative id -1 is an entry like the other.
    QCOMPARE(read.groups.size(), 2);
    QCOMPARE(read.grades, (QList<AlarmNameRecord>{ { 2, QStringLiteral("High") } }));
    // Older projects hold the class records alone.
    QCOMPARE(AlarmConfigRecord::read(AlarmClassInfo::writeList(read.classes)).classes, read.classes);

    // Views 7 and 9 give few settings, so defaults fill the rest. The class list mixes a number
    // and a text, and both end up as text.
    const QList<AlarmViewConfig> views = ProjectSectionWriter::alarmViewsOf(QJsonDocument::fromJson(R"JSON([
        { "id": 2, "item": 39, "mode": 4, "classes": [1, "3"], "sort": 3 },
        { "id": 7, "item": 35 }, { "id": 9, "item": 39, "log": 1 } ])JSON")
                                                                              .array());
    const QList<AlarmViewConfig> again = AlarmViewConfig::readStream(AlarmViewConfig::writeStream(views), &damaged);
    QVERIFY(!damaged);
    QCOMPARE(again, views);
    QCOMPARE(again.at(0).alarmClasses, (QStringList{ "1", "3" }));
    QCOMPARE(again.at(1).alarmMode, 2);      // a bar's default
    QCOMPARE(again.at(1).alarmSortMode, 2);
    QCOMPARE(again.at(2).alarmLogId, 1);
}

// A false count or a cut record keeps the whole records before it and says so.
void tst_ProjectRecords::damagedAlarmRecords_data()
{
    // The kind picks the record type, the cut is the number of bytes taken off the end, and the
    // last column is the number of records that survive. Kind 3 writes its own bytes and ignores
    // the cut.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("kept");
    QTest::newRow("classes cut") << 0 << 5 << 1;
    QTest::newRow("names cut") << 1 << 3 << 1;
    QTest::newRow("views cut") << 2 << 3 << 1;
    QTest::newRow("views huge list count") << 3 << 0 << 0;
}

void tst_ProjectRecords::damagedAlarmRecords()
{
    QFETCH(int, kind);
    QFETCH(int, cut);
    QFETCH(int, kept);
    AlarmClassInfo c;
    c.classId = 1;
    c.name = QStringLiteral("A");
    AlarmViewConfig v;
    v.viewId = 4;
    QByteArray bytes;
    bool damaged = false;
    // No list has the size -1, so the start value cannot pass for a result.
    int read = -1;
    switch (kind) {
    case 0:
        // Two equal records are written and less than one record is cut off, so the first stays
        // whole and the second does not. The name and view cases work the same way.
        bytes = AlarmClassInfo::writeList({ c, c });
        read = AlarmClassInfo::readList(bytes.left(bytes.size() - cut), &damaged).size();
        break;
    case 1:
        bytes = AlarmNameRecord::writeList({ { 1, QStringLiteral("x") }, { 2, QStringLiteral("y") } });
        read = AlarmNameRecord::readList(bytes.left(bytes.size() - cut), &damaged).size();
        break;
    case 2:
        bytes = AlarmViewConfig::writeStream({ v, v });
        read = AlarmViewConfig::readStream(bytes.left(bytes.size() - cut), &damaged).size();
        break;
    default: {
        // The stream is put together by hand to get a false count: the second value is a variant
        // spelled out as its type, a null flag and a list count of 0x7FFFFFFF with no strings
        // behind it. A reader that sized a list by that count would ask for a huge allocation.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        out << QStringLiteral("classId") << QVariant(39) << QStringLiteral("alarmClasses") << quint32(QMetaType::QStringList)
            << quint8(0) << quint32(0x7FFFFFFF);
        read = AlarmViewConfig::readStream(bytes, &damaged).size();
        break;
    }
    }
    QVERIFY(damaged);
    QCOMPARE(read, kept);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include must
// follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_ProjectRecords)
#include "tst_ProjectRecords.moc"
