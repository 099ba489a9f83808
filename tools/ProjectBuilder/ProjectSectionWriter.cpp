/*
 * Turns a JSON description into binary files for the resource bundle: settings, hot keys, and text
 * and graphic lists. The write method builds all the bytes first and adds them only when each
 * build has succeeded. The settings take the longest path: the read helpers fill one
 * ProjectSettings struct in turn, and ProjectSettingsFile then serialises it. The helpers keep no
 * state between calls; they pass results through out parameters and signal trouble by returning
 * false.
 */
#include "ProjectSectionWriter.h"

#include "AlarmConfigRecord.h"
#include "AlarmViewConfig.h"
#include "AlwaysActiveTags.h"
#include "HotKeyRecord.h"
#include "JsonValues.h"
#include "ProjectSettings.h"
#include "ResourceBundle.h"
#include "ScreenFileWriter.h"
#include "ScreenValues.h"
#include "ShortVersionInfo.h"
#include "TagIdResolver.h"
#include "TextGraphTables.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSize>

using JsonValues::intOf;
using JsonValues::textOf;

namespace {

const QLatin1String kProject("project");

// "1.4.0.76" -> the 64-bit form; a number is an old integer version.
bool toVersion(const QJsonValue &value, QVariant *out)
{
    // A number bypasses the pattern and is stored as a plain int, while a dotted string ends up as
    // an unsigned 64-bit value.
    if (value.isDouble()) {
        *out = value.toInt();
        return true;
    }
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(value.toString());
    if (!m.hasMatch())
        return false;
    *out = ShortVersionInfo::make(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                  m.captured(4).toInt())
               .toULongLong();
    return true;
}

// The ids of a list: numbers, or (with a resolver) tag names.
bool toIdList(const QJsonValue &value, const TagIdResolver *tags, const char *what, QList<int> *out, QString *error)
{
    // Clearing first means the caller's old content does not survive, and a value that is not an
    // array yields an empty list with success.
    out->clear();
    for (const QJsonValue &v : value.toArray()) {
        // Without a resolver this conversion is the result, so an entry that is not a whole number
        // becomes 0. With one, resolve sets the id or ends the loop.
        int id = v.toInt();
        if (tags && !tags->resolve(v, what, &id, error))
            return false;
        out->append(id);
    }
    return true;
}

// Collects the ids in array order without checks: a record lacking "id" contributes 0, and
// duplicates are kept.
QList<int> idsOfRecords(const QJsonArray &records)
{
    QList<int> ids;
    for (const QJsonValue &v : records)
        ids.append(v.toObject().value(QLatin1String("id")).toInt());
    return ids;
}

// Works with a container whose insert takes an int key and a string. JSON object keys are text, so
// "5" becomes 5, and a key that is no number becomes 0.
template <typename Map>
void readTextMap(const QJsonValue &value, Map *out)
{
    const QJsonObject o = value.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        out->insert(it.key().toInt(), it.value().toString());
}

} // namespace

bool ProjectSectionWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle,
                                 QString *error)
{
    // A description with screens but no "project" still gets a settings file, since id lists and
    // screen tags can be derived from the screens; the project object is then empty.
    if (!description.contains(kProject) && !description.contains(QLatin1String("screens")))
        return true;
    const QJsonObject project = description.value(kProject).toObject();
    // All three buffers are complete before the first add, so a failing part leaves the bundle as
    // it was.
    QByteArray settings;
    QByteArray hotKeys;
    QByteArray lists;
    if (!buildSettings(description, settings, error) || !buildHotKeys(project, hotKeys, error)
        || !buildTextGraph(project, lists, error))
        return false;
    bundle.add(QStringLiteral("0.sr"), settings);
    // The builders also run for a missing part, so the presence of the key decides whether a file
    // is added; an empty "hotKeys" array still gives one.
    if (project.contains(QLatin1String("hotKeys")))
        bundle.add(QStringLiteral("key.dat"), hotKeys);
    if (project.contains(QLatin1String("textLists")) || project.contains(QLatin1String("graphicLists")))
        bundle.add(QStringLiteral("textgraph.dat"), lists);
    return true;
}

