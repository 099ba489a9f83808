/*
 * Runs arbitrary bytes through the readers of project files and then uses what they yield, so that
 * a crash or a failed trap marks the input as a finding. runInput strips the first byte to choose
 * a runner, and the runner copies the rest into a QByteArray through bytesOf and parses it. Some
 * runners go further: alarms are evaluated against a constant tag source, and status data, alarm
 * configuration and trends must survive being written and read again. The message handler and the
 * device manager are process-wide state, which setUp puts in place before any runner is
 * dispatched.
 */
#include "ProjectRecordCases.h"

#include "AlarmEvaluator.h"
#include "AlarmTableReader.h"
#include "ConnectFileReader.h"
#include "AlarmClassInfo.h"
#include "AlarmViewConfig.h"
#include "HotKeyRecord.h"
#include "JobRecords.h"
#include "IndicatorState.h"
#include "LogConfigFile.h"
#include "PRO_RuntimeServer.h"
#include "ProjectSettings.h"
#include "ReportTemplateReader.h"
#include "RecordingDeviceManager.h"
#include "RuntimeUDRegistry.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"
#include "TagDataType.h"
#include "TagTable.h"
#include "TagTableReader.h"
#include "TagValueSource.h"
#include "TextGraphTables.h"
#include "TrendRecord.h"

#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

namespace {

// Larger than any seed; keeps each run short.
constexpr size_t kMaxInput = 64 * 1024;

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    // The cap is applied while the length is still a size_t, so the narrowing to int cannot
    // overflow. The bytes are copied, and anything past 64 KiB is dropped.
    return QByteArray(reinterpret_cast<const char *>(data), int(qMin(size, kMaxInput)));
}

// The readers warn about every damaged file; under fuzz that is noise.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void setUp()
{
    // The static initialiser runs once per process, so later calls return at once.
    static const bool done = [] {
        qInstallMessageHandler(quiet);
        // The cast also gives null when no manager is set. A recording manager that is already
        // installed stays in place.
        if (!dynamic_cast<RecordingDeviceManager *>(UD::UnifiedDevices::ud()))
            UD::UnifiedDevices::setUd(new RecordingDeviceManager);
        return true;
    }();
    Q_UNUSED(done);
}

// Every tag reads the same value: enough to drive each alarm's rules.
class ConstantSource : public TagValueSource
{
public:
    explicit ConstantSource(const QVariant &value) : m_value(value) {}
    // Any id a damaged file names, negative ones included, counts as an existing and connected
    // tag.
    bool tagExists(int) const override { return true; }
    int tagDataType(int) const override { return TagType_Double; }
    QVariant storedValue(int) const override { return m_value; }
    QVariant tagValue(int) const override { return m_value; }
    bool isTagConnected(int) const override { return true; }
    // Lookups by name find nothing: the id is -1 and the value an invalid QVariant.
    int tagIdByName(const QString &) const override { return -1; }
    QVariant tagValueByName(const QString &) const override { return QVariant(); }

private:
    QVariant m_value;
};

void evaluateEveryAlarm(const AlarmTableContents &contents)
{
    // Zero, a negative fraction, a number far beyond every integer type, all sixteen bits set, and
    // text that is no number.
    static const QVariant kValues[] = { 0, -1.5, 1e300, 0xFFFF, QStringLiteral("#####") };
    ConstantSource source(QVariant(42.0));
    AlarmEvaluator evaluator(source);
    evaluator.setDefinitions(contents);
    AlarmEvaluator::TagSample sample;
    sample.connected = true;
    sample.dataType = TagType_Double;
    for (const AnalogAlarm &alarm : contents.analog) {
        sample.tagId = alarm.tagId;
        for (const QVariant &value : kValues) {
            sample.value = value;
            evaluator.alarmDisposal(sample, alarm.limit);
        }
        // The limit's own tag changes too. sample.value still holds the text from the end of the
        // loop above, so both arguments are non-numeric here.
        sample.tagId = alarm.limitTagId();
        evaluator.alarmDisposal(sample, QStringLiteral("#####"));
    }
    // The values stay the same, so -1.5, 1e300 and the text do not fit the type now declared.
    sample.dataType = TagType_UInt16;
    for (const DiscreteAlarm &alarm : contents.discrete) {
        sample.tagId = alarm.tagId;
        // Starting from 0xFFFF, the first step to 0 clears all sixteen bits; each later step
        // passes the value before it, such as 0 and then -1.5.
        QVariant previous = 0xFFFF;
        for (const QVariant &value : kValues) {
            sample.value = value;
            evaluator.alarmDisposal(sample, previous);
            previous = value;
        }
    }
}

} // namespace

