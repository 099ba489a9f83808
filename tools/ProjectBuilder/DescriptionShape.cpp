/*
 * Checks the description against a table of paths and the JSON kinds allowed there. Walk goes down
 * the tree depth first and carries two paths: the pattern, which is looked up in the table, and
 * the real path with keys and indices, which goes into the message. The lookup at each step goes
 * through ruleFor or memberRule, and kindOf turns the value into a bit to test against the rule.
 * The first mismatch sets the error and ends the whole walk.
 */
#include "DescriptionShape.h"

#include <QJsonArray>
#include <QStringList>

namespace {

// Separate bits, so that a rule can allow several kinds: Number | Text is 12, and a value passes
// when its own bit is among them.
enum Kind { Object = 1, List = 2, Text = 4, Number = 8, Bool = 16 };

// A path is compared as whole text and never parsed. The "[]" and "*" in it match only because the
// walk builds its patterns with the same marks, so a new rule has to be spelled exactly that way.
struct Rule
{
    const char *path;   // members joined by ".", "[]" for the items of a list, "*" for any member
    // One or more Kind bits; any one of them is enough.
    int kinds;
    const char *what;   // what is expected, when the kinds alone say too little
};

// Every container a writer walks, and the values whose form decides what is
// written. Paths follow the README's sections.
const Rule kRules[] = {
    { "connections", Object, nullptr },
    { "connections.records", List, nullptr },
    { "connections.records[]", Object, nullptr },
    { "connections.records[].id", Number, nullptr },
    { "connections.records[].properties", List, "a list of [name, value] pairs" },
    { "connections.records[].properties[]", List, "a [name, value] pair" },
    { "tags", Object, nullptr },
    { "tags.records", List, nullptr },
    { "tags.records[]", Object, nullptr },
    { "tags.records[].id", Number, nullptr },
    { "tags.records[].type", Number | Text, "a type number or name" },
    { "tags.records[].limits", Object, nullptr },
    { "tags.records[].scaling", Object, nullptr },
    { "tags.records[].properties", Object, "an object of property numbers and values" },
    { "alarms", Object, nullptr },
    { "alarms.analog", List, nullptr },
    { "alarms.analog[]", Object, nullptr },
    { "alarms.discrete", List, nullptr },
    { "alarms.discrete[]", Object, nullptr },
    { "logs", Object, nullptr },
    { "logs.dataLogs", List, nullptr },
    { "logs.dataLogs[]", Object, nullptr },
    { "logs.alarmLogs", List, nullptr },
    { "logs.alarmLogs[]", Object, nullptr },
    { "logs.groups", List, nullptr },
    { "logs.groups[]", Object, nullptr },
    { "logs.groups[].tagIds", List, nullptr },
    { "logs.groups[].tagNames", List, nullptr },
    { "users", Object, nullptr },
    { "users.authorizations", List, nullptr },
    { "users.authorizations[]", Object, nullptr },
    { "users.groups", List, nullptr },
    { "users.groups[]", Object, nullptr },
    { "users.list", List, nullptr },
    { "users.list[]", Object, nullptr },
    { "users.peripheral", List, nullptr },
    { "users.peripheral[]", Object, nullptr },
    { "recipes", List, nullptr },
    { "recipes[]", Object, nullptr },
    { "recipes[].elements", List, nullptr },
    { "recipes[].elements[]", Object, nullptr },
    { "recipes[].records", List, nullptr },
    { "recipes[].records[]", Object, nullptr },
    { "recipes[].records[].values", Object, "an object of element names and values" },
    { "recipes[].records[].data", Text, "a base64 text" },
    { "reports", List, nullptr },
    { "reports[]", Object, nullptr },
    { "reports[].cells", List, nullptr },
    { "reports[].cells[]", Object, nullptr },
    { "reports[].cells[].style", Object, nullptr },
    { "reports[].cells[].range", List, nullptr },
    { "reports[].spans", List, nullptr },
    { "reports[].spans[]", List, nullptr },
    { "reports[].history", List, nullptr },
    { "reports[].history[]", Object, nullptr },
    { "reports[].history[].area", List, nullptr },
    { "reports[].history[].columns", List, nullptr },
    { "reports[].nodes", Object, "an object of cell labels and node lists" },
    { "reports[].nodes.*", List, nullptr },
    { "reports[].rowHeights", List, nullptr },
    { "reports[].columnWidths", List, nullptr },
    { "project", Object, nullptr },
    { "project.settings", List, "a list of [key, value] pairs" },
    { "project.settings[]", List, "a [key, value] pair" },
    { "project.events", List, nullptr },
    { "project.events[]", Object, nullptr },
    { "project.hotKeys", List, nullptr },
    { "project.hotKeys[]", Object, nullptr },
    { "project.textLists", List, nullptr },
    { "project.textLists[]", Object, nullptr },
    { "project.textLists[].entries", List, nullptr },
    { "project.graphicLists", List, nullptr },
    { "project.graphicLists[]", Object, nullptr },
    { "project.graphicLists[].entries", List, nullptr },
    { "project.alarmClasses", List, nullptr },
    { "project.alarmClasses[]", Object, nullptr },
    { "project.alarmClasses[].colours", List, nullptr },
    { "project.alarmViews", List, nullptr },
    { "project.alarmViews[]", Object, nullptr },
    { "project.alarmViews[].classes", List, nullptr },
    { "project.languageFonts", Object, nullptr },
    { "project.languageFonts.*", Object, nullptr },
    { "project.languageCodes", Object, nullptr },
    { "project.languageNumbers", Object, nullptr },
    { "project.styleNumbers", Object, nullptr },
    { "project.systemAlarms", Object, nullptr },
    { "project.scriptEngines", Object, nullptr },
    { "project.screenTags", Object, nullptr },
    { "project.screenTags.*", List, nullptr },
    { "project.alarmGroups", Object, nullptr },
    { "project.alarmGrades", Object, nullptr },
    { "project.alwaysActiveTags", List, nullptr },
    { "iot", Object, nullptr },
    { "iot.tags", List, nullptr },
    { "iot.ini", Object, nullptr },
    { "mqtt", Object, nullptr },
    { "mqtt.serverXml", Text, nullptr },
    { "mqtt.server", Object, "an object of setting elements" },
    { "mqtt.server.*", Object, "an object of attributes" },
    { "mqtt.publish", List, nullptr },
    { "mqtt.publish[]", Object, nullptr },
    { "mqtt.publish[].entries", List, nullptr },
    { "mqtt.publish[].entries[]", Object, nullptr },
    { "mqtt.subscribe", List, nullptr },
    { "mqtt.subscribe[]", Object, nullptr },
    { "mqtt.subscribe[].entries", List, nullptr },
    { "mqtt.subscribe[].entries[]", Object, nullptr },
    { "screens", List, nullptr },
    { "screens[]", Object, nullptr },
    { "screens[].id", Number, nullptr },
    { "screens[].scene", List | Bool, "a list of [key, value] records or false" },
    { "screens[].objects", List, nullptr },
    { "screens[].objects[]", Object, nullptr },
    { "screens[].objects[].props", List, "a list of [key, value] records" },
    { "screens[].objects[].props[]", List, "a [key, value] record" },
    { "screens[].objects[].records", List, "a list of [key, value] records" },
    { "screens[].objects[].records[]", List, "a [key, value] record" },
    { "screens[].connections", List, nullptr },
    { "screens[].connections[]", Object, nullptr },
    { "screens[].raw", Text, "a base64 text" },
    { "texts", Object, "an object of languages" },
    { "texts.*", Object, "an object of keys and texts" },
    { "scripts", Text | Object, "a text or an object of sections" },
    { "jobs", List, nullptr },
    { "jobs[]", Object, nullptr },
    { "trends", List, nullptr },
    { "trends[]", Object, nullptr },
    { "runtimeIni", Object, nullptr },
    { "servoAlarms", Object, "an object of the tables cn, en and tw" },
    { "servoAlarms.*", List, nullptr },
    { "servoAlarms.*[]", Object, nullptr },
    { "styles", Object, "an object of style names and sheets" },
    { "styles.*", Text, nullptr },
    { "images", List, nullptr },
    { "images[]", Object, nullptr },
    { "archive", Object, nullptr },
};

// Null has no bit of its own and gives 0, which no rule accepts. A key with a rule therefore
// cannot be set to null; it has to be left out instead.
int kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return Object;
    case QJsonValue::Array:
        return List;
    case QJsonValue::String:
        return Text;
    case QJsonValue::Double:
        return Number;
    case QJsonValue::Bool:
        return Bool;
    default:
        return 0;
    }
}