// Runs the readers in a fixed order and stops at the first that returns false. readTables has to
// come before addBoundScreenTags: it sets the listed tags per screen, which the latter reads back
// and extends. The output is assigned only after full success.
bool ProjectSectionWriter::buildSettings(const QJsonObject &description, QByteArray &out, QString *error)
{
    const QJsonObject project = description.value(kProject).toObject();
    const TagIdResolver tags(description);
    ProjectSettings s;
    if (!readSettingsBlock(project.value(QLatin1String("settings")), &s, error) || !readIdLists(description, &s, error)
        || !readTables(project, tags, &s, error) || !addBoundScreenTags(description, tags, &s, error)
        || !readEvents(project.value(QLatin1String("events")), &s, error))
        return false;
    out = ProjectSettingsFile::write(s);
    return true;
}

// Keeps the entries in array order, so repeated keys are all passed on.
bool ProjectSectionWriter::readSettingsBlock(const QJsonValue &value, ProjectSettings *settings, QString *error)
{
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || !pair.at(0).isString())
            return failWith(error, QStringLiteral("a \"settings\" entry must be a [key, value] pair"));
        const QString key = pair.at(0).toString();
        QVariant v = JsonValues::toVariant(pair.at(1));
        if (key == QLatin1String("Version") || key == QLatin1String("NewVersion")) {
            if (!toVersion(pair.at(1), &v))
                return failWith(error, QStringLiteral("bad version for \"%1\" (\"a.b.c.d\" or a number)").arg(key));
        } else if (key == QLatin1String("ScreenSize")) {
            // For example, [800, 480] becomes QSize(800, 480) in place of the generic list; a
            // missing dimension reads as 0.
            const QJsonArray size = pair.at(1).toArray();
            v = QSize(size.at(0).toInt(), size.at(1).toInt());
        }
        settings->settings.append(qMakePair(key, v));
    }
    return true;
}

// Fills the id lists from one table: each row ties a key of "project" to its target in the
// settings, the ids to use when the key is absent, and whether entries may be tag names. A new
// list needs only a new row, plus its field in the settings.
bool ProjectSectionWriter::readIdLists(const QJsonObject &description, ProjectSettings *s, QString *error)
{
    const QJsonObject project = description.value(kProject).toObject();
    const QJsonObject alarms = description.value(QLatin1String("alarms")).toObject();
    const QJsonObject logs = description.value(QLatin1String("logs")).toObject();
    const TagIdResolver tags(description);
    // Absent lists default to every object of that kind in the description.
    struct IdList
    {
        const char *key;
        QList<int> *target;
        QList<int> fallback;
        bool tagNames;
    } lists[] = {
        { "screens", &s->screenIds, ScreenFileWriter::screenIds(description), false },
        { "popupScreens", &s->popupScreenIds, ScreenFileWriter::popupScreenIds(description), false },
        { "jobIds", &s->jobIds, {}, false },
        { "tagIds", &s->tagIds,
          idsOfRecords(description.value(QLatin1String("tags")).toObject().value(QLatin1String("records")).toArray()),
          true },
        { "analogAlarmIds", &s->analogAlarmIds, idsOfRecords(alarms.value(QLatin1String("analog")).toArray()), false },
        { "discreteAlarmIds", &s->discreteAlarmIds, idsOfRecords(alarms.value(QLatin1String("discrete")).toArray()),
          false },
        { "dataLogIds", &s->dataLogIds, idsOfRecords(logs.value(QLatin1String("dataLogs")).toArray()), false },
        { "alarmLogIds", &s->alarmLogIds, idsOfRecords(logs.value(QLatin1String("alarmLogs")).toArray()), false },
        { "boundScreens", &s->boundScreenIds, {}, false },
    };
    for (IdList &list : lists) {
        const QJsonValue value = project.value(QLatin1String(list.key));
        // Undefined means the key is missing. An explicit empty array counts as a value, so
        // "popupScreens": [] gives no popup screens and suppresses the fallback.
        if (value.isUndefined()) {
            *list.target = list.fallback;
        } else if (!toIdList(value, list.tagNames ? &tags : nullptr, list.key, list.target, error)) {
            return false;
        }
    }
    // The tag service evaluates these on every screen: what the project's
    // alarms, logs, trends, jobs and tag events need, and the listed extras.
    return AlwaysActiveTags::collect(description, tags, &s->alwaysActiveTagIds, error);
}