namespace ProjectRecordCases {

int runTagTable(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const ShortVersionInfo kVersions[] = {
        ShortVersionInfo::make(0, 8, 8, 14),   // format 0 without index tag ids
        ShortVersionInfo::make(1, 0, 0, 4),    // format 1 with 44-byte raw blocks
        ShortVersionInfo::make(2, 0, 0, 0),
    };
    // The modulus must match the number of rows in kVersions: byte 4 gives row 1.
    const ShortVersionInfo &version = kVersions[data[0] % 3];
    TagTableContents contents;
    TagTableReader(version).read(bytesOf(data + 1, size - 1), &contents);
    TagTable table;
    table.load(contents);
    return 0;
}

int runConnectFile(const uint8_t *data, size_t size)
{
    // Repeated here so that a direct call, not through runInput, also has the recording manager in
    // place.
    setUp();
    RuntimeUDRegistry registry;
    ConnectFileReader reader(bytesOf(data, size));
    reader.loadInto(registry, nullptr);
    return 0;
}

int runAlarmFile(const uint8_t *data, size_t size)
{
    AlarmTableContents contents;
    AlarmTableReader().read(bytesOf(data, size), &contents);
    evaluateEveryAlarm(contents);
    return 0;
}

int runProjectSettings(const uint8_t *data, size_t size)
{
    ProjectSettings settings;
    ProjectSettingsFile::read(bytesOf(data, size), &settings);
    // What the main window does with the entries it reads.
    for (const auto &entry : settings.settings)
        ShortVersionInfo::fromVariant(entry.second).toULongLong();
    return 0;
}

int runHotKeys(const uint8_t *data, size_t size)
{
    HotKeyRecord::readFile(bytesOf(data, size));
    return 0;
}

int runTextGraph(const uint8_t *data, size_t size)
{
    TextGraphTables tables;
    TextGraphTables::read(bytesOf(data, size), &tables);
    return 0;
}

int runLogConfig(const uint8_t *data, size_t size)
{
    QByteArray dataLogs;
    QByteArray alarmLogs;
    if (!LogConfigFile::split(bytesOf(data, size), &dataLogs, &alarmLogs))
        return 0;
    int logs = 0;
    for (const LogConfig &c : LogConfigFile::readDataLogs(dataLogs))
        logs += c.locationNumber() >= 0 && c.isRing() ? 1 : 0;
    for (const LogConfig &c : LogConfigFile::readAlarmLogs(alarmLogs))
        logs += c.locationNumber() >= 0 && c.isRing() ? 1 : 0;
    // logs only counts up from 0, so this returns 0; it makes use of the results gathered above.
    return logs < 0 ? 1 : 0;
}

int runSerialSlaveRecord(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray record = bytesOf(data + 1, size - 1);
    QDataStream in(record);
    // Must come before the first read, as the stream version decides how Qt types are decoded.
    setProjectStreamVersion(in);
    PRO_RuntimeServer::SerialSlaveRecord slave;
    // data[0] is the property count, 0 to 255; the frame gap is computed only from a record that
    // was read successfully.
    if (PRO_RuntimeServer::readSerialSlaveRecord(in, data[0], &slave))
        PRO_RuntimeServer::frameGap(slave.cfg, slave.minimumGap);
    return 0;
}

int runStatusData(const uint8_t *data, size_t size)
{
    QList<IndicatorState> states;
    StatusData::read(bytesOf(data, size), &states);
    // What the screen loader does with them: write them again (fonts scaled) and read that back.
    QList<IndicatorState> again;
    // Only success and the number of states are compared, not their contents. An empty list must
    // also read back successfully.
    if (!StatusData::read(StatusData::write(states), &again) || again.size() != states.size())
        __builtin_trap();
    return 0;
}

int runJobs(const uint8_t *data, size_t size)
{
    int records = 0;
    // Splitting an empty string still gives one part, so each record adds 1.
    for (const JobRecord &record : JobRecords::read(bytesOf(data, size)))
        records += record.parameters.split(QLatin1Char(':')).size() > 0 ? 1 : 0;
    return records < 0 ? 1 : 0;
}

int runAlarmConfig(const uint8_t *data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    // What the alarm manager reads: classes, names and the view settings; the
    // whole records read must survive being written again.
    const QList<AlarmClassInfo> classes = AlarmClassInfo::readList(bytes);
    // The decoded lists are compared, not the bytes, since damaged input need not equal its
    // rewritten form.
    if (AlarmClassInfo::readList(AlarmClassInfo::writeList(classes)) != classes)
        __builtin_trap();
    AlarmNameRecord::readList(bytes);
    const QList<AlarmViewConfig> views = AlarmViewConfig::readStream(bytes);
    if (AlarmViewConfig::readStream(AlarmViewConfig::writeStream(views)) != views)
        __builtin_trap();
    return 0;
}

int runTrends(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Byte 0 picks a project version on either side of the trailing int.
    const ShortVersionInfo version = data[0] & 1 ? VERSION_1_4_0_76 : VERSION_1_3_0_1;
    const QList<TrendRecord> records = TrendRecord::readAll(bytesOf(data + 1, size - 1), version);
    // Writing and reading back must use the same version, or the layouts would differ.
    if (TrendRecord::readAll(TrendRecord::writeAll(records, version), version) != records)
        __builtin_trap();
    return 0;
}

int runReportTemplate(const uint8_t *data, size_t size)
{
    ReportTemplate report;
    ReportTemplateReader(bytesOf(data, size)).read(&report);
    // What was read is whole: every cell's style comes from its own map.
    for (const ReportCellDefinition &cell : qAsConst(report.cells)) {
        // first() needs a non-empty container, so the emptiness test comes first.
        if (!cell.styles.isEmpty() && cell.style.family != cell.styles.first().family)
            __builtin_trap();
    }
    return 0;
}

int runInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size == 0)
        return 0;
    using Case = int (*)(const uint8_t *, size_t);
    // The position is the selector stored in the corpus, so reordering changes what existing
    // inputs test. Appending keeps bytes 0 to 12 but moves larger ones: with 13 rows, byte 13
    // wraps to runTagTable, with 14 it would reach the new row.
    static const Case kCases[] = { &runTagTable,        &runConnectFile, &runAlarmFile,
                                   &runProjectSettings, &runHotKeys,     &runTextGraph,
                                   &runLogConfig,       &runSerialSlaveRecord, &runStatusData,
                                   &runJobs, &runAlarmConfig, &runTrends,
                                   &runReportTemplate };
    constexpr size_t kCount = sizeof kCases / sizeof kCases[0];
    // Byte 16 gives 16 % 13 = 3, runProjectSettings. The remainder may be empty, so runners that
    // take a selector byte of their own check the size again.
    return kCases[data[0] % kCount](data + 1, size - 1);
}

} // namespace ProjectRecordCases
