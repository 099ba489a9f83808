/*
 * Checks that XML texts become the right MQTT, remote database and mail server records, and that
 * records written as XML read back the same. Each record is flattened by fieldsOf() into a map
 * from field name to value, so two records compare as two maps. The data rows name a text and list
 * only the fields that should differ from a default-constructed record; with() applies that list
 * to the defaults and differences() reports each mismatch in words. The texts come from a Python
 * script that initTestCase() runs once, so those rows depend on it, while the round trip at the
 * end builds its own records.
 */
#include "ServerPropertyXmlWriter.h"
#include "shared_MQTTData.h"
#include "shared_remoteDBData.h"
#include "shared_smtp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Every field of a record by name, so that a case states only what differs
// from the defaults and still checks all the rest.
QVariantMap fieldsOf(const MQTTServerProperty &r)
{
    // The keys here are the names the data rows use in their change lists. A field added to the
    // record has to be added here too, or no comparison of these maps will notice when it is
    // wrong.
    return { { "startMarkTagId", r.startMarkTagId }, { "verifyTagId", r.verifyTagId },
             { "statusTagId", r.statusTagId }, { "errorTagId", r.errorTagId }, { "ipValueMode", r.ipValueMode },
             { "portValueMode", r.portValueMode }, { "registrationValueMode", r.registrationValueMode },
             { "usernameValueMode", r.usernameValueMode }, { "passwordValueMode", r.passwordValueMode },
             { "startMark", r.startMark }, { "verifyMark", r.verifyMark }, { "heartCycle", r.heartCycle },
             { "autoConnect", r.autoConnect }, { "idleTime", r.idleTime }, { "serverCACheck", r.serverCACheck },
             { "clientCACheck", r.clientCACheck }, { "ipTagId", r.ipTagId }, { "registrationTagId", r.registrationTagId },
             { "usernameTagId", r.usernameTagId }, { "passwordTagId", r.passwordTagId }, { "portTagId", r.portTagId },
             { "ipValue", r.ipValue }, { "comment", r.comment }, { "registrationValue", r.registrationValue },
             { "usernameValue", r.usernameValue }, { "passwordValue", r.passwordValue }, { "portValue", r.portValue },
             { "serverCAName", r.serverCAName }, { "clientCertName", r.clientCertName },
             { "clientKeyName", r.clientKeyName } };
}

QVariantMap fieldsOf(const RemoteDBServerProperty &r)
{
    // The port is text in this record, as in the MQTT one, so a row or an assignment gives it as a
    // string such as "3307".
    return { { "DBTypeValue", r.DBTypeValue }, { "connectOrderTagId", r.connectOrderTagId },
             { "dbNameTagId", r.dbNameTagId }, { "statusTagId", r.statusTagId }, { "errorTagId", r.errorTagId },
             { "connectMode", r.connectMode }, { "ipValueMode", r.ipValueMode }, { "portValueMode", r.portValueMode },
             { "usernameValueMode", r.usernameValueMode }, { "passwordValueMode", r.passwordValueMode },
             { "dbNameValueMode", r.dbNameValueMode }, { "synDatabased", r.synDatabased },
             { "connectOrder", r.connectOrder }, { "ipTagId", r.ipTagId }, { "usernameTagId", r.usernameTagId },
             { "passwordTagId", r.passwordTagId }, { "portTagId", r.portTagId }, { "ipValue", r.ipValue },
             { "comment", r.comment }, { "usernameValue", r.usernameValue }, { "passwordValue", r.passwordValue },
             { "portValue", r.portValue }, { "serverName", r.serverName }, { "dbNameValue", r.dbNameValue } };
}