bool ProjectSectionWriter::readTables(const QJsonObject &project, const TagIdResolver &tags, ProjectSettings *s,
                                      QString *error)
{
    const QJsonObject fonts = project.value(QLatin1String("languageFonts")).toObject();
    for (auto it = fonts.constBegin(); it != fonts.constEnd(); ++it)
        s->languageFonts.insert(it.key(), ScreenValues::toFont(it.value().toObject()));
    const QJsonObject codes = project.value(QLatin1String("languageCodes")).toObject();
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it)
        s->languageCodes.insert(it.key(), it.value().toString());
    const QJsonObject screenTags = project.value(QLatin1String("screenTags")).toObject();
    for (auto it = screenTags.constBegin(); it != screenTags.constEnd(); ++it) {
        QList<int> ids;
        if (!toIdList(it.value(), &tags, "screenTags", &ids, error))
            return false;
        s->screenTagIds.insert(it.key().toInt(), ids);
    }
    // The ready-made forms come first. If "alarmClasses" or "alarmViews" is present too, the
    // structured form below overwrites them. Group and grade names count only together with
    // "alarmClasses", since alarmConfigOf runs only then.
    s->alarmConfig = project.value(QLatin1String("alarmConfig")).toVariant();
    s->alarmViewConfig = QByteArray::fromBase64(project.value(QLatin1String("alarmViewConfig")).toString().toLatin1());
    if (project.contains(QLatin1String("alarmClasses")))
        s->alarmConfig = alarmConfigOf(project).write();
    if (project.contains(QLatin1String("alarmViews")))
        s->alarmViewConfig = AlarmViewConfig::writeStream(alarmViewsOf(project.value(QLatin1String("alarmViews"))));
    readTextMap(project.value(QLatin1String("languageNumbers")), &s->languageNumbers);
    readTextMap(project.value(QLatin1String("styleNumbers")), &s->styleNumbers);
    const QJsonObject enable = project.value(QLatin1String("systemAlarms")).toObject();
    for (auto it = enable.constBegin(); it != enable.constEnd(); ++it)
        s->alarmEnable.insert(it.key().toInt(), it.value().toBool());
    const QJsonObject engines = project.value(QLatin1String("scriptEngines")).toObject();
    for (auto it = engines.constBegin(); it != engines.constEnd(); ++it)
        s->scriptEngines.insert(it.key(), it.value().toInt());
    return true;
}

// "alarmClasses": [ { "id": 1, "name": "Errors", "ack": true, "log": 1,
//                     "colours": ["red", "yellow", "green", "gray"], "raised": "I", "gone": "O", "acked": "A" } ],
// "alarmGroups" / "alarmGrades": { "-1": "<Undefined>", "5": "Pumps" }
AlarmConfigRecord ProjectSectionWriter::alarmConfigOf(const QJsonObject &project)
{
    AlarmConfigRecord config;
    for (const QJsonValue &v : project.value(QLatin1String("alarmClasses")).toArray()) {
        const QJsonObject o = v.toObject();
        AlarmClassInfo c;
        c.classId = JsonValues::intOf(o, "id");
        c.name = o.value(QLatin1String("name")).toString();
        c.beepUntilAcknowledged = o.value(QLatin1String("ack")).toBool();
        c.alarmLogId = JsonValues::intOf(o, "log", -1);
        const QJsonArray colours = o.value(QLatin1String("colours")).toArray();
        // Takes at most four colours and ignores further ones; with a shorter list the remaining
        // ones keep the defaults of AlarmClassInfo.
        for (int i = 0; i < 4 && i < colours.size(); ++i)
            c.colours[i] = colours.at(i).toString();
        c.raisedText = o.value(QLatin1String("raised")).toString();
        c.goneText = o.value(QLatin1String("gone")).toString();
        c.acknowledgedText = o.value(QLatin1String("acked")).toString();
        config.classes.append(c);
    }
    // QJsonObject iterates its keys in text order, so the ids "5" and "10" are listed as 10, 5 and
    // not by number.
    auto names = [&project](const char *key) {
        QList<AlarmNameRecord> list;
        const QJsonObject o = project.value(QLatin1String(key)).toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            list.append(AlarmNameRecord{ it.key().toInt(), it.value().toString() });
        return list;
    };
    config.groups = names("alarmGroups");
    config.grades = names("alarmGrades");
    return config;
}