// Names the kinds for the message in a fixed order, whatever the order in the rule: Number | Text
// reads "a text or a number". No bits at all reads "null", which matches the 0 of kindOf.
QString kindText(int kinds)
{
    QStringList names;
    if (kinds & Object)
        names << QStringLiteral("an object");
    if (kinds & List)
        names << QStringLiteral("a list");
    if (kinds & Text)
        names << QStringLiteral("a text");
    if (kinds & Number)
        names << QStringLiteral("a number");
    if (kinds & Bool)
        names << QStringLiteral("a boolean");
    return names.isEmpty() ? QStringLiteral("null") : names.join(QStringLiteral(" or "));
}

// Returns a pointer into the static table, so it stays valid and is not to be freed. Null means
// that the table has no such path; with a path listed twice the first entry would win.
const Rule *ruleFor(const QString &pattern)
{
    for (const Rule &rule : kRules) {
        if (pattern == QLatin1String(rule.path))
            return &rule;
    }
    return nullptr;
}

// The rule of a member: by its name, else one for any member of its object.
const Rule *memberRule(const QString &parent, const QString &name)
{
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('.');
    // The exact name goes first, so a named rule beats the one for any member. For the parent
    // "texts" and the name "en", "texts.en" is not in the table and the search goes on with
    // "texts.*".
    if (const Rule *rule = ruleFor(prefix + name))
        return rule;
    // There is no "*" rule for the top level, so an unknown top-level key has no rule and is
    // accepted in any form.
    return parent.isEmpty() ? nullptr : ruleFor(prefix + QLatin1Char('*'));
}