QVariantMap fieldsOf(const SMTPServerProperty &r)
{
    // Unlike the other two records, the port here is a number: a port taken from tag 21 reads as
    // the number 21 in the map, not as the text "21".
    return { { "portValue", r.portValue }, { "connectMode", r.connectMode }, { "authentication", r.authentication },
             { "serverValueMode", r.serverValueMode }, { "portValueMode", r.portValueMode },
             { "loginNameValueMode", r.loginNameValueMode }, { "loginPasswordValueMode", r.loginPasswordValueMode },
             { "senderNameValueMode", r.senderNameValueMode }, { "senderEmailValueMode", r.senderEmailValueMode },
             { "serverTagId", r.serverTagId }, { "portTagId", r.portTagId }, { "loginNameTagId", r.loginNameTagId },
             { "loginPasswordTagId", r.loginPasswordTagId }, { "senderNameTagId", r.senderNameTagId },
             { "senderEmailTagId", r.senderEmailTagId }, { "errorTagId", r.errorTagId }, { "comment", r.comment },
             { "serverValue", r.serverValue }, { "loginNameValue", r.loginNameValue },
             { "loginPasswordValue", r.loginPasswordValue }, { "senderNameValue", r.senderNameValue },
             { "senderEmailValue", r.senderEmailValue } };
}

// The fields of a record parsed from `xml` and resolved as a host does.
template <typename Record, typename Parser>
QVariantMap parsed(const QString &xml, Parser parse, bool *ok)
{
    // Starting from a default-constructed record matters: elements absent from the text leave
    // their fields at the defaults, which is what the callers compare against.
    Record record;
    *ok = parse(xml, record);
    // Runs even when the parse failed, so that a malformed text can still be checked for what was
    // read before the error. It fills the tag ids from the texts of mode-2 settings: an ipValue of
    // "17" gives an ipTagId of 17.
    record.resolveTagIds();
    return fieldsOf(record);
}

// Works on its own copy of the fields, so the caller's defaults stay as they were, and a key
// present in both maps takes the value from `changes`.
QVariantMap with(QVariantMap fields, const QVariantMap &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A misspelt key only warns here, but it is inserted all the same. The parsed record has
        // no such field, so differences() then lists it and the row fails instead of passing by
        // mistake.
        if (!fields.contains(it.key()))
            qWarning("no field %s", qPrintable(it.key()));
        fields.insert(it.key(), it.value());
    }
    return fields;
}

// Every field that is not a key of `b` or differs.
QStringList differences(const QVariantMap &actual, const QVariantMap &expected)
{
    // Only the keys of `expected` are walked. That is enough because both maps come from
    // fieldsOf() for the same record type and so share their keys. An empty list means the records
    // agree.
    QStringList out;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value())
            out << QStringLiteral("%1: %2, expected %3").arg(it.key(), actual.value(it.key()).toString(),
                                                             it.value().toString());
    }
    return out;
}

} // namespace

class tst_ServerRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, and pairs each slot ending in _data with the
    // test of the same name. If it fails, the remaining tests are not run.
    void initTestCase();
    void defaultsHaveNoAccount();
    void mqtt_data();
    void mqtt();
    void remoteDatabaseAndMail_data();
    void remoteDatabaseAndMail();
    void writerReadsBack();

private:
    // The XML texts by case name, filled once by initTestCase() and only read afterwards.
    QJsonObject m_texts;
};

void tst_ServerRecords::initTestCase()
{
    // The script's path is a macro that must expand to a quoted string, since QStringLiteral
    // accepts nothing else.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_SERVER_XML_MAKER) });
    // False both when the script takes longer than 30 seconds and when the interpreter could not
    // be started at all.
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    m_texts = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // Output that is not valid JSON gives an empty object rather than an error, so looking for one
    // known name is what catches it.
    QVERIFY(m_texts.contains("ipDeep"));
}

void tst_ServerRecords::defaultsHaveNoAccount()
{
    // The data-driven tests measure everything against the defaults, so a changed default would
    // pass there unseen. The ones that matter are pinned here: no account or password preset, and
    // only placeholder mail addresses.
    const MQTTServerProperty mqtt;
    QVERIFY(mqtt.usernameValue.isEmpty() && mqtt.passwordValue.isEmpty());
    QCOMPARE(mqtt.verifyMark, 0);
    QCOMPARE(mqtt.portValue, QStringLiteral("8003"));
    const RemoteDBServerProperty db;
    QVERIFY(db.usernameValue.isEmpty() && db.passwordValue.isEmpty());
    const SMTPServerProperty mail;
    QVERIFY(mail.loginNameValue.isEmpty() && mail.loginPasswordValue.isEmpty() && mail.senderNameValue.isEmpty());
    QCOMPARE(mail.serverValue, QStringLiteral("smtp.example.com"));
    QCOMPARE(mail.senderEmailValue, QStringLiteral("panel@example.com"));
}

