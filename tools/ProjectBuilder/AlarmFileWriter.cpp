/*
 * Turns the "alarms" object of a project description into the bytes of the alarm resource. Each
 * JSON record is checked and converted into an alarm struct, analog ones first and then discrete
 * ones, and AlarmTableWriter serialises both lists together. Tag names are resolved against the
 * whole description on the way. The first record that fails stops the run, with the reason passed
 * back through the error pointer.
 */
#include "AlarmFileWriter.h"

#include "AlarmTableWriter.h"
#include "JsonValues.h"
#include "ResourceBundle.h"
#include "TagIdResolver.h"

#include <QJsonArray>

namespace {

// The position in this array is the code stored in the alarm, and also the number a description
// may give instead of the sign: ">=" and 4 mean the same. Reordering the entries would change
// both.
const char *const kConditions[] = { "<", ">", "==", "<=", ">=" };



} // namespace

using JsonValues::intOf;
using JsonValues::textOf;

// Everything needed is in the description, so the project folder is left unnamed and unused.
bool AlarmFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle,
                           QString *error)
{
    return addResource(description, "alarms", ResourceName, &AlarmFileWriter::build, bundle, error);
}

// The output is assigned only after every record has converted, so a failure leaves it as it was.
// A description without "alarms" is no error: both lists stay empty and a table is still made from
// them.
bool AlarmFileWriter::build(const QJsonObject &description, QByteArray &out, QString *error)
{
    const QJsonObject alarms = description.value(QLatin1String("alarms")).toObject();
    const TagIdResolver resolver(description);
    QVector<AnalogAlarm> analog;
    for (const QJsonValue &value : alarms.value(QLatin1String("analog")).toArray()) {
        AnalogAlarm alarm;
        if (!toAnalog(value.toObject(), resolver, &alarm, error))
            return false;
        analog.append(alarm);
    }
    QVector<DiscreteAlarm> discrete;
    for (const QJsonValue &value : alarms.value(QLatin1String("discrete")).toArray()) {
        DiscreteAlarm alarm;
        if (!toDiscrete(value.toObject(), resolver, &alarm, error))
            return false;
        discrete.append(alarm);
    }
    out = AlarmTableWriter::alarmTable(analog, discrete);
    return true;
}

// A text must match a sign exactly, so "2" as a string is refused while the number 2 gives "==". A
// fraction such as 2.5 falls back to -1, which matches no index. An absent condition matches
// nothing either, so the field is mandatory.
bool AlarmFileWriter::toCondition(const QJsonValue &value, qint8 *condition, QString *error)
{
    for (int i = 0; i < int(sizeof kConditions / sizeof kConditions[0]); ++i) {
        if (value.toString() == QLatin1String(kConditions[i]) || (value.isDouble() && value.toInt(-1) == i)) {
            *condition = qint8(i);
            return true;
        }
    }
    return failWith(error, QStringLiteral("bad alarm condition \"%1\" (<, >, ==, <=, >= or 0..4)")
                               .arg(value.toVariant().toString()));
}

// The range is checked on the int before narrowing, since 256 would otherwise wrap to 0 in a
// quint8. The fallback passes through the same check.
bool AlarmFileWriter::toBit(const QJsonObject &record, const char *key, int fallback, quint8 *bit,
                            QString *error)
{
    const int value = intOf(record, key, fallback);
    if (value < 0 || value > 255)
        return failWith(error, QStringLiteral("bad \"%1\" %2 (0..255)").arg(QLatin1String(key)).arg(value));
    *bit = quint8(value);
    return true;
}

bool AlarmFileWriter::toAnalog(const QJsonObject &o, const TagIdResolver &tags, AnalogAlarm *alarm,
                               QString *error)
{
    if (!tags.resolve(o.value(QLatin1String("tag")), "tag", &alarm->tagId, error)
        || !toCondition(o.value(QLatin1String("condition")), &alarm->condition, error))
        return false;
    // A limit tag wins over a constant when both are given. Both use the same limit field, and
    // limitKind tells whether it holds a tag id or a value. With neither, the struct's initial
    // kind stays.
    if (o.contains(QLatin1String("limitTag"))) {
        int limitTag = 0;
        if (!tags.resolve(o.value(QLatin1String("limitTag")), "limitTag", &limitTag, error))
            return false;
        alarm->limitKind = AnalogAlarm::LimitTagValue;
        alarm->limit = limitTag;
    } else if (o.contains(QLatin1String("limit"))) {
        alarm->limitKind = AnalogAlarm::ConstantLimit;
        alarm->limit = o.value(QLatin1String("limit")).toDouble();
    }
    alarm->id = intOf(o, "id");
    alarm->text = textOf(o, "text");
    alarm->classId = intOf(o, "classId");
    alarm->deadbandMode = qint8(intOf(o, "deadbandMode"));
    alarm->deadband = intOf(o, "deadband");
    alarm->deadbandInPercent = o.value(QLatin1String("deadbandPercent")).toBool(false);
    // "delay" and "infoText" are the manager's names of the same fields.
    alarm->logFlag = intOf(o, "delay", intOf(o, "logFlag"));
    // Presence decides, not content: an empty "infoText" still hides a filled "secondText".
    alarm->secondText = o.contains(QLatin1String("infoText")) ? textOf(o, "infoText") : textOf(o, "secondText");
    alarm->groupId = intOf(o, "groupId");
    alarm->gradeId = intOf(o, "gradeId");
    alarm->connectName = textOf(o, "connection");
    return true;
}

bool AlarmFileWriter::toDiscrete(const QJsonObject &o, const TagIdResolver &tags, DiscreteAlarm *alarm,
                                 QString *error)
{
    // Bits that are not given become kNoBit, while the trigger falls back to 0. "ackTagBit" takes
    // "managerFlag" as its fallback: 3 and 7 give 3, and 7 alone gives 7. An out-of-range
    // "managerFlag" used this way is reported under the name "ackTagBit".
    if (!tags.resolve(o.value(QLatin1String("tag")), "tag", &alarm->tagId, error)
        || !toBit(o, "bit", DiscreteAlarm::kNoBit, &alarm->bit, error)
        || !toBit(o, "ackBit", DiscreteAlarm::kNoBit, &alarm->ackBit, error)
        || !toBit(o, "trigger", 0, &alarm->trigger, error)
        || !toBit(o, "ackTagBit", intOf(o, "managerFlag"), &alarm->managerFlag, error))
        return false;
    // The plain number is stored first and "ackTag", when present, overwrites it with the resolved
    // id, so the tag reference wins over "managerValue1".
    alarm->managerValue1 = intOf(o, "managerValue1");
    if (o.contains(QLatin1String("ackTag"))
        && !tags.resolve(o.value(QLatin1String("ackTag")), "ackTag", &alarm->managerValue1, error))
        return false;
    alarm->id = intOf(o, "id");
    alarm->text = textOf(o, "text");
    alarm->classId = intOf(o, "classId");
    alarm->secondText = o.contains(QLatin1String("infoText")) ? textOf(o, "infoText") : textOf(o, "secondText");
    alarm->groupId = intOf(o, "groupId");
    alarm->gradeId = intOf(o, "gradeId");
    alarm->managerValue2 = intOf(o, "managerValue2");
    alarm->connectName = textOf(o, "connection");
    return true;
}