// One recursive pass over the description: value tests a single value and passes containers on to
// object or list, which call value again for each child. A false result is handed straight up
// through all levels.
class Walk
{
public:
    explicit Walk(QString *error) : m_error(error) {}

    // `pattern` is the value's rule path, `where` its path with indices.
    bool value(const QJsonValue &value, const Rule *rule, const QString &pattern, const QString &where)
    {
        // Without a rule every kind passes, yet the children are still walked. The root object
        // itself enters this way.
        if (rule && !(kindOf(value) & rule->kinds)) {
            // A mistake in the third tag record would read "tags.records[2].id: a number expected,
            // found a text". The rule's own wording, where it has one, replaces the list of kinds.
            if (m_error)
                *m_error = QStringLiteral("%1: %2 expected, found %3")
                               .arg(where, rule->what ? QString::fromLatin1(rule->what) : kindText(rule->kinds),
                                    kindText(kindOf(value)));
            return false;
        }
        // Reached only when the kind is accepted. Texts, numbers and booleans have nothing below
        // them and end the descent here.
        if (value.isObject())
            return object(value.toObject(), pattern, where);
        if (value.isArray())
            return list(value.toArray(), pattern, where);
        return true;
    }

private:
    // Visits only members that are present, so a missing key is never reported. QJsonObject
    // iterates in key order, which means the first error found need not be the first one in the
    // source text.
    bool object(const QJsonObject &o, const QString &pattern, const QString &where)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            const Rule *rule = memberRule(pattern, it.key());
            // The path of the matching rule is carried on instead of the key. "servoAlarms.en"
            // thus continues as "servoAlarms.*", and its items are looked up as "servoAlarms.*[]";
            // with the key kept, "servoAlarms.en[]" would match nothing and the items would go
            // unchecked.
            const QString childPattern = rule ? QString::fromLatin1(rule->path)
                                              : pattern.isEmpty() ? it.key() : pattern + QLatin1Char('.') + it.key();
            // The message path keeps the real key, so that the user finds the place in the
            // description.
            const QString childWhere = where.isEmpty() ? it.key() : where + QLatin1Char('.') + it.key();
            if (!value(it.value(), rule, childPattern, childWhere))
                return false;
        }
        return true;
    }

    // The items share one pattern, so the rule is looked up once before the loop; the index
    // appears only in the message path. An empty list passes.
    bool list(const QJsonArray &a, const QString &pattern, const QString &where)
    {
        // Nested lists add a further "[]". The pairs in "project.settings" have the pattern
        // "project.settings[]", while their members have "project.settings[][]", which has no
        // rule, so a setting's value may be of any kind.
        const QString childPattern = pattern + QStringLiteral("[]");
        const Rule *rule = ruleFor(childPattern);
        for (int i = 0; i < a.size(); ++i) {
            if (!value(a.at(i), rule, childPattern, QStringLiteral("%1[%2]").arg(where).arg(i)))
                return false;
        }
        return true;
    }

    // Belongs to the caller and may be null. It is written at most once per check, because the
    // first failure ends the walk.
    QString *m_error;
};

} // namespace

// Starts with no rule and empty paths, so top-level keys are looked up by their bare names.
// `error` stays untouched when the description passes.
bool DescriptionShape::check(const QJsonObject &description, QString *error)
{
    return Walk(error).value(description, nullptr, QString(), QString());
}