void tst_ServerRecords::mqtt_data()
{
    // `name` picks the text, `ok` is what the parser should return, and `changes` holds the fields
    // that should leave their defaults. An empty map means the record must come out exactly as
    // constructed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariantMap>("changes");
    // Mode 2 means the value's text is a tag number: "17" stays in ipValue and also becomes
    // ipTagId 17 when the ids are resolved.
    QTest::newRow("IP at any depth, from tag 17") << "ipDeep" << true
                                                  << QVariantMap{ { "ipValueMode", 2 }, { "ipValue", "17" }, { "ipTagId", 17 } };
    QTest::newRow("a value without its mode") << "ipValueOnly" << true << QVariantMap();
    // startMark is not in the list, so it has to keep its default although its tag id changes to
    // 42.
    QTest::newRow("start tag alone keeps the mark") << "startTagOnly" << true << QVariantMap{ { "startMarkTagId", 42 } };
    QTest::newRow("empty text") << "empty" << true << QVariantMap();
    QTest::newRow("a later element wins")
        << "laterWins" << true
        << QVariantMap{ { "heartCycle", 11 }, { "autoConnect", 1 }, { "comment", "first" }, { "portValueMode", 2 },
                        { "portValue", "33" }, { "portTagId", 33 } };
    // A number that cannot be converted ends as 0, not as the field's default.
    QTest::newRow("numbers that do not convert")
        << "notANumber" << true << QVariantMap{ { "idleTime", 0 }, { "heartCycle", 0 }, { "verifyMark", 0 } };
    QTest::newRow("unknown elements, a mode without its value")
        << "unknownElements" << true << QVariantMap{ { "verifyMark", 1 } };
    // The parser reports failure here, yet heartCycle and startMark hold the values read before
    // the error, so it fills the record as it goes and a caller must look at the result before
    // using the record.
    QTest::newRow("malformed keeps what came before")
        << "malformed" << false << QVariantMap{ { "heartCycle", 9 }, { "startMark", 0 } };
    QTest::newRow("character data only logged")
        << "characterData" << true << QVariantMap{ { "heartCycle", 9 }, { "startMark", 0 } };
}

void tst_ServerRecords::mqtt()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QVariantMap, changes);
    // Without this, an unknown name would yield an empty string and be parsed as if that were the
    // text of the case.
    QVERIFY(m_texts.contains(name));
    bool read = false;
    // The record type has to be spelled out, because it appears only inside the helper and cannot
    // be deduced from the arguments.
    const QVariantMap actual = parsed<MQTTServerProperty>(m_texts.value(name).toString(), getServerPropertyFromXML, &read);
    QCOMPARE(read, ok);
    const QStringList wrong = differences(actual, with(fieldsOf(MQTTServerProperty()), changes));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
}

void tst_ServerRecords::remoteDatabaseAndMail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QVariantMap>("changes");
    // The port text is no number, so the port becomes 0, while the settings around it are still
    // read.
    QTest::newRow("mail port that is no number")
        << "smtpPortText" << true
        << QVariantMap{ { "portValue", 0 }, { "serverValueMode", 2 }, { "serverValue", "12" }, { "serverTagId", 12 },
                        { "authentication", 0 }, { "connectMode", 2 } };
    QTest::newRow("mail port from a tag") << "smtpPortTag" << true
                                          << QVariantMap{ { "portValueMode", 2 }, { "portValue", 21 }, { "portTagId", 21 } };
    // The doubled backslash is C++ escaping; the server name holds a single one.
    QTest::newRow("database")
        << "dbSettings" << false
        << QVariantMap{ { "DBTypeValue", 1 }, { "dbNameValueMode", 2 }, { "dbNameValue", "8" }, { "dbNameTagId", 8 },
                        { "serverName", "db\\main" }, { "synDatabased", 1 }, { "connectOrderTagId", 4 } };
    QTest::newRow("empty database text") << "empty" << false << QVariantMap();
}