// "alarmViews": [ { "id": 2, "item": 39, "mode": 0, "classes": ["1","2","3"], "log": -1, "sort": 2 } ]
QList<AlarmViewConfig> ProjectSectionWriter::alarmViewsOf(const QJsonValue &views)
{
    QList<AlarmViewConfig> list;
    for (const QJsonValue &v : views.toArray()) {
        const QJsonObject o = v.toObject();
        // Starts from the preset for the item class; "mode", "sort" and "classes" replace its
        // values only where present. The log id differs: without "log" it becomes -1, whatever the
        // preset holds.
        AlarmViewConfig c = AlarmViewConfig::forItemClass(JsonValues::intOf(o, "item", AlarmViewConfig::kAlarmViewClassId));
        c.viewId = JsonValues::intOf(o, "id");
        c.alarmMode = JsonValues::intOf(o, "mode", c.alarmMode);
        // An empty array still clears the preset classes. Numbers and strings are both accepted,
        // so 3 and "3" give the same entry.
        if (o.contains(QLatin1String("classes"))) {
            c.alarmClasses.clear();
            for (const QJsonValue &k : o.value(QLatin1String("classes")).toArray())
                c.alarmClasses.append(k.isString() ? k.toString() : QString::number(k.toInt()));
        }
        c.alarmLogId = JsonValues::intOf(o, "log", -1);
        c.alarmSortMode = JsonValues::intOf(o, "sort", c.alarmSortMode);
        list.append(c);
    }
    return list;
}

// Each described screen polls the tags its objects bind, after those listed for it.
bool ProjectSectionWriter::addBoundScreenTags(const QJsonObject &description, const TagIdResolver &tags,
                                              ProjectSettings *s, QString *error)
{
    for (int screenId : ScreenFileWriter::screenIds(description)) {
        QList<int> ids = s->screenTagIds.value(screenId);
        if (!ScreenFileWriter::boundTagIds(description, screenId, tags, &ids, error))
            return false;
        // A screen with neither listed nor bound tags gets no entry from here, rather than an
        // empty one.
        if (!ids.isEmpty())
            s->screenTagIds.insert(screenId, ids);
    }
    return true;
}

bool ProjectSectionWriter::readEvents(const QJsonValue &value, ProjectSettings *settings, QString *error)
{
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        // Only the presence of these two keys is checked; the other fields fall back to the
        // defaults of intOf and textOf.
        if (!o.contains(QLatin1String("kind")) || !o.contains(QLatin1String("slot")))
            return failWith(error, QStringLiteral("an event needs \"kind\" and \"slot\""));
        settings->events.append(EventConnectionRecord{ intOf(o, "kind"), intOf(o, "object"), textOf(o, "signal"),
                                                       textOf(o, "slot"), textOf(o, "argument") });
    }
    return true;
}

// Has no failing case, so the error parameter stays unnamed. A missing "screen" or "authorization"
// becomes -1.
bool ProjectSectionWriter::buildHotKeys(const QJsonObject &project, QByteArray &out, QString *)
{
    QList<HotKeyRecord> records;
    for (const QJsonValue &v : project.value(QLatin1String("hotKeys")).toArray()) {
        const QJsonObject o = v.toObject();
        records.append(HotKeyRecord{ intOf(o, "id"), intOf(o, "screen", -1), intOf(o, "authorization", -1),
                                     textOf(o, "key") });
    }
    out = HotKeyRecord::writeFile(records);
    return true;
}

bool ProjectSectionWriter::buildTextGraph(const QJsonObject &project, QByteArray &out, QString *error)
{
    TextGraphTables tables;
    if (!readListGroup(project.value(QLatin1String("textLists")), true, &tables, error)
        || !readListGroup(project.value(QLatin1String("graphicLists")), false, &tables, error))
        return false;
    out = TextGraphTables::write(tables);
    return true;
}

bool ProjectSectionWriter::readListGroup(const QJsonValue &value, bool textList, TextGraphTables *tables,
                                         QString *error)
{
    TextGraphGroup &group = textList ? tables->texts : tables->graphics;
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const int id = intOf(o, "id");
        QList<QPoint> ranges;
        QStringList entries;
        for (const QJsonValue &e : o.value(QLatin1String("entries")).toArray()) {
            const QJsonObject entry = e.toObject();
            const int low = intOf(entry, "low");
            const int high = intOf(entry, "high", low);
            // QPoint holds a range as x = low and y = high, so last().y() is the end of the
            // previous range. After 0 to 5, an entry starting at 6 passes and one starting at 5 is
            // refused, as is a range from 9 to 7. The entries are not sorted here, so they must be
            // listed in ascending order.
            if (high < low || (!ranges.isEmpty() && low <= ranges.last().y()))
                return failWith(error, QStringLiteral("list %1: entry ranges must ascend without overlap").arg(id));
            // Range and text are appended together, so the same index in both lists describes the
            // same entry.
            ranges.append(QPoint(low, high));
            entries.append(textOf(entry, "text"));
        }
        group.ranges.insert(id, ranges);
        group.kinds.insert(id, intOf(o, "kind", 2));
        group.entries.insert(id, entries);
    }
    return true;
}
