#include "SystemAlarmText.h"

#include <QRegularExpression>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

struct Template
{
    int id;
    const char *text;
};

// QT_TRANSLATE_NOOP keeps the messages in the "QObject" context of the
// translation files, which are keyed by these exact texts.
const Template kTemplates[] = {
    { 100001, QT_TRANSLATE_NOOP("QObject", "Log %1 is full.") },
    { 100002, QT_TRANSLATE_NOOP("QObject", "Log %1 is %2 percent full.") },
    { 100003, QT_TRANSLATE_NOOP("QObject", "Connection failure: %1, station %2.") },
    { 100004, QT_TRANSLATE_NOOP("QObject", "Connection successful: %1, station %2.") },
    { 100005, QT_TRANSLATE_NOOP("QObject", "Invalid input of date/time.") },
    { 100006, QT_TRANSLATE_NOOP("QObject", "Overflow range,the valid range is [%1-%2].") },
    { 100007, QT_TRANSLATE_NOOP("QObject", "The Medium of Log is full .") },
    { 100008, QT_TRANSLATE_NOOP("QObject", "Tag %1 can not write to PLC.") },
    { 100009, QT_TRANSLATE_NOOP("QObject", "Invalid PLC job number: %1.") },
    { 100010, QT_TRANSLATE_NOOP("QObject", "No other screens can be selected. No other screens are stored in the "
                                           "internal screen memory.") },
    { 100011, QT_TRANSLATE_NOOP("QObject", "SIM status: %1.") },
    { 100012, QT_TRANSLATE_NOOP("QObject", "IOT status: %1.") },
    { 100013, QT_TRANSLATE_NOOP("QObject", "Connection off line: %1, station %2.") },
    { 100014, QT_TRANSLATE_NOOP("QObject", "%1 read error: %2.") },
    { 100015, QT_TRANSLATE_NOOP("QObject", "%1 write error: %2.") },
    { 100016, QT_TRANSLATE_NOOP("QObject", "SD card has not been detected.") },
    { 100017, QT_TRANSLATE_NOOP("QObject", "SD card has been detected.") },
    { 100018, QT_TRANSLATE_NOOP("QObject", "SD card has been ejected.") },
    { 100019, QT_TRANSLATE_NOOP("QObject", "USB has not been detected.") },
    { 100020, QT_TRANSLATE_NOOP("QObject", "USB card has been detected.") },
    { 100021, QT_TRANSLATE_NOOP("QObject", "USB has been ejected.") },
    { 100022, QT_TRANSLATE_NOOP("QObject", "Connection disabled: %1, station %2.") },
    { 100023, QT_TRANSLATE_NOOP("QObject", "Insufficient available memory!") },
    // A remote link (MQTT broker, remote database, mail server) that was
    // started failed or was lost, and is back: a pair cleared like
    // 100003/100004. %1 names the link ("MQTT <host>:<port>").
    { 100024, QT_TRANSLATE_NOOP("QObject", "Remote link down: %1.") },
    { 100025, QT_TRANSLATE_NOOP("QObject", "Remote link up: %1.") },
    // The system's own, one meaning each; the next free id is the next one.
    { 100026, QT_TRANSLATE_NOOP("QObject", "System call queue is full: requests refused.") },
    { 100027, QT_TRANSLATE_NOOP("QObject", "Power supply restored, logging resumed.") },
    { 100028, QT_TRANSLATE_NOOP("QObject", "Power-down link not started: retained data is kept in files.") },
    // A row a remote database table refused for itself (a duplicate key, a
    // value too long or out of range) was set aside, kept in the log; %1
    // names the link, the table and the server's words.
    { 100029, QT_TRANSLATE_NOOP("QObject", "Remote database row set aside: %1.") },
    { 100211, QT_TRANSLATE_NOOP("QObject", "IP address conflict:%1.") },
    { 100212, QT_TRANSLATE_NOOP("QObject", "Fingerprint Device:%1,Port:%2 Connect Success") },
    { 100213, QT_TRANSLATE_NOOP("QObject", "Fingerprint Device:%1,Port:%2 Connect Fail") },
    { 100214, QT_TRANSLATE_NOOP("QObject", "Fingerprint Device Data Check Success!") },
    { 100215, QT_TRANSLATE_NOOP("QObject", "Fingerprint Device Data Check Error!") },
    { 100216, QT_TRANSLATE_NOOP("QObject", "Fingerprint Device Clean Success.") },
};

// Placeholder "%n" (n 1..99) at `pos`: its number and length, or 0.
int placeholderAt(const QString &text, int pos, int *length)
{
    if (text.at(pos) != QLatin1Char('%') || pos + 1 >= text.size() || !text.at(pos + 1).isDigit())
        return 0;
    int number = text.at(pos + 1).digitValue();
    *length = 2;
    if (pos + 2 < text.size() && text.at(pos + 2).isDigit()) {
        number = number * 10 + text.at(pos + 2).digitValue();
        *length = 3;
    }
    return number;
}

// Fills the placeholders in one pass, lowest number first, as QString::arg
// numbers them; an argument that itself holds "%1" stays as it is (chained
// arg() calls would substitute inside it).
QString fillPlaceholders(const QString &text, const QStringList &args)
{
    QVector<int> numbers;
    for (int i = 0; i < text.size(); ++i) {
        int length = 0;
        if (const int n = placeholderAt(text, i, &length))
            numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        int length = 0;
        const int n = placeholderAt(text, i, &length);
        const int index = n ? int(std::lower_bound(numbers.begin(), numbers.end(), n) - numbers.begin()) : -1;
        if (n && index < args.size()) {
            out += args.at(index);
            i += length;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

} // namespace

const char *systemAlarmTemplate(int id)
{
    for (const Template &t : kTemplates) {
        if (t.id == id)
            return t.text;
    }
    return "";
}

namespace {

// The links write their codes in decimal (a refused login -1), the device
// results in hexadecimal: a code that is no decimal number but is hex digits
// is shown as written, never as a 0 the controller did not send.
QString errorCodeText(const QString &code)
{
    bool ok = false;
    const int value = code.toInt(&ok);
    if (ok)
        return QString::number(value);
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    return hexDigits.match(code).hasMatch() ? code.toLower() : QStringLiteral("0");
}

} // namespace

QString composeSystemAlarmText(const QString &content, int id)
{
    static const QString argMark = QStringLiteral("__#ARG#__");
    if (content.isEmpty() || !content.startsWith(argMark))
        return content;
    QString rest = content;
    rest.remove(argMark);
    const QStringList parts = rest.split(QStringLiteral("__#ERROR#__"));
    const QString argText = parts.first();
    const QStringList args = argText.isEmpty() ? QStringList() : argText.split(QStringLiteral("##"));
    const char *tmpl = systemAlarmTemplate(id);
    QString text = *tmpl ? fillPlaceholders(QObject::tr(tmpl), args) : QString();
    if (parts.size() > 1)
        text += QObject::tr("err:") + errorCodeText(parts.last());
    return text;
}