void tst_ServerRecords::remoteDatabaseAndMail()
{
    QFETCH(QString, name);
    QFETCH(bool, mail);
    QFETCH(QVariantMap, changes);
    const QString xml = m_texts.value(name).toString();
    bool ok = false;
    // Both branches give the same map type, which lets one test body serve two record types.
    const QVariantMap actual = mail ? parsed<SMTPServerProperty>(xml, getSMTPServerPropertyFromXML, &ok)
                                    : parsed<RemoteDBServerProperty>(xml, getDBServerPropertyFromXML, &ok);
    QVERIFY(ok);
    const QVariantMap defaults = mail ? fieldsOf(SMTPServerProperty()) : fieldsOf(RemoteDBServerProperty());
    const QStringList wrong = differences(actual, with(defaults, changes));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
}

// Every field away from its default, written and parsed back; the tag ids
// of mode-2 settings come from their texts.
void tst_ServerRecords::writerReadsBack()
{
    MQTTServerProperty m;
    m.startMarkTagId = 3;  m.verifyTagId = 4;  m.statusTagId = 5;  m.errorTagId = 6;
    m.ipValueMode = 2;  m.ipValue = "31";  m.portValueMode = 2;  m.portValue = "32";
    m.registrationValueMode = 2;  m.registrationValue = "33";  m.usernameValueMode = 2;  m.usernameValue = "34";
    m.passwordValueMode = 2;  m.passwordValue = "35";  m.startMark = 0;  m.verifyMark = 1;  m.heartCycle = 30;
    // The quotes and angle brackets in the comment come back intact only if the writer escapes
    // them and the parser undoes it.
    m.autoConnect = 1;  m.idleTime = 4;  m.serverCACheck = 1;  m.clientCACheck = 1;  m.comment = "a \"broker\" <1>";
    m.serverCAName = "ca.crt";  m.clientCertName = "client.crt";  m.clientKeyName = "client.key";
    // The ids of mode-2 settings are derived, not assigned above: "31" in ipValue gives ipTagId
    // 31. Both records must be resolved before they are compared.
    m.resolveTagIds();
    MQTTServerProperty mBack;
    QVERIFY(getServerPropertyFromXML(ServerPropertyXmlWriter::toXml(m), mBack));
    mBack.resolveTagIds();
    QCOMPARE(fieldsOf(mBack), fieldsOf(m));

    // Mixes both kinds of setting: the user name and database name come from tags 41 and 42, while
    // the address and password are literal texts that must survive as they are.
    RemoteDBServerProperty d;
    d.DBTypeValue = 1;  d.connectOrderTagId = 7;  d.statusTagId = 8;  d.errorTagId = 9;  d.connectMode = 1;
    d.ipValue = "db.example.com";  d.portValue = "3307";  d.usernameValueMode = 2;  d.usernameValue = "41";
    d.passwordValue = "secret";  d.dbNameValueMode = 2;  d.dbNameValue = "42";  d.synDatabased = 1;
    d.connectOrder = 1;  d.comment = "line";  d.serverName = "host\\inst";
    d.resolveTagIds();
    RemoteDBServerProperty dBack;
    QVERIFY(getDBServerPropertyFromXML(ServerPropertyXmlWriter::toXml(d), dBack));
    dBack.resolveTagIds();
    QCOMPARE(fieldsOf(dBack), fieldsOf(d));

    SMTPServerProperty s;
    s.portValue = 465;  s.connectMode = 1;  s.authentication = 0;  s.serverValue = "mail.example.org";
    s.loginNameValueMode = 2;  s.loginNameValue = "51";  s.loginPasswordValue = "pw";  s.senderNameValue = "Line 3";
    s.senderEmailValueMode = 2;  s.senderEmailValue = "52";  s.errorTagId = 53;  s.comment = "mail";
    s.resolveTagIds();
    SMTPServerProperty sBack;
    QVERIFY(getSMTPServerPropertyFromXML(ServerPropertyXmlWriter::toXml(s), sBack));
    sBack.resolveTagIds();
    QCOMPARE(fieldsOf(sBack), fieldsOf(s));
}

// Starts a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ServerRecords)
#include "tst_ServerRecords.moc"
